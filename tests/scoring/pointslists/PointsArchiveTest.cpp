// Installing archives the tests make: what lands in the points folder, what is refused, the
// limits, and that a failed archive leaves the folder as it was.
#include "scoring/pointslists/PointsArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ZipFixture.h"

namespace {

// A points folder inside a temporary root, next to a sibling folder holding "keep". Any write that
// escapes the points folder shows up in the sibling folder or in the root.
struct TPointsFolder {
  QTemporaryDir root;  // holds "Alpine" (the points folder) and a sibling folder
  QString folder = root.filePath("Alpine");
  QString sibling = root.filePath("sibling");
  TPointsFolder() {
    QDir().mkpath(folder);
    QDir().mkpath(sibling);
    WriteFile(QDir(sibling).filePath("keep"), "sibling");
  }
  QString Path(const QString& name) const { return QDir(folder).filePath(name); }
};

}  // namespace

TEST(PointsArchiveInstall, UnpacksListsDropsCsvAndBuildsTheCombinedFile) {
  TPointsFolder pf;
  // Entries with a .csv extension, in either case, are installed without it, and each keeps its
  // entry's own case.
  MakeZip(pf.Path("flx0524.zip"), {{"flm0524.csv", ListData("M", 3)},
                                   {"FLW0524.CSV", ListData("W", 2)}});
  QStringList statuses;
  // Uses the default limits ({}) and a status callback that receives the extraction step and then
  // the combined-file step.
  const TInstallReport r = InstallArchive(pf.folder, "flx0524.zip", {},
                                          [&](const QString& s) { statuses << s; });
  EXPECT_EQ(r.installed, (QStringList{"flm0524", "FLW0524"}));
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_TRUE(r.combined.built);
  EXPECT_EQ(statuses, (QStringList{"Extracting files from \"flx0524.zip\"",
                                   "Building combined gender file \"FLB0524\""}));
  // No .csv names remain. The combined file FLB0524 is upper-case even though flm0524 is
  // lower-case.
  EXPECT_EQ(FolderNames(pf.folder), (QStringList{"FLB0524", "FLW0524", "flm0524", "flx0524.zip"}));
  // The combined file holds the M list followed by the W list.
  EXPECT_EQ(ReadAll(pf.Path("FLB0524")), ListData("M", 3) + ListData("W", 2));

  // Installing again replaces the lists, also those of another case, and keeps one of each.
  MakeZip(pf.Path("flx0524.zip"), {{"FLM0524", ListData("m", 1)}, {"flw524", ListData("w", 1)}});
  // Installed names are those already on disk: the entry "FLM0524" lands in the existing
  // "flm0524", whose content is replaced.
  const TInstallReport again = InstallArchive(pf.folder, "flx0524.zip");
  EXPECT_EQ(again.installed, (QStringList{"flm0524", "flw524"}));
  EXPECT_EQ(ReadAll(pf.Path("flm0524")), ListData("m", 1));
}

