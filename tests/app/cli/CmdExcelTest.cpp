// gatelog-cli excel on the spreadsheet tests' event file (ExcelFixture.h).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CliRun.h"
#include "XlsxCells.h"
#include "app/cli/Cli.h"
#include "app/logic/ExportColumns.h"
#include "common/Format.h"

using namespace excel_test;

namespace {

// Each test starts from a fresh copy of the spreadsheet event file, with the config home
// redirected into the test's folder.
class CmdExcelTest : public ::testing::Test {
 protected:
  CmdExcelTest() {
    // The user's own settings are never read: the default settings file is in the test's folder.
    fConfigBefore = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", fDir.filePath(QStringLiteral("config")).toLocal8Bit());
    WriteExcelEvent(fFile);
  }
  ~CmdExcelTest() override {
    // The environment is restored and the database handles released before the member fDir is
    // destroyed.
    qputenv("XDG_CONFIG_HOME", fConfigBefore);
    TSkiRacerDB::ReleaseAllDBs();
  }

  TRun Excel(std::initializer_list<QString> more) {
    // Gives "excel", the event file, then the options as listed.
    QStringList args{QStringLiteral("excel"), fFile};
    args << QStringList(more);
    return Cli(args);
  }

  QTemporaryDir fDir;
  // Members are built in declaration order, so fDir exists before fFile and fOut take paths inside
  // it.
  QString fFile = fDir.filePath("Excel.db3");
  QString fOut = fDir.filePath("out.xlsx");
  QByteArray fConfigBefore;
};

// The rows --print gives, split into cells.
std::vector<QStringList> PrintedRows(const QString& out) {
  // Blank lines and the '#' notes are dropped, leaving the column titles and one row per racer,
  // each split on tabs.
  std::vector<QStringList> rows;
  QStringList lines = out.split(u'\n');
  lines.removeAll(QString());
  for (const QString& line : lines)
    if (!line.startsWith(u'#')) rows.push_back(line.split(u'\t'));
  return rows;
}

TEST_F(CmdExcelTest, AFactoryListAsTheSheetAndItsPrintAgree) {
  const TRun run = Excel({"--race", "1", "--columns", "Results", "--out", fOut, "--print"});
  ASSERT_EQ(run.rc, 0) << run.err.toStdString();
  const QStringList results = FactoryExportLists()[kResultsListIndex].columns;
  const QStringList lines = run.out.split(u'\n');
  // The first note names the race, its title, the sheet, the racer count and the columns joined by
  // commas.
  EXPECT_EQ(lines[0], "# race 1 \"Men GS\": sheet \"5012\", 3 racers, columns " + results.join(u','));
  EXPECT_EQ(lines[1], "# written: " + fOut);

  const TWorkbook book = ReadWorkbook(fOut);
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList({"5012"}));
  EXPECT_EQ(book.rows, ExpectedSheet(results));
  // Each printed cell is the written one: the text, the number in its shortest form, or nothing.
  const std::vector<QStringList> printed = PrintedRows(run.out);
  ASSERT_EQ(printed.size(), book.rows.size());
  for (size_t r = 0; r < printed.size(); ++r) {
    ASSERT_EQ(printed[r].size(), static_cast<qsizetype>(book.rows[r].size()));
    for (size_t c = 0; c < book.rows[r].size(); ++c) {
      const TSheetCell& cell = book.rows[r][c];
      const QString& text = printed[r][static_cast<qsizetype>(c)];
      // Number cells are compared as parsed numbers, since the print uses the number's shortest
      // form.
      if (cell.type == "n")
        EXPECT_EQ(ParseDouble(text), cell.number) << r << "," << c;
      else
        EXPECT_EQ(text, cell.text) << r << "," << c;
    }
  }
}

TEST_F(CmdExcelTest, NamedColumnsASheetNameAndASort) {
  const TRun run =
      Excel({"--race", "1", "--columns", "Bib, RunTime1,LastName", "--out", fDir.filePath("named.xls"),
             "--sheet", "Zürich", "--sort", "LastName", "--descending", "--print"});
  ASSERT_EQ(run.rc, 0) << run.err.toStdString();
  // The name asked for ends in .xls, but the written file is .xlsx.
  const QString written = fDir.filePath("named.xlsx");  // what is written is .xlsx
  EXPECT_TRUE(run.out.contains("# written: " + written + "\n"));
  EXPECT_TRUE(run.out.contains("sheet \"Zürich\", 3 racers, columns Bib,RunTime1,LastName"));
  const std::vector<QStringList> printed = PrintedRows(run.out);
  ASSERT_EQ(printed.size(), 4u);
  // Row 0 holds the titles; the racers follow in descending LastName order: SMITH, LAST, Cher.
  EXPECT_EQ(printed[1], QStringList({"3", "0", "SMITH"}));
  EXPECT_EQ(printed[2], QStringList({"7", "1:05.12", "LAST"}));
  EXPECT_EQ(printed[3], QStringList({"12", "", "Cher"}));
  EXPECT_EQ(ReadWorkbook(written).sheets, QStringList({"Zürich"}));
  // Sorted by a column the sheet does not show.
  const TRun byBib = Excel({"--race", "1", "--columns", "Name", "--out", fOut, "--sort", "Bib", "--print"});
  ASSERT_EQ(byBib.rc, 0) << byBib.err.toStdString();
  const std::vector<QStringList> names = PrintedRows(byBib.out);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[1].first() + "|" + names[2].first() + "|" + names[3].first(),
            "SMITH, Anna|LAST, First (USA)|Cher");
}

