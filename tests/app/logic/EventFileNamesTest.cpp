/*
 * Tests the file-name helpers: the "*.db3" names proposed for a new event, refusing a name that is
 * only the extension, and telling whether two paths reach one file. It also tests the recent-files
 * list: most recent first, no repeats, at most four, stored under the keys "0" to "3" of an ini
 * section.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/logic/EventFileNames.h"
#include "app/settings/IniPersistenceServer.h"

namespace {

TEST(EventFileNames, ProposalsAndPlaceholders) {
  // A folder with or without a trailing slash gives the same wildcard.
  EXPECT_EQ(WildcardEventName("/home/a/Gatelog/"), "/home/a/Gatelog/*.db3");
  EXPECT_EQ(WildcardEventName("/home/a/Gatelog"), "/home/a/Gatelog/*.db3");
  // The proposal keeps the folder of the current file. A wildcard stays as it is, and an empty
  // name falls back to the default folder.
  EXPECT_EQ(ProposedNewFileName("/races/2027/Cup.db3", "/home/a/Gatelog/"), "/races/2027/*.db3");
  EXPECT_EQ(ProposedNewFileName("/races/2027/*.db3", "/home/a/Gatelog/"), "/races/2027/*.db3");
  EXPECT_EQ(ProposedNewFileName("", "/home/a/Gatelog/"), "/home/a/Gatelog/*.db3");
}

TEST(EventFileNames, OnlyTheExtensionIsRefused) {
  // A name is blank only when nothing comes before the extension, in any letter case.
  EXPECT_TRUE(IsBlankEventFileName("/races/.db3"));
  EXPECT_TRUE(IsBlankEventFileName(".DB3"));
  EXPECT_FALSE(IsBlankEventFileName("/races/a.db3"));
  EXPECT_FALSE(IsBlankEventFileName("/races/x.db3.db3"));
}

// A dot segment and a link to the file both count as the same file. A different name does not, nor
// does an empty path.
TEST(EventFileNames, SameFileThroughLinksAndDots) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Cup.db3");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ASSERT_TRUE(QFile::link(file, dir.filePath("Link.db3")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));

  EXPECT_TRUE(SameEventFile(file, dir.filePath("sub/../Cup.db3")));
  EXPECT_TRUE(SameEventFile(file, dir.filePath("Link.db3")));
  EXPECT_FALSE(SameEventFile(file, dir.filePath("Other.db3")));
  // Neither path exists, yet the cleaned paths are equal, so they count as the same file.
  EXPECT_TRUE(SameEventFile(dir.filePath("New.db3"), dir.filePath("sub/../New.db3")));  // neither exists
  EXPECT_FALSE(SameEventFile(file, ""));
}

TEST(RecentFiles, MostRecentFirstWithoutRepeatsAtMostFour) {
  EXPECT_EQ(PushRecentFile({}, "/a.db3"), QStringList{"/a.db3"});
  EXPECT_EQ(PushRecentFile({"/a.db3", "/b.db3"}, "/b.db3"), (QStringList{"/b.db3", "/a.db3"}));
  // A fifth file goes in front and the oldest, "/d.db3", is dropped.
  EXPECT_EQ(PushRecentFile({"/a.db3", "/b.db3", "/c.db3", "/d.db3"}, "/e.db3"),
            (QStringList{"/e.db3", "/a.db3", "/b.db3", "/c.db3"}));
  EXPECT_EQ(RemoveRecentFile({"/a.db3", "/b.db3"}, "/a.db3"), QStringList{"/b.db3"});
}

TEST(RecentFiles, KeptUnderKeysZeroToThree) {
  QTemporaryDir dir;
  TIniPersistenceServer store(dir.filePath("Gatelog.ini"));
  // Installs store for this scope, so WriteRecentFiles and ReadRecentFiles use the temporary ini
  // file.
  TScopedPersistenceServer installed(store);
  WriteRecentFiles({"/a.db3", "/b.db3"});
  EXPECT_EQ(store.ReadString("Recent Files", "0", ""), "/a.db3");
  EXPECT_EQ(store.ReadString("Recent Files", "1", ""), "/b.db3");
  EXPECT_EQ(ReadRecentFiles(), (QStringList{"/a.db3", "/b.db3"}));
}

}  // namespace