TEST(PointsArchiveInstall, EntriesThatAreNotThisArchivesFlatListFilesAreSkipped) {
  TPointsFolder pf;
  // Another publication's list is already in the folder and must survive an entry of the same
  // name.
  WriteFile(pf.Path("FLM0624"), "other publication");
  // A symbolic link is planted where FLW0524 will be written, pointing at the sibling's file.
  QFile::link(QDir(pf.sibling).filePath("keep"), pf.Path("FLW0524"));  // a planted link
  MakeZip(pf.Path("flx0524.zip"),
          {
              {"../../.profile", "x"},
              {"../sibling/keep", "overwritten"},
              {"/etc/flm0524", "x"},
              {"sub/FLM0524", "x"},
              {"dir/", ""},
              {"FLM0624", "another publication's list"},
              {".FLM0524", "hidden"},
              {"FLO0524", "link", true},  // a symbolic link entry
              {"FLM0524", ListData("M", 2)},
              {"FLW0524", ListData("W", 2)},  // replaces the planted link, not its target
              {"flx0524.txt", "readme"},
          });
  const TInstallReport r = InstallArchive(pf.folder, "flx0524.zip");
  EXPECT_EQ(r.installed, (QStringList{"FLM0524", "FLW0524"}));
  // Nine of the eleven entries are refused: two parent paths, an absolute path, a subfolder entry,
  // a folder, another publication's list, a hidden name, a link entry and a non-list name.
  ASSERT_EQ(r.skipped.size(), 9u);
  for (const auto& [entry, reason] : r.skipped) EXPECT_FALSE(reason.isEmpty()) << entry.toStdString();
  // Neither the traversal entries nor the planted link changed anything outside the points folder.
  EXPECT_EQ(ReadAll(QDir(pf.sibling).filePath("keep")), "sibling");
  EXPECT_EQ(FolderNames(pf.sibling), QStringList{"keep"});
  EXPECT_EQ(FolderNames(pf.root.path()), (QStringList{"Alpine", "sibling"}));
  // FLB0524 is still built from the two installed lists, and FLM0624 keeps its earlier text.
  EXPECT_EQ(FolderNames(pf.folder),
            (QStringList{"FLB0524", "FLM0524", "FLM0624", "FLW0524", "flx0524.zip"}));
  EXPECT_FALSE(QFileInfo(pf.Path("FLW0524")).isSymLink());
  EXPECT_EQ(ReadAll(pf.Path("FLM0624")), "other publication");
}