TEST_F(CmdExcelTest, ASavedListFromASettingsFileSkipsWhatIsNoColumn) {
  const QString ini = fDir.filePath("mine.ini");
  WriteBytes(
      ini,
      "[Saved Export Lists]\n0=Racers\n1=Results\n2=Run 1\n3=Run 2\n4=Start Run 1\n5=Start Run 2\n6=Mine\n"
      "7=User 2\n[Export Columns - Mine]\n0=Bib\n1=Bib; DROP TABLE Racers\n2=Nation\n3=Bib\n");
  const QByteArray iniBefore = FileBytes(ini);
  const QByteArray eventBefore = FileBytes(fFile);
  const TRun run = Excel({"--race", "3", "--columns", "Mine", "--out", fOut, "--settings", ini, "--print"});
  ASSERT_EQ(run.rc, 0) << run.err.toStdString();
  // "Bib; DROP TABLE Racers" names no column and the second Bib repeats one, so only Bib and
  // Nation remain.
  EXPECT_TRUE(run.out.startsWith("# race 3 \"Kids\": sheet \"Race 3\", 1 racers, columns Bib,Nation\n"));
  // Race 3's only racer has bib 1 and no nation.
  EXPECT_EQ(PrintedRows(run.out).back(), QStringList({"1", ""}));
  // Neither the settings file nor the event file was written.
  EXPECT_EQ(FileBytes(ini), iniBefore);
  EXPECT_EQ(FileBytes(fFile), eventBefore);
  // Without settings the factory lists are there.
  const TRun factory = Excel({"--race", "2", "--columns", "Start Run 1", "--out", fOut});
  ASSERT_EQ(factory.rc, 0) << factory.err.toStdString();
  EXPECT_TRUE(
      factory.out.startsWith("# race 2 \"Women SL\": sheet \"U0456\", 1 racers, columns "
                             "StartNum1,Bib,LastName,FirstName\n"));
}

TEST_F(CmdExcelTest, UsageErrorsAndFailures) {
  const QByteArray eventBefore = FileBytes(fFile);
  struct TCase {
    std::vector<QString> args;
    int rc;
    const char* message;
  };
  // Usage errors exit 2; a race the file lacks, or an output folder that does not exist, exits 1.
  const std::vector<TCase> cases = {
      {{"--race", "1", "--columns", "Bib,Nmae", "--out", fOut}, 2, "unknown column \"Nmae\""},
      {{"--race", "1", "--columns", "Bib; DROP TABLE Racers", "--out", fOut}, 2, "unknown column"},
      {{"--race", "1", "--columns", "Bib", "--out", fOut, "--sort", "Bib; DROP TABLE Racers"},
       2,
       "--sort Bib; DROP TABLE Racers is no column"},
      {{"--race", "1", "--columns", "Bib", "--out", fOut, "--sort", "FirstName"},
       2,
       "Unable to sort on the selected column."},
      {{"--race", "1", "--columns", "Bib", "--out", fOut, "--descending"},
       2,
       "--descending goes with --sort"},
      {{"--race", "1", "--columns", "Bib", "--out", fOut, "--sheet", "History"},
       2,
       "\"History\" is not a valid sheet name."},
      {{"--race", "1", "--columns", "User 1", "--out", fOut}, 2, "--columns names no column"},
      {{"--columns", "Bib", "--out", fOut}, 2, "--race is needed"},
      {{"--race", "1", "--out", fOut}, 2, "--columns is needed"},
      {{"--race", "1", "--columns", "Bib"}, 2, "--out is needed"},
      {{"--race", "4", "--columns", "Bib", "--out", fOut}, 1, "Race 4 is not in"},
      {{"--race", "1", "--columns", "Bib", "--out", fDir.filePath("none/out.xlsx")}, 1, "none/out.xlsx"},
  };
  // The SCOPED_TRACE text shows the full command line of a failing case.
  for (const TCase& c : cases) {
    QStringList args{QStringLiteral("excel"), fFile};
    for (const QString& a : c.args) args << a;
    SCOPED_TRACE(args.join(' ').toStdString());
    const TRun run = Cli(args);
    EXPECT_EQ(run.rc, c.rc);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
  }
  // No case wrote the output file, and the event file's bytes are unchanged.
  EXPECT_FALSE(QFile::exists(fOut));
  EXPECT_EQ(FileBytes(fFile), eventBefore);
  const TRun missing =
      Cli({"excel", fDir.filePath("Missing.db3"), "--race", "1", "--columns", "Bib", "--out", fOut});
  // A missing event file exits 1 and no sheet is written.
  EXPECT_EQ(missing.rc, 1);
  EXPECT_FALSE(QFile::exists(fOut));
}

}  // namespace
