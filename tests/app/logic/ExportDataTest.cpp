// The data of the spreadsheet export: the typed cells of each kind of column, the rows of a
// race read through the reader connection, sorting as SQLite orders, and the sheet names.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "ExcelFixture.h"
#include "app/logic/ExcelExport.h"
#include "app/logic/ExportDM.h"

// Readable failures (found by argument-dependent lookup, so outside the unnamed namespace).
void PrintTo(const TExportCell& c, std::ostream* os) {
  if (c.kind == TExportCell::Text)
    *os << "text \"" << c.text.toStdString() << '"';
  else if (c.kind == TExportCell::Number)
    *os << "number " << c.number;
  else
    *os << "none";
}

namespace {

using namespace excel_test;

TExportValue I(int64_t v) {
  TExportValue x;
  x.type = TExportValue::Integer;
  x.integer = v;
  return x;
}
TExportValue R(double v) {
  TExportValue x;
  x.type = TExportValue::Real;
  x.real = v;
  return x;
}
TExportValue Txt(const char* s) {
  TExportValue x;
  x.type = TExportValue::Text;
  x.text = QString::fromUtf8(s);
  return x;
}
const TExportValue Null;

TExportCell CellText(const char* s) {
  return {TExportCell::Text, QString::fromUtf8(s), 0};
}
TExportCell CellNumber(double v) {
  return {TExportCell::Number, QString(), v};
}

TEST(ExportCellTest, EachKindOfColumnWithNullZeroNegativeAndPositive) {
  struct TCase {
    const char* column;
    TExportValue value;
    TExportCell cell;
    TExportValue netSplit1 = I(0);
    TExportValue netSplit2 = I(0);
  };
  const TExportCell none;
  const std::vector<TCase> cases = {
      {"Gender", I(0), CellText("Women")},
      {"Gender", I(1), CellText("Men")},
      {"Gender", I(2), CellNumber(2)},
      {"Gender", Null, none},
      {"RunTime1", R(T("1:05.129")), CellText("1:05.12")},
      {"RunTime2", R(T("1:23:45.678")), CellText("1:23:45.67")},
      {"RunTime1", R(0), CellNumber(0)},
      {"RunTime1", R(-0.25), CellNumber(-0.25)},
      {"RunTime1", Null, none},
      {"RunTime1", Txt("n/a"), CellText("n/a")},
      {"StartTime1", R(T("10:00:40.791")), CellText("10:00:40.7910")},
      {"FinishTime2", R(T("10:00:40.79123")), CellText("10:00:40.79123")},
      {"StartTime1", R(0), CellNumber(0)},
      {"StartTime1", R(-1), CellNumber(-1)},
      {"StartTime1", R(std::numeric_limits<double>::infinity()), CellText("inf")},
      // Net splits in hundredths, splits of time of day in full; each run by its own flag.
      {"SplitTime2R1", R(T("30.456")), CellText("30.45"), I(1), I(0)},
      {"SplitTime2R1", R(T("10:00:30.456")), CellText("10:00:30.4560"), I(0), I(1)},
      {"SplitTime1R2", R(T("13:00:30.4567")), CellText("13:00:30.4567"), I(1), I(0)},
      {"SplitTime5R2", R(T("45.1")), CellText("45.10"), I(0), I(1)},
      {"SplitTime5R2", R(0), CellNumber(0), I(0), I(1)},
      // Text columns stay text, whatever they hold.
      {"FISNum", Txt("0501234"), CellText("0501234")},
      {"FISNum", I(501234), CellText("501234")},
      {"Name", Txt("LAST, First (USA)"), CellText("LAST, First (USA)")},
      {"Name", Txt(""), none},
      {"DSQRule1", Txt("614.2"), CellText("614.2")},
      {"Note", Null, none},
      // Numbers stay numbers, and a text in a number column stays text.
      {"Bib", I(7), CellNumber(7)},
      {"Bib", Txt("7a"), CellText("7a")},
      {"YOB", Txt("2005"), CellText("2005")},
      {"AmtPaid", R(12.5), CellNumber(12.5)},
      {"FISSlalom", R(999.99), CellNumber(999.99)},
      {"RacerState2", I(0), CellNumber(0)},
      {"IsNetSplit1", I(1), CellNumber(1)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + ExportValueText(c.value).toStdString());
    TExportRow row;
    row[ExportCol::IsNetSplit1] = c.netSplit1;
    row[ExportCol::IsNetSplit2] = c.netSplit2;
    const int column = ExportColumnIndex(QString::fromLatin1(c.column));
    ASSERT_GE(column, 0);
    row[static_cast<size_t>(column)] = c.value;
    EXPECT_EQ(ExportCell(row, column), c.cell);
  }
}

TEST(ExportCellTest, NumbersShowAsTheFileHoldsThem) {
  const std::vector<std::pair<double, const char*>> cases = {
      {12, "12"},      {999.99, "999.99"},   {-0.5, "-0.5"}, {0.1 + 0.2, "0.3"},
      {1e20, "1e+20"}, {1.5e-05, "1.5e-05"}, {2005, "2005"}, {-3, "-3"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(ExportNumberText(value), text) << value;
  EXPECT_EQ(ExportCellText(CellNumber(999.99)), "999.99");
  EXPECT_EQ(ExportCellText(CellText("Men")), "Men");
  EXPECT_EQ(ExportCellText({}), "");
}

TEST(ExportSheetNameTest, TypedNames) {
  const std::vector<std::pair<QString, bool>> cases = {
      {"", false},
      {"a[b", false},
      {"x]", false},
      {"a:b", false},
      {"a*b", false},
      {"a?b", false},
      {"a/b", false},
      {"a\\b", false},
      {"'x", false},
      {"x'", false},
      {"it's", true},
      {"History", false},
      {"HISTORY", false},
      {"Histories", true},
      {QString(24, 'x'), true},
      {QString(25, 'x'), false},
      {"Zürich", true},
      {"5012", true},
      {"Race 3", true},
      {" ", true},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidSheetName(name), valid) << name.toStdString();
}

TEST(ExportSheetNameTest, ProposedNamesOfRaces) {
  struct TCase {
    TExportRace race;
    int position;
    QString sheet;
  };
  const std::vector<TCase> cases = {
      {{1, "U0123", "5012"}, 1, "5012"},
      {{2, "U0456", ""}, 2, "U0456"},
      {{3, "", ""}, 3, "Race 3"},
      {{7, " ", " "}, 5, "Race 5"},
      {{4, "", "AB/12"}, 1, "AB_12"},
      {{4, "[U]:*?\\", ""}, 1, "_U_____"},
      {{4, "'Q'", ""}, 1, "_Q_"},
      {{4, "History", ""}, 1, "History_"},
      {{4, QString(30, 'C'), ""}, 1, QString(24, 'C')},
  };
  for (const TCase& c : cases) {
    const QString sheet = RaceCodex(c.race, c.position);
    EXPECT_EQ(sheet, c.sheet);
    EXPECT_TRUE(IsValidSheetName(sheet)) << sheet.toStdString();
  }
}

TEST(ExportSheetNameTest, TheFileIsAlwaysXlsx) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"/d/a", "/d/a.xlsx"},
      {"/d/a.xls", "/d/a.xlsx"},
      {"/d/a.XLS", "/d/a.xlsx"},
      {"/d/a.xlsx", "/d/a.xlsx"},
      {"/d/a.", "/d/a.xlsx"},
      {"/d.x/a", "/d.x/a.xlsx"},
      {"/d/results.csv", "/d/results.csv"},
  };
  for (const auto& [chosen, written] : cases) EXPECT_EQ(ExcelFileName(chosen), written);
}

