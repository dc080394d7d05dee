// Archive names, descriptions, the list-file rule and the drop-downs, on real folders.
#include "scoring/pointslists/PointsLists.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ZipFixture.h"

// The cases check ordinals from the two digits after the three letters: 1st, 2nd, 3rd, 4th, 5th,
// 7th, 11th, 12th, 13th, 21st, 22nd. The "-teens" take "th". An f name gives "FIS", an n name
// gives "USSS", and an a name neither. The last two digits give the year, so "flx2124.zip" becomes
// "21st FIS Points List 2024". Upper-case names describe the same way. Number 00, letters in the
// number, or a short name give "".
TEST(PointsListNames, Descriptions) {
  const struct {
    const char* archive;
    const char* description;
  } cases[] = {
      {"flx0524.zip", "5th FIS Points List 2024"},
      {"nlx1224.zip", "12th USSS Points List 2024"},
      {"flx2124.zip", "21st FIS Points List 2024"},
      {"flx1124.zip", "11th FIS Points List 2024"},
      {"flx0124.zip", "1st FIS Points List 2024"},
      {"NLX0225.ZIP", "2nd USSS Points List 2025"},
      {"flx0324.zip", "3rd FIS Points List 2024"},
      {"nlx0424.zip", "4th USSS Points List 2024"},
      {"flx2224.zip", "22nd FIS Points List 2024"},
      {"flx1324.zip", "13th FIS Points List 2024"},
      {"flx05ab.zip", "5th FIS Points List"},   // no year
      {"alx0724.zip", "7th Points List 2024"},  // neither FIS nor national
      {"abc.zip", ""},
      {"flx0024.zip", ""},
      {"flxab24.zip", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointsListDescription(QString::fromLatin1(c.archive)), QString::fromUtf8(c.description))
        << c.archive;
}

// flm0524 has no ".zip". readme.zip and fly0524.zip fail the mask, and the dot file is skipped.
// NLX1224.ZIP matches despite its case. The order is 21, 12, 05, 01.
TEST(PointsListNames, FolderListingMatchesMaskAnyCaseAndSortsHighestFirst) {
  QTemporaryDir dir;
  for (const char* n : {"flx0524.zip", "NLX1224.ZIP", "flx2124.zip", "flx0124.zip", "flm0524",
                        "readme.zip", "fly0524.zip", ".flx9924.zip"})
    WriteFile(dir.filePath(QString::fromLatin1(n)), "x");
  EXPECT_EQ(ArchivesInFolder(dir.path()),
            (QStringList{"flx2124.zip", "NLX1224.ZIP", "flx0524.zip", "flx0124.zip"}));
}

// Each listed name maps to its last path part, or is refused.
TEST(PointsListNames, PlainArchiveNames) {
  const struct {
    const char* listed;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"flx0524.zip", "flx0524.zip"},
      {"/CompServices/Points/Alpine/nlx1224.zip", "nlx1224.zip"},
      {"FLX0524.ZIP", "FLX0524.ZIP"},
      {"../x.zip", nullptr},  // last part "x.zip" does not match the mask
      {"a/../../flx.zip", "flx.zip"},
      {"..", nullptr},
      {".flx0524.zip", nullptr},
      {"-lx0524.zip", nullptr},
      {"flx05\n24.zip", nullptr},
      {"flx05\\..\\24.zip", nullptr},
      {"flx0524.zip/", nullptr},
      {"readme.txt", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<QString> got = PlainArchiveName(QString::fromLatin1(c.listed));
    if (c.name) {
      ASSERT_TRUE(got) << c.listed;
      EXPECT_EQ(*got, QString::fromLatin1(c.name));
    } else {
      EXPECT_FALSE(got) << c.listed << " -> " << got->toStdString();
    }
  }
  // The length limit: 3 + 57 + 4 = 64 characters is accepted, and 65 is refused.
  EXPECT_TRUE(PlainArchiveName(QStringLiteral("flx") + QString(57, u'1') + ".zip"));
  EXPECT_FALSE(PlainArchiveName(QStringLiteral("flx") + QString(58, u'1') + ".zip"));
}

// The lookup for a publication and gender finds the file in any case and in its zero-less form,
// always reporting the name in upper case.
TEST(PointsListNames, ListFileRuleFindsUpperCaseAndZeroLessNames) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("FLM0524"), "m");
  WriteFile(dir.filePath("flw524"), "w");  // no "0", lower case
  // For "flx0524.zip" and 'm', the upper-case file on disk is found as it stands.
  const TListFile men = ListFileOf(dir.path(), "flx0524.zip", u'm');
  EXPECT_EQ(men.name, "FLM0524");
  EXPECT_EQ(men.path, dir.filePath("FLM0524"));
  const TListFile women = ListFileOf(dir.path(), "flx0524.zip", u'w');
  // The lower-case "flw524" on disk is reported as "FLW524", but the path keeps the real name.
  EXPECT_EQ(women.name, "FLW524");
  EXPECT_EQ(women.path, dir.filePath("flw524"));
  // With no combined file on disk, the path is empty.
  const TListFile both = ListFileOf(dir.path(), "flx0524.zip", u'b');
  EXPECT_TRUE(both.path.isEmpty());
  // An archive name too short to hold a number gives an empty name.
  EXPECT_TRUE(ListFileOf(dir.path(), "flx05.zip", u'm').name.isEmpty());
}

