// Writing the spreadsheet: each factory list end to end, read back with openpyxl; failures that
// keep the old file; opening the file through the opener.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "XlsxCells.h"
#include "app/logic/ExcelExport.h"
#include "app/logic/ExportDM.h"
#include "app/xlsx/XlsxSheetFile.h"
#include "common/Prompt.h"

namespace {

using namespace excel_test;

// Each test gets a fresh event file in a temporary folder and a scripted prompt that records
// messages instead of showing them.
class ExcelFileTest : public testing::Test {
 protected:
  ExcelFileTest() { WriteExcelEvent(fFile); }
  // The body runs before the members are destroyed, so the databases are released before the
  // temporary folder is removed.
  ~ExcelFileTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  // The files of the folder (temporary ones too).
  QStringList FolderFiles() const {
    return QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir fDir;
  // Declared after fDir, so fDir already exists when the path is built.
  QString fFile = fDir.filePath("Excel.db3");
  TScriptedPrompt fPrompt;
  // Must follow fPrompt, which it installs for the test's lifetime.
  TScopedPrompt fScope{fPrompt};
};

TEST_F(ExcelFileTest, EveryFactoryListEndToEnd) {
  TExportDM data(fFile);
  data.SetRaceID(1);
  for (const TFactoryExportList& list : FactoryExportLists()) {
    // A list without columns would write no cells, so it is skipped.
    if (list.columns.isEmpty()) continue;
    SCOPED_TRACE(list.name.toStdString());
    const QString out = fDir.filePath(list.name + ".xlsx");
    WriteExportFile(out, "5012", data, list.columns);
    const TWorkbook book = ReadWorkbook(out);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.sheets, QStringList({"5012"}));
    // Expected: a header row of the column names, then the three live racers of race 1 in the
    // view's order.
    EXPECT_EQ(book.rows, ExpectedSheet(list.columns));
  }
}

TEST_F(ExcelFileTest, SplitsOfBothRunsAndARaceWithoutCodes) {
  TExportDM data(fFile);
  data.SetRaceID(1);
  // Run 1 has net splits, shown in hundredths ("30.45"). Run 2 has split times of day, shown in
  // full ("13:00:30.4567").
  const QStringList columns = {"Bib", "IsNetSplit1", "SplitTime1R1", "IsNetSplit2", "SplitTime1R2", "FISNum"};
  const QString out = fDir.filePath("Splits.xlsx");
  // A sheet name with a non-ASCII letter and an apostrophe is accepted.
  WriteExportFile(out, "Zürich's Splits", data, columns);
  TWorkbook book = ReadWorkbook(out);
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList({"Zürich's Splits"}));
  EXPECT_EQ(book.rows, ExpectedSheet(columns));

  data.SetRaceID(3);
  // Race 3 has no codes, so its proposed sheet name is "Race 3", at index 2.
  const QString sheet = data.RaceCodex().at(2);
  EXPECT_EQ(sheet, "Race 3");
  WriteExportFile(out, sheet, data, {"Name", "Gender"});
  // The second write to the same path replaces the first workbook, so only the new sheet is left.
  book = ReadWorkbook(out);
  EXPECT_EQ(book.sheets, QStringList({"Race 3"}));
  ASSERT_EQ(book.rows.size(), 2u);
  EXPECT_EQ(book.rows[1], std::vector<TSheetCell>({S("THIRD, Race"), S("Men")}));
}

TEST_F(ExcelFileTest, AFailedWriteKeepsTheOldFile) {
  TExportDM data(fFile);
  data.SetRaceID(1);
  const QString target = fDir.filePath("Old.xlsx");
  WriteBytes(target, "the old file");

  // A folder that does not exist.
  const QString missing = fDir.filePath("no such folder/New.xlsx");
  // FailureOf returns the failure message. The message names the path, and nothing is created.
  QString failure = FailureOf([&] { WriteExportFile(missing, "5012", data, {"Bib"}); });
  EXPECT_TRUE(failure.contains(missing)) << failure.toStdString();
  EXPECT_FALSE(QFile::exists(missing));

  // A read-only target.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
  failure = FailureOf([&] { WriteExportFile(target, "5012", data, {"Bib"}); });
  EXPECT_TRUE(failure.contains(target)) << failure.toStdString();
  EXPECT_TRUE(failure.contains("read-only")) << failure.toStdString();
  EXPECT_EQ(FileBytes(target), "the old file");

  // A sheet name Excel would refuse.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(FailureOf([&] { WriteExportFile(target, "a[b", data, {"Bib"}); }),
            "\"a[b\" is not a valid sheet name.");
  EXPECT_EQ(FileBytes(target), "the old file");
  // No temporary file is left behind.
  EXPECT_EQ(FolderFiles(), QStringList({"Excel.db3", "Old.xlsx"}));

  // A write that succeeds replaces it whole, with the old file's permissions.
  WriteExportFile(target, "5012", data, {"Bib"});
  // An xlsx file is a ZIP archive, so it starts with "PK".
  EXPECT_TRUE(FileBytes(target).startsWith("PK"));
  // ReadOther stays off: the new file takes the owner-only permissions the old one had.
  EXPECT_EQ(QFile::permissions(target) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
            QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(FolderFiles(), QStringList({"Excel.db3", "Old.xlsx"}));
}

TEST_F(ExcelFileTest, AnUnfinishedSheetLeavesNothing) {
  const QString target = fDir.filePath("Unfinished.xlsx");
  {
    // The object is destroyed after two cells without the sheet being completed, so neither the
    // target nor a temporary file remains.
    TXlsxSheetFile file(target, "Sheet");
    file.WriteText(0, 0, "Bib");
    file.WriteNumber(1, 0, 7);
  }
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_EQ(FolderFiles(), QStringList({"Excel.db3"}));
}

TEST_F(ExcelFileTest, TheOpenerGetsThePathAsItsUrl) {
  // Names with quotes, spaces, semicolons and shell substitutions must reach the opener only as a
  // file URL.
  for (const char* name :
       {"Results \"final\".xlsx", "$(touch pwned).xlsx", "a b; rm -rf x.xlsx", "`id`.xlsx"}) {
    const QString path = fDir.filePath(QString::fromUtf8(name));
    QUrl asked;
    EXPECT_TRUE(LaunchExportFile(path, [&](const QUrl& url) {
      asked = url;
      return true;
    }));
    EXPECT_EQ(asked, QUrl::fromLocalFile(path));
    // The URL turns back into exactly the same path.
    EXPECT_EQ(asked.toLocalFile(), path);
  }
  // An opener that succeeds produces no messages.
  EXPECT_TRUE(fPrompt.Log().empty());
  const QString path = fDir.filePath("Refused.xlsx");
  // When the opener refuses, LaunchExportFile returns false and shows one error naming the path in
  // quotes.
  EXPECT_FALSE(LaunchExportFile(path, [](const QUrl&) { return false; }));
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
  EXPECT_EQ(fPrompt.Log()[0].text, "Unable to open \"" + path + "\".");
  // No file named "pwned" appeared, so no name in the list was run as a command.
  EXPECT_FALSE(QFile::exists(fDir.filePath("pwned")));
}

}  // namespace