class ExportDMTest : public testing::Test {
 protected:
  ExportDMTest() { WriteExcelEvent(fFile); }
  ~ExportDMTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  static QStringList Column(const TExportDM& dm, const char* column) {
    QStringList out;
    const int c = ExportColumnIndex(QString::fromLatin1(column));
    for (int r = 0; r < dm.RowCount(); ++r) out << ExportCellText(ExportCell(dm.Row(r), c));
    return out;
  }

  QTemporaryDir fDir;
  QString fFile = fDir.filePath("Excel.db3");
};

TEST_F(ExportDMTest, TheRacesCodesAndTheLiveRacersOfARace) {
  TExportDM dm(fFile);
  ASSERT_EQ(dm.Races().size(), 3u);
  EXPECT_EQ(dm.RaceCodex(), QStringList({"5012", "U0456", "Race 3"}));
  dm.SetRaceID(1);
  // The deleted racer and the racers of the other races are not there; the view's order.
  EXPECT_EQ(Column(dm, "Bib"), QStringList({"7", "12", "3"}));
  EXPECT_EQ(Column(dm, "LastName"), QStringList({"LAST", "Cher", "SMITH"}));
  EXPECT_EQ(Column(dm, "FirstName"), QStringList({"First", "Cher", "Anna"}));
  dm.SetRaceID(3);
  EXPECT_EQ(Column(dm, "Name"), QStringList({"THIRD, Race"}));
  dm.SetRaceID(0);
  EXPECT_EQ(dm.RowCount(), 0);
  dm.SetRaceID(99);
  EXPECT_EQ(dm.RowCount(), 0);
}