TEST(PointsArchiveInstall, LimitsAndFailuresLeaveNothingOfTheArchive) {
  // Small caps, so that each case trips exactly one limit.
  TArchiveLimits small;
  small.entryBytes = 1000;
  small.totalBytes = 1500;
  small.entries = 4;
  const QByteArray zeros(1001, '\0');
  // Worked numbers: 1001 zeros are one byte over the 1000-byte entry cap. 800 + 800 = 1600 exceeds
  // the 1500 total while each entry stays under 1000. Five entries exceed four.
  const struct {
    const char* what;
    std::vector<TZipEntry> entries;
    const char* message;
  } cases[] = {
      {"entry over its cap", {{"FLM0524", ListData("M", 2)}, {"FLW0524", zeros}},
       "The entry \"FLW0524\" of \"flx0524.zip\" unpacks to more than 1000 bytes."},
      {"archive over its cap",
       {{"FLM0524", QByteArray(800, '\0')}, {"FLW0524", QByteArray(800, '\0')}},
       "The archive \"flx0524.zip\" unpacks to more than 1500 bytes."},
      {"too many entries",
       {{"FLM0524", "m"}, {"FLW0524", "w"}, {"FLO0524", "o"}, {"a", ""}, {"b", ""}},
       "The archive \"flx0524.zip\" has more than 4 entries."},
  };
  for (const auto& c : cases) {
    TPointsFolder pf;
    // An earlier FLM0524 shows whether a refused install replaced anything.
    WriteFile(pf.Path("FLM0524"), "earlier");
    MakeZip(pf.Path("flx0524.zip"), c.entries);
    try {
      InstallArchive(pf.folder, "flx0524.zip", small);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EPointsList& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
    // Neither a list from the archive nor a combined file remains after the refusal.
    EXPECT_EQ(FolderNames(pf.folder), (QStringList{"FLM0524", "flx0524.zip"})) << c.what;
    EXPECT_EQ(ReadAll(pf.Path("FLM0524")), "earlier") << c.what;
  }
}

TEST(PointsArchiveInstall, DefaultCapsRefuseSixtyFiveEntries) {
  TPointsFolder pf;
  std::vector<TZipEntry> entries;
  // The 65 entries, named e0 to e64, exceed the default entry cap whatever their names.
  for (int i = 0; i < 65; ++i) entries.push_back({QString("e%1").arg(i), "x"});
  MakeZip(pf.Path("flx0524.zip"), entries);
  EXPECT_THROW(InstallArchive(pf.folder, "flx0524.zip"), EPointsList);
}

TEST(PointsArchiveInstall, AnUnderStatedSizeIsCaughtWhileInflating) {
  // The central directory says 10 bytes; the stream inflates to far more.
  TPointsFolder pf;
  MakeZip(pf.Path("flx0524.zip"), {{"FLM0524", QByteArray(5000, '\0')}});
  QByteArray zip = ReadAll(pf.Path("flx0524.zip"));
  // Patch the uncompressed size in the local header (offset 22) and the central one (offset 24
  // from its signature).
  auto put32 = [&](qsizetype at, quint32 v) {
    // Writes little-endian, as zip headers store their fields: 10 becomes the bytes 0a 00 00 00.
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  // Offset 22 holds the uncompressed size in the first entry's local header, which starts at
  // offset 0.
  put32(22, 10);
  // The central directory entry is found by its signature, and its uncompressed size field is 24
  // bytes in.
  const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GT(central, 0);
  put32(central + 24, 10);
  WriteFile(pf.Path("flx0524.zip"), zip);
  TArchiveLimits limits;
  limits.entryBytes = 1000;
  // The declared 10 bytes pass the 1000-byte cap, so only counting while inflating 5000 bytes can
  // refuse the entry. Nothing but the archive is left afterwards.
  EXPECT_THROW(InstallArchive(pf.folder, "flx0524.zip", limits), EPointsList);
  EXPECT_EQ(FolderNames(pf.folder), QStringList{"flx0524.zip"});
}

TEST(PointsArchiveInstall, ACorruptArchiveIsRefusedWithItsName) {
  TPointsFolder pf;
  // The local header signature followed by text: it looks like the start of a zip but cannot be
  // read.
  WriteFile(pf.Path("flx0524.zip"), "PK\x03\x04 not really a zip");
  try {
    InstallArchive(pf.folder, "flx0524.zip");
    ADD_FAILURE() << "no error";
  } catch (const EPointsList& e) {
    EXPECT_TRUE(e.Message().startsWith("The archive \"flx0524.zip\" cannot be read: "))
        << e.Message().toStdString();
  }
  EXPECT_EQ(FolderNames(pf.folder), QStringList{"flx0524.zip"});
}

TEST(PointsArchiveCopy, CopiesThroughATemporaryFileAndHonoursCancelAndCap) {
  TPointsFolder pf;
  QTemporaryDir source;
  const QString zip = source.filePath("flx0524.zip");
  // A 3 MiB source, with an older copy already at the destination.
  WriteFile(zip, QByteArray(3 << 20, 'z'));
  WriteFile(pf.Path("flx0524.zip"), "older copy");

  int calls = 0;
  // The callback returns true on its first call and false on its second, which cancels the copy
  // with an error.
  EXPECT_THROW(CopyArchiveInto(pf.folder, zip, {}, [&](int64_t, int64_t) { return ++calls < 2; }),
               EPointsList);
  // The older copy is untouched, and no temporary file remains in the folder.
  EXPECT_EQ(FolderNames(pf.folder), QStringList{"flx0524.zip"});
  EXPECT_EQ(ReadAll(pf.Path("flx0524.zip")), "older copy");

  TArchiveLimits limits;
  // An archive cap of 1 MiB is below the 3 MiB source, so the copy is refused.
  limits.archiveBytes = 1 << 20;
  EXPECT_THROW(CopyArchiveInto(pf.folder, zip, limits), EPointsList);
  EXPECT_EQ(FolderNames(pf.folder), QStringList{"flx0524.zip"});

  std::vector<int64_t> done;
  // Each progress report carries the total, and a completed copy returns the destination path.
  EXPECT_EQ(CopyArchiveInto(pf.folder, zip, {}, [&](int64_t d, int64_t total) {
              EXPECT_EQ(total, 3 << 20);
              done.push_back(d);
              return true;
            }),
            pf.Path("flx0524.zip"));
  // Three reports, one for each MiB copied.
  EXPECT_EQ(done, (std::vector<int64_t>{1 << 20, 2 << 20, 3 << 20}));
  EXPECT_EQ(ReadAll(pf.Path("flx0524.zip")).size(), 3 << 20);
}