// Drop-downs start with a blank item. The gender letter picks men's or women's lists, and a switch
// of gender reselects the same publication or falls back to the blank item.
TEST(PointsListDropDowns, GenderSwitchReselectsTheSamePublicationOrBlanks) {
  QTemporaryDir dir;
  for (const char* n : {"flm0524", "FLW0524", "flm0624", "flb0524", "nlo0524", "nlm0524"})
    WriteFile(dir.filePath(QString::fromLatin1(n)), "x");

  const QStringList men = DropDownItems(dir.path(), kFISListMask, Men);
  // flb0524 is neither men nor women, so it is not offered under Men.
  EXPECT_EQ(men, (QStringList{"", "flm0524", "flm0624"}));
  const QStringList women = DropDownItems(dir.path(), kFISListMask, Women);
  EXPECT_EQ(women, (QStringList{"", "FLW0524"}));  // upper-case files are offered
  EXPECT_EQ(DropDownItems(dir.path(), kOfficialsListMask, Women), (QStringList{"", "nlo0524"}));
  EXPECT_EQ(DropDownItems(dir.path(), kNationalListMask, Men), (QStringList{"", "nlm0524"}));

  // Selection compares the previous name with the publication in any case and ignores surrounding
  // blanks. For example, " flm0624 " under Men selects index 2, while "flm0999" and "" both give
  // 0.
  const struct {
    const char* previous;
    TGender gender;
    const QStringList* items;
    int selected;
  } cases[] = {
      {"flm0524", Women, &women, 1},  // the women's list of the same publication
      {"flm0624", Women, &women, 0},  // not installed for women: blank
      {"FLW0524", Men, &men, 1},
      {"", Men, &men, 0},
      {" flm0624 ", Men, &men, 2},
      {"flm0999", Men, &men, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DropDownSelection(*c.items, QString::fromLatin1(c.previous), kFISListMask, c.gender),
              c.selected)
        << c.previous;
}

// The combined file is the men's list followed by the women's. A line end is added after the men's
// last line only if it lacks one, so 3 + 2 lists give 5 line ends either way.
TEST(PointsListCombine, MenThenWomenWithALineEndBetween) {
  const struct {
    const char* menName;
    const char* womenName;
    bool menFinalLineEnd;
    const char* combined;  // nullptr: none built
  } cases[] = {
      {"FLM0524", "FLW0524", true, "FLB0524"},
      {"FLM0524", "FLW0524", false, "FLB0524"},
      {"flm524", "flw524", true, "FLB524"},  // the "0"-less form of rule 12
      {"FLM0524", nullptr, true, nullptr},
      {nullptr, "FLW0524", true, nullptr},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    // The men's data has no final line end in the second case.
    const QByteArray m = ListData("M", 3, c.menFinalLineEnd), w = ListData("W", 2);
    if (c.menName) WriteFile(dir.filePath(c.menName), m);
    if (c.womenName) WriteFile(dir.filePath(c.womenName), w);
    const TCombineResult r = BuildCombinedGenderFile(dir.path(), "flx0524.zip");
    EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    if (!c.combined) {
      EXPECT_FALSE(r.built);
      // With either gender missing, nothing is built and no file with a "B" in its name appears.
      EXPECT_FALSE(QDir(dir.path()).entryList().join(",").contains("B", Qt::CaseInsensitive));
      continue;
    }
    ASSERT_TRUE(r.built) << c.menName;
    EXPECT_EQ(r.combinedName, c.combined);
    EXPECT_EQ(r.menLines, 3);
    EXPECT_EQ(r.womenLines, 2);
    const QByteArray out = ReadAll(dir.filePath(c.combined));
    // Expected output uses the men's data with its final line end, followed by the women's data
    // unchanged.
    EXPECT_EQ(out, ListData("M", 3) + w) << c.menName;
    EXPECT_EQ(out.count('\n'), 5);
    // Nothing temporary is left behind.
    EXPECT_EQ(FolderNames(dir.path()).filter(".gatelog").size(), 0);
  }
}

TEST(PointsListCombine, AFileThatCannotBeWrittenGivesAWarning) {
  // A folder in the combined file's place cannot be replaced, whoever runs the test.
  QTemporaryDir dir;
  WriteFile(dir.filePath("FLM0524"), ListData("M", 2));
  WriteFile(dir.filePath("FLW0524"), ListData("W", 2));
  // A directory named FLB0524 occupies the combined file's place.
  QDir(dir.path()).mkpath("FLB0524/keep");
  const TCombineResult r = BuildCombinedGenderFile(dir.path(), "flx0524.zip");
  EXPECT_FALSE(r.built);
  EXPECT_TRUE(r.warning.startsWith("The combined gender file \"FLB0524\" was not built: "))
      << r.warning.toStdString();
  EXPECT_TRUE(QFileInfo(dir.filePath("FLB0524/keep")).isDir());
  // The failed build adds no file, temporary or otherwise.
  EXPECT_EQ(FolderNames(dir.path()), (QStringList{"FLB0524", "FLM0524", "FLW0524"}));
}

// Deleting an archive removes the archive and its men's, women's and combined lists, whatever
// their case, and leaves other publications alone.
TEST(PointsListDelete, RemovesEveryKindAndTheArchiveOnly) {
  QTemporaryDir dir;
  for (const char* n : {"flx0524.zip", "FLM0524", "FLW0524", "FLB0524", "flm0624", "flx0624.zip"})
    WriteFile(dir.filePath(QString::fromLatin1(n)), "x");
  DeleteInstalledArchive(dir.path(), "flx0524.zip");
  EXPECT_EQ(FolderNames(dir.path()), (QStringList{"flm0624", "flx0624.zip"}));
}

TEST(PointsListDelete, AFileThatCannotBeDeletedIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root deletes from read-only folders";
  QTemporaryDir dir;
  WriteFile(dir.filePath("flx0524.zip"), "x");
  // Without write permission on the folder, the archive cannot be unlinked.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  try {
    DeleteInstalledArchive(dir.path(), "flx0524.zip");
    ADD_FAILURE() << "no error";
  } catch (const EPointsList& e) {
    EXPECT_EQ(e.Message(), "Unable to delete file \"flx0524.zip\"");
  }
  // Write permission is restored so the temporary folder can be removed at the end of the test.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
}