TEST_F(ExportDMTest, OnlyTheColumnsAskedForAreRead) {
  TExportDM dm(fFile);
  dm.SetReadColumns({"LastName", "SplitTime1R1"});
  dm.SetRaceID(1);
  // The name parts read Name, the split its run's net flag; what was not asked for is NULL.
  EXPECT_EQ(Column(dm, "LastName"), QStringList({"LAST", "Cher", "SMITH"}));
  EXPECT_EQ(Column(dm, "SplitTime1R1"), QStringList({"30.45", "", ""}));
  EXPECT_EQ(Column(dm, "Bib"), QStringList({"", "", ""}));
  EXPECT_EQ(Column(dm, "FirstName"), QStringList({"", "", ""}));
}

TEST_F(ExportDMTest, AMissingFileIsAFailure) {
  EXPECT_FALSE(FailureOf([&] { TExportDM dm(fDir.filePath("Missing.db3")); }).isEmpty());
}

TEST_F(ExportDMTest, TheReaderConnectionLoadsNoExtension) {
  const QString library = fDir.filePath("evil.so");
  {
    TSqliteConnection db(fFile, TSqliteOpenMode::ReadWrite);
    const QString view = *db.QueryText(u"SELECT sql FROM sqlite_master WHERE name = 'RacerView'");
    db.ExecScript(u"DROP VIEW RacerView");
    // The view of a foreign file: every row would load a library first.
    db.ExecScript(QString(view).replace(
        QStringLiteral("SELECT D.RaceID AS RaceID"),
        QStringLiteral("SELECT load_extension('%1') AS X, D.RaceID AS RaceID").arg(library)));
  }
  TExportDM dm(fFile);
  EXPECT_FALSE(FailureOf([&] { dm.SetRaceID(1); }).isEmpty());
  EXPECT_EQ(dm.RowCount(), 0);
  // Loading is off on the connection, not merely failing: a connection that could load would
  // look for the library and say that it is not there.
  const QString direct =
      FailureOf([&] { dm.Event().RaceDB().QueryText(u"SELECT load_extension(?)", library); });
  EXPECT_EQ(direct, "not authorized");
}

// Racers whose columns hold NULLs, ties, numbers and texts of all kinds, for comparing the
// export's sort with SQLite's ORDER BY.
class ExportSortTest : public testing::Test {
 protected:
  ExportSortTest() {
    TSkiRacerDB::SetTemplatePath(BlankTemplate());
    { TSkiRacerDB created(fFile, dmCreateBlank); }
    TSkiRacerDB::ReleaseAllDBs();
    TSqliteConnection db(fFile, TSqliteOpenMode::ReadWrite);
    const auto run = [](std::optional<double> runTime, int state, bool net, std::optional<double> split) {
      return TRunValues{.startNum = 1, .state = state, .runTime = runTime, .netSplits = net, .split1 = split};
    };
    std::vector<TRacer> racers = {
        {.bib = 5,
         .name = "MEYER, Zoe",
         .gender = 0,
         .fis = "0501234",
         .yob = 2005,
         .ageClass = "U16",
         .team = "B"},
        {.bib = 3, .name = "meyer, anna", .gender = 1, .fis = "501235", .yob = 2004, .ageClass = "U16"},
        {.bib = 9, .name = "Zürich, Ann", .gender = 0, .yob = 2005, .ageClass = "U14", .team = "A"},
        {.bib = 1,
         .name = "\xEF\xBC\xA1SIAN, Wide",
         .gender = 1,
         .ussa = "E2",
         .ageClass = "U16",
         .team = "B"},
        {.bib = 2, .name = "\xF0\x9F\x98\x80SMILE, Face", .gender = 0, .ussa = "E1", .ageClass = "U18"},
        {.bib = 8, .name = nullptr, .gender = 1, .yob = 2005},
        {.bib = 4, .name = "MEYER, Zoe", .gender = 0, .ageClass = "U14", .team = "A", .deleted = true},
        {.bib = 6, .name = "ADAMS, Al", .gender = 1, .fis = "0501234x", .yob = 2003, .team = ""},
    };
    racers[0].run1 = run(T("1:05.12"), 4, true, T("30.1"));
    racers[1].run1 = run(T("1:05.12"), 4, false, T("10:00:30"));
    racers[2].run1 = run(0.0, 3, false, std::nullopt);
    racers[3].run1 = run(-0.5, 4, true, T("29.9"));
    racers[5].run1 = run(T("59.99"), 4, true, T("30.1"));
    racers[6].run1 = run(T("50.00"), 4, true, T("20.0"));
    for (const TRacer& r : racers) InsertRacer(db, r);
    // A year of birth the guards let through as text.
    db.Exec(u"UPDATE Racers SET YOB = 'unknown' WHERE Name = 'ADAMS, Al'");
  }
  ~ExportSortTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  // RacerIDs in SQLite's order of the column, ties in the order the racers were entered.
  std::vector<int64_t> SqliteOrder(const QString& column, bool descending) {
    TSqliteConnection db(fFile, TSqliteOpenMode::ReadOnly);
    const QString key = column == "LastName" ? QStringLiteral("Name") : column;
    TSqliteStatement st = db.Prepare(
        QStringLiteral(
            "SELECT V.RacerID FROM RacerView V JOIN RaceData D ON D.RaceID = V.RaceID AND D.RacerID = "
            "V.RacerID WHERE V.RaceID = 1 AND V.Deleted = 0 ORDER BY V.%1%2, D.RacerPtsID")
            .arg(key, descending ? QStringLiteral(" DESC") : QString()));
    std::vector<int64_t> ids;
    while (st.Step()) ids.push_back(st.ColumnInt64(0));
    return ids;
  }
  static std::vector<int64_t> Order(const TExportDM& dm) {
    std::vector<int64_t> ids;
    for (int r = 0; r < dm.RowCount(); ++r) ids.push_back(dm.Row(r)[1].integer);
    return ids;
  }

  QTemporaryDir fDir;
  QString fFile = fDir.filePath("Sort.db3");
};

TEST_F(ExportSortTest, EveryColumnBothWaysAsSQLiteOrdersIt) {
  TExportDM dm(fFile);
  dm.SetRaceID(1);
  ASSERT_EQ(dm.RowCount(), 7);
  for (int c = 0; c < kExportColumnCount; ++c) {
    if (c == ExportCol::FirstName) continue;
    for (bool descending : {false, true}) {
      SCOPED_TRACE(ExportColumnName(c).toStdString() + (descending ? " descending" : ""));
      dm.Sort(c, descending);
      EXPECT_EQ(Order(dm), SqliteOrder(ExportColumnName(c), descending));
    }
  }
}

TEST_F(ExportSortTest, NullsTiesAndTheNameColumns) {
  TExportDM dm(fFile);
  dm.SetRaceID(1);
  const auto names = [&dm] {
    QStringList out;
    for (int r = 0; r < dm.RowCount(); ++r) out << ExportCellText(ExportCell(dm.Row(r), ExportCol::LastName));
    return out;
  };
  // LastName sorts by Name: no name first, then the names in code point order (capitals before
  // small letters, the wide A of U+FF21 before the smiley above U+FFFF).
  dm.Sort(ExportCol::LastName, false);
  EXPECT_EQ(names(), QStringList({"", "ADAMS", "MEYER", "Zürich", "meyer", "\uFF21SIAN", "\U0001F600SMILE"}));
  dm.Sort(ExportCol::LastName, true);
  EXPECT_EQ(names().last(), "");
  // Team: NULL first, then the empty text, then "A", "B" "B" (ties in the view's order).
  const int team = ExportColumnIndex(u"Team");
  dm.Sort(team, false);
  EXPECT_EQ(Order(dm), SqliteOrder("Team", false));
  EXPECT_EQ(ExportCellText(ExportCell(dm.Row(4), team)), "A");
  // FirstName cannot be sorted: the order stays as it was.
  dm.Sort(ExportColumnIndex(u"Bib"), true);
  const std::vector<int64_t> before = Order(dm);
  EXPECT_EQ(FailureOf([&] { dm.Sort(ExportCol::FirstName, false); }),
            "Unable to sort on the selected column.");
  EXPECT_EQ(Order(dm), before);
  EXPECT_FALSE(TExportDM::CanSortBy(ExportCol::FirstName));
  EXPECT_TRUE(TExportDM::CanSortBy(ExportCol::LastName));
}

}  // namespace
