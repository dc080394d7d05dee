/*
 * Checks the event database schema: guard triggers on column values, the defaults new rows get,
 * foreign-key and uniqueness rules, the racer view, and the shipped blank template. Each test
 * creates the schema in a new file in a temporary directory, then seeds race 1 and racer 1 so that
 * child rows have parents. BaseRows gives one accepted row per table. With swaps one column's
 * value into a copy of it, and Insert binds the values into a parameterised INSERT. AbortMessage
 * turns a constraint failure into its text, so the expected messages compare directly.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>

#include "EventFileTestUtil.h"
#include "eventdata/Schema.h"
#include "eventdata/Sqlite.h"

namespace {

using TValues = std::vector<std::pair<QString, QVariant>>;

// A row every guard accepts, per table; a case overrides one column.
const std::map<QString, TValues>& BaseRows() {
  // The map is built once. The RaceInfo row uses RaceID 2 because SetUp already inserted race 1.
  // The other rows refer to race 1 and racer 1 from SetUp. TimingData starts with a NULL RacerID,
  // which the guards accept as an unassigned impulse.
  static const std::map<QString, TValues> rows = {
      {"RaceInfo", {{"RaceID", 2}, {"RaceDate", "2024-01-20"}}},
      {"RaceData", {{"RaceID", 1}, {"RacerID", 1}, {"Bib", 7}}},
      {"RunData", {{"RaceID", 1}, {"RacerID", 1}, {"RunNumber", 1}}},
      {"TimingData",
       {{"RaceID", 1},
        {"RacerID", QVariant()},
        {"RunNumber", 1},
        {"Timer", "A"},
        {"TimerEvent", 1},
        {"TimeOfDay", 0.5}}},
  };
  return rows;
}

// The row is taken by value, so the shared base rows stay unchanged. A listed column has its value
// replaced in place, and an unlisted one is appended. For example, With(RaceData base, "AmtPaid",
// -0.01) returns RaceID 1, RacerID 1, Bib 7, AmtPaid -0.01.
TValues With(TValues row, const QString& column, const QVariant& value) {
  for (auto& [c, v] : row) {
    if (c == column) {
      v = value;
      return row;
    }
  }
  row.emplace_back(column, value);
  return row;
}

// Column names are the test's own constants; the values are bound.
void Insert(TSqliteConnection& db, const QString& table, const TValues& row) {
  QStringList cols, marks;
  for (const auto& [c, v] : row) {
    cols << c;
    marks << QStringLiteral("?");
  }
  // The statement gets one ? per column, in the same order as the names, so the values can be
  // bound by position.
  TSqliteStatement st = db.Prepare(
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(", "), marks.join(", ")));
  int i = 0;
  // SQLite parameter indices start at 1, hence the pre-increment.
  for (const auto& [c, v] : row) st.Bind(++i, v);
  st.Execute();
}

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fDb.Open(fDir.filePath("schema.db3"), TSqliteOpenMode::ReadWriteCreate);
    CreateSchema(fDb);
    // Race 1 and racer 1 are the parent rows that every base row except RaceInfo's points at.
    fDb.Exec(u"INSERT INTO RaceInfo (RaceID, RaceDate) VALUES (?, ?)", 1, QDate(2024, 1, 19));
    fDb.Exec(u"INSERT INTO Racers (RacerID, Name, Gender) VALUES (?, ?, ?)", 1, "SMITH, Anna", 0);
  }

  // The message the statement aborts with; empty when it succeeds.
  template <class F>
  QString AbortMessage(F&& f) {
    try {
      f();
    } catch (const ESqliteError& e) {
      // A trigger's RAISE(ABORT) surfaces as SQLITE_CONSTRAINT. Any other code fails the test, but
      // its message is still returned.
      EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT) << e.what();
      return e.Message();
    }
    // Success yields an empty QString, which matches the empty expectation built from a nullptr
    // message.
    return {};
  }

  // fDir is declared before fDb, so the connection is destroyed first and the file is closed
  // before the directory is removed.
  QTemporaryDir fDir;
  TSqliteConnection fDb;
};

// Each case sets one column of the table's base row to a value and names the message expected from
// the guard.
struct TGuardCase {
  const char* table;
  const char* column;
  QVariant value;
  const char* message;  // nullptr: the row is accepted
};

TEST_F(SchemaTest, GuardTriggersRefuseBadRowsOnInsertAndUpdate) {
  const QVariant null;
  // Most ranges are probed just outside both ends. Where the limit matters, the value at the edge
  // is also shown to pass: Bib 99999 is accepted, and 0 and 100000 are refused. A NULL case shows
  // whether the column is optional or required.
  const TGuardCase cases[] = {
      {"RaceData", "RaceID", null, "RaceID cannot be NULL."},
      {"RaceData", "RacerID", null, "RacerID cannot be NULL."},
      {"RaceData", "Bib", 0, "Bib must be between 1 and 99999."},
      {"RaceData", "Bib", 100000, "Bib must be between 1 and 99999."},
      {"RaceData", "Bib", "12a", "Bib must be between 1 and 99999."},
      {"RaceData", "Bib", "00012", nullptr},  // the bib text lands as the integer 12
      {"RaceData", "Bib", 99999, nullptr},
      {"RaceData", "Bib", null, nullptr},
      {"RaceData", "AmtPaid", -0.01, "AmtPaid must be between 0.00 and 9999.99."},
      {"RaceData", "AmtPaid", 10000.0, "AmtPaid must be between 0.00 and 9999.99."},
      {"RaceData", "AmtPaid", 9999.99, nullptr},
      {"RaceData", "AmtPaid", null, nullptr},
      {"RaceData", "SnowSeed", null, "SnowSeed must be 0 or 1."},
      {"RaceData", "SnowSeed", 2, "SnowSeed must be 0 or 1."},
      {"RaceData", "Deleted", null, "Deleted must be 0 or 1."},
      {"RaceData", "Deleted", -1, "Deleted must be 0 or 1."},
      {"RaceData", "USSADownHill", null, "USSADownHill cannot be NULL."},
      {"RaceData", "USSAGiantSlalom", null, "USSAGiantSlalom cannot be NULL."},
      {"RaceData", "USSASlalom", null, "USSASlalom cannot be NULL."},
      {"RaceData", "USSASuperG", null, "USSASuperG cannot be NULL."},
      {"RaceData", "USSASuperCombi", null, "USSASuperCombi cannot be NULL."},
      {"RaceData", "USSAKinderKombi", null, "USSAKinderKombi cannot be NULL."},
      {"RaceData", "FISDownHill", null, "FISDownHill cannot be NULL."},
      {"RaceData", "FISGiantSlalom", null, "FISGiantSlalom cannot be NULL."},
      {"RaceData", "FISSlalom", null, "FISSlalom cannot be NULL."},
      {"RaceData", "FISSuperG", null, "FISSuperG cannot be NULL."},
      {"RaceData", "FISSuperCombi", null, "FISSuperCombi cannot be NULL."},
      {"RaceData", "FISKinderKombi", null, "FISKinderKombi cannot be NULL."},

      {"RaceInfo", "Scored", null, "Scored must be 0 or 1."},
      {"RaceInfo", "Scored", 2, "Scored must be 0 or 1."},
      {"RaceInfo", "RunOrder", 4, "RunOrder must be between 0 and 3."},
      {"RaceInfo", "RunOrder", null, "RunOrder must be between 0 and 3."},
      {"RaceInfo", "BibboSeed", 0, "BibboSeed must be between 1 and 99."},
      {"RaceInfo", "BibboSeed", 100, "BibboSeed must be between 1 and 99."},
      {"RaceInfo", "Event", 12, "Event must be between 0 and 11."},
      {"RaceInfo", "Event", -1, "Event must be between 0 and 11."},
      {"RaceInfo", "Event", null, "Event must be between 0 and 11."},
      {"RaceInfo", "Event", 11, nullptr},
      {"RaceInfo", "RaceDate", null, "RaceDate cannot be NULL."},
      {"RaceInfo", "RaceGender", 3, "RaceGender must be between 0 and 2."},
      {"RaceInfo", "RaceGender", null, "RaceGender must be between 0 and 2."},
      {"RaceInfo", "StartElev", -1, "StartElev must be between 0 and 9999."},
      {"RaceInfo", "StartElev", 10000, "StartElev must be between 0 and 9999."},
      {"RaceInfo", "StartElev", null, nullptr},
      {"RaceInfo", "FinishElev", 10000, "FinishElev must be between 0 and 9999."},
      {"RaceInfo", "FinishElev", null, nullptr},
      {"RaceInfo", "RaceState", 4, "RaceState must be between 0 and 3."},
      {"RaceInfo", "RaceState", null, "RaceState must be between 0 and 3."},
      {"RaceInfo", "Run2Count", 0, "Run2Count must be between 1 and 9999."},
      {"RaceInfo", "Run2Count", 10000, "Run2Count must be between 1 and 9999."},
      {"RaceInfo", "Run2Count", null, nullptr},
      {"RaceInfo", "TopSeed", 0, "TopSeed must be between 1 and 99."},
      {"RaceInfo", "TopSeed", null, "TopSeed must be between 1 and 99."},
      {"RaceInfo", "MaxSeedPts", 991, "MaxSeedPts must be between 0 and 990."},
      {"RaceInfo", "MaxSeedPts", null, "MaxSeedPts must be between 0 and 990."},
      {"RaceInfo", "FValue", 0, "FValue must be between 1 and 10000."},
      {"RaceInfo", "FValue", 10001, "FValue must be between 1 and 10000."},
      {"RaceInfo", "FValue", 10000, nullptr},
      {"RaceInfo", "ZValue", 99.991, "ZValue must be between -99.99 and 99.99."},
      {"RaceInfo", "ZValue", -100, "ZValue must be between -99.99 and 99.99."},
      {"RaceInfo", "ZValue", null, "ZValue must be between -99.99 and 99.99."},
      {"RaceInfo", "ZValue", -99.99, nullptr},
      {"RaceInfo", "CatAdder", 21, "CatAdder must be between 0 and 20."},
      {"RaceInfo", "CatAdder", null, "CatAdder must be between 0 and 20."},
      {"RaceInfo", "Run1Gates", 0, "Run1Gates must be between 1 and 99."},
      {"RaceInfo", "Run1Turns", 100, "Run1Turns must be between 1 and 99."},
      {"RaceInfo", "Run2Gates", 0, "Run2Gates must be between 1 and 99."},
      {"RaceInfo", "Run2Turns", 100, "Run2Turns must be between 1 and 99."},
      {"RaceInfo", "Run1Gates", null, nullptr},
      {"RaceInfo", "Run2Turns", null, nullptr},
      {"RaceInfo", "TempStart", -100, "TempStart must be between -99 and 99."},
      {"RaceInfo", "TempFinish", 100, "TempFinish must be between -99 and 99."},
      {"RaceInfo", "TempStart", null, nullptr},
      {"RaceInfo", "CourseLength", 10000, "CourseLength must be between 0 and 9999."},
      {"RaceInfo", "CourseLength", null, nullptr},
      {"RaceInfo", "AutoExport", 2, "AutoExport must be 0 or 1."},
      {"RaceInfo", "AutoExport", null, "AutoExport must be 0 or 1."},

      {"RunData", "RaceID", null, "RaceID cannot be NULL."},
      {"RunData", "RacerID", null, "RacerID cannot be NULL."},
      {"RunData", "RunNumber", 3, "RunNumber must be 1 or 2."},
      {"RunData", "RunNumber", 0, "RunNumber must be 1 or 2."},
      {"RunData", "RunNumber", null, "RunNumber must be 1 or 2."},
      {"RunData", "StartNum", 0, "StartNum must be between 1 and 9999."},
      {"RunData", "StartNum", 10000, "StartNum must be between 1 and 9999."},
      {"RunData", "StartNum", null, nullptr},
      {"RunData", "RacerState", 8, "RacerState must be between 0 and 7."},
      {"RunData", "RacerState", -1, "RacerState must be between 0 and 7."},
      {"RunData", "RacerState", null, "RacerState must be between 0 and 7."},
      {"RunData", "RacerState", 7, nullptr},
      {"RunData", "IsNetSplit", 2, "IsNetSplit must be 0 or 1."},
      {"RunData", "IsNetSplit", null, "IsNetSplit must be 0 or 1."},
      {"RunData", "RunTime", null, nullptr},

      {"TimingData", "RaceID", null, "RaceID cannot be NULL."},
      {"TimingData", "RunNumber", 3, "RunNumber must be 1 or 2."},
      {"TimingData", "RunNumber", null, "RunNumber must be 1 or 2."},
      {"TimingData", "Timer", null, "Timer cannot be NULL."},
      {"TimingData", "TimerEvent", 7, "TimerEvent must be between 0 and 6."},
      {"TimingData", "TimerEvent", null, "TimerEvent must be between 0 and 6."},
      {"TimingData", "TimeOfDay", null, "TimeOfDay cannot be NULL."},
      {"TimingData", "RacerID", null, nullptr},
  };
  // The transaction object lives for a single iteration, so each case's writes are bracketed by a
  // transaction of their own.
  for (const auto& c : cases) {
    // Failures are labelled with the case, for example "RaceData.Bib = 0".
    SCOPED_TRACE(QStringLiteral("%1.%2 = %3").arg(c.table, c.column, c.value.toString()).toStdString());
    const QString table = QString::fromUtf8(c.table);
    const QString expected = c.message ? QString::fromUtf8(c.message) : QString();
    TSqliteTransaction tx(fDb);
    EXPECT_EQ(AbortMessage([&] { Insert(fDb, table, With(BaseRows().at(table), c.column, c.value)); }),
              expected);
    // The same rule holds when an accepted row is changed.
    if (!c.message) continue;
    Insert(fDb, table, BaseRows().at(table));
    // The rowid picks out the base row just inserted, so the UPDATE touches no other row.
    const int64_t rowid = fDb.LastInsertRowId();
    EXPECT_EQ(AbortMessage([&] {
                fDb.Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, c.column), c.value,
                         rowid);
              }),
              expected);
  }
}

// Each row breaks two rules, and the message names the column checked first, whichever With call
// came first. Bib 0 with RacerID NULL reports RacerID. RaceDate NULL with Event 12 reports Event.
// FISDownHill with USSASlalom reports USSASlalom, and IsNetSplit 5 with StartNum 0 reports
// StartNum.
TEST_F(SchemaTest, GuardTriggersReportTheFirstBrokenRuleInColumnOrder) {
  const auto first = [&](const QString& table, const TValues& row) {
    return AbortMessage([&] { Insert(fDb, table, row); });
  };
  const TValues entry = BaseRows().at("RaceData");
  EXPECT_EQ(first("RaceData", With(With(entry, "Bib", 0), "RacerID", QVariant())), "RacerID cannot be NULL.");
  EXPECT_EQ(first("RaceData", With(With(entry, "FISDownHill", QVariant()), "USSASlalom", QVariant())),
            "USSASlalom cannot be NULL.");
  EXPECT_EQ(first("RaceInfo", With(With(BaseRows().at("RaceInfo"), "RaceDate", QVariant()), "Event", 12)),
            "Event must be between 0 and 11.");
  EXPECT_EQ(first("RunData", With(With(BaseRows().at("RunData"), "IsNetSplit", 5), "StartNum", 0)),
            "StartNum must be between 1 and 9999.");
}

TEST_F(SchemaTest, NewRowsStartFromWorkableDefaults) {
  // A race row written with the few columns a new race gets passes every guard.
  fDb.Exec(
      u"INSERT INTO RaceInfo (RaceID, RaceName, RaceLevel, Scored, RaceDate, CourseName, Homologation, "
      u"StartElev, FinishElev) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      3, "Cup", "FIS", true, QDate(2024, 3, 1), QVariant(), QVariant(), QVariant(), QVariant());
  // An entry without points holds 999.99 in every points column.
  Insert(fDb, "RaceData", BaseRows().at("RaceData"));
  // DISTINCT collapses the row to a single tuple only if all the points columns share the same
  // default. SnowSeed and Deleted default to 0, which their 0-or-1 guards accept.
  EXPECT_EQ(RowsOf(fDb,
                   "SELECT DISTINCT USSADownHill, USSAKinderKombi, FISSlalom, FISKinderKombi, SnowSeed, "
                   "Deleted FROM RaceData"),
            (TRows{{999.99, 999.99, 999.99, 999.99, 0LL, 0LL}}));
  Insert(fDb, "RunData", BaseRows().at("RunData"));
  // The guards keep RacerState in 0 to 7 and IsNetSplit in 0 or 1, so the sum is 0 only when both
  // default to 0. For example, IsNetSplit 1 would give at least 10.
  EXPECT_EQ(fDb.QueryInt(u"SELECT RacerState + 10 * IsNetSplit FROM RunData"), 0);
  // The keys that later lookups read from sqlite_sequence are AUTOINCREMENT.
  EXPECT_EQ(RowsOf(fDb,
                   "SELECT name, seq FROM sqlite_sequence WHERE name IN ('Racers', 'RaceData', 'RunData') "
                   "ORDER BY name"),
            (TRows{{"RaceData", 1LL}, {"Racers", 1LL}, {"RunData", 1LL}}));
}

TEST_F(SchemaTest, RacersAndTimerLogKeepTheirColumnRules) {
  // fails is true for any constraint abort, whatever its message.
  const auto fails = [&](const std::function<void()>& f) { return !AbortMessage(f).isEmpty(); };
  // The three inserts are refused for Gender 2, YOB 1899 and Disabled 2.
  EXPECT_TRUE(fails([&] { fDb.Exec(u"INSERT INTO Racers (Name, Gender) VALUES (?, ?)", "A", 2); }));
  EXPECT_TRUE(
      fails([&] { fDb.Exec(u"INSERT INTO Racers (Name, Gender, YOB) VALUES (?, ?, ?)", "A", 0, 1899); }));
  EXPECT_TRUE(
      fails([&] { fDb.Exec(u"INSERT INTO Racers (Name, Gender, Disabled) VALUES (?, ?, ?)", "A", 0, 2); }));
  // Unknown numbers are NULL, and any number of racers may have none.
  fDb.Exec(u"INSERT INTO Racers (Name, Gender, FISNum) VALUES (?, ?, NULL), (?, ?, NULL)", "B", 1, "C", 1);
  fDb.Exec(u"INSERT INTO Racers (Name, Gender, FISNum) VALUES (?, ?, ?)", "D", 1, "123456");
  // A second non-NULL FISNum "123456" is refused, while the two NULLs above were both accepted.
  EXPECT_TRUE(fails(
      [&] { fDb.Exec(u"INSERT INTO Racers (Name, Gender, FISNum) VALUES (?, ?, ?)", "E", 1, "123456"); }));
  // The timer log refers to an existing race and event.
  Insert(fDb, "TimingData", BaseRows().at("TimingData"));
  // There is no RaceInfo row 9, so the reference is refused. Race 1 cannot be deleted while the
  // timer log refers to it.
  EXPECT_TRUE(fails([&] { Insert(fDb, "TimingData", With(BaseRows().at("TimingData"), "RaceID", 9)); }));
  EXPECT_TRUE(fails([&] { fDb.Exec(u"DELETE FROM RaceInfo WHERE RaceID = ?", 1); }));
  // Deleting a racer leaves the impulse, no longer assigned.
  fDb.Exec(u"UPDATE TimingData SET RacerID = ?", 1);
  fDb.Exec(u"DELETE FROM Racers WHERE RacerID = ?", 1);
  // The impulse row survives with its RacerID set to NULL: one row, zero non-NULL RacerIDs.
  EXPECT_EQ(RowsOf(fDb, "SELECT count(*), count(RacerID) FROM TimingData"), (TRows{{1LL, 0LL}}));
}

TEST_F(SchemaTest, RacerViewHasOneRowPerEntryWithBothRuns) {
  const QStringList expected =
      QStringLiteral(
          "RaceID RacerID USSANum FISNum YOB AgeClass Gender Nation Team Name LastName "
          "FirstName Disabled Note Bib AmtPaid SnowSeed Deleted USSADownHill "
          "USSAGiantSlalom USSASlalom USSASuperG USSASuperCombi USSAKinderKombi FISDownHill "
          "FISGiantSlalom FISSlalom FISSuperG FISSuperCombi FISKinderKombi "
          "StartNum1 StartTime1 FinishTime1 RunTime1 RacerState1 DSQGate1 DSQRule1 "
          "IsNetSplit1 SplitTime1R1 SplitTime2R1 SplitTime3R1 SplitTime4R1 SplitTime5R1 "
          "StartNum2 StartTime2 FinishTime2 RunTime2 RacerState2 DSQGate2 DSQRule2 "
          "IsNetSplit2 SplitTime1R2 SplitTime2R2 SplitTime3R2 SplitTime4R2 SplitTime5R2")
          .split(QLatin1Char(' '));
  // The view must list exactly these columns in this order. Each run contributes its own suffixed
  // set, for example StartNum1 and StartNum2.
  const std::vector<QString> columns = ColumnsOf(fDb, "RacerView");
  EXPECT_EQ(QStringList(columns.begin(), columns.end()), expected);

  // Racer 2's padded name, split at the comma and trimmed, gives LastName "O'NEIL" and FirstName
  // "Mary Ann". Racer 3 has no comma, so "MADONNA" becomes the last name with an empty first name.
  // Racer 4's NULL name leaves both parts NULL.
  fDb.Exec(u"INSERT INTO Racers (RacerID, Name, Gender) VALUES (?, ?, ?), (?, ?, ?), (?, NULL, ?)", 2,
           "  O'NEIL ,  Mary Ann ", 0, 3, "MADONNA", 0, 4, 1);
  for (int id : {3, 1, 2, 4}) {  // entered in this order, which the list keeps
    // The bib is 10 minus the id, which gives racers 3, 1, 2 and 4 the bibs 7, 9, 8 and 6. Only
    // racer 4 is marked deleted.
    Insert(fDb, "RaceData", {{"RaceID", 1}, {"RacerID", id}, {"Bib", 10 - id}, {"Deleted", id == 4}});
  }
  // Racer 1 alone has runs. Run 1's SplitTime5 shows up as SplitTime5R1, and run 2's values land
  // in the columns ending in 2.
  Insert(fDb, "RunData",
         {{"RaceID", 1},
          {"RacerID", 1},
          {"RunNumber", 1},
          {"StartNum", 5},
          {"RacerState", 4},
          {"StartTime", 0.4},
          {"SplitTime5", 0.41}});
  Insert(fDb, "RunData",
         {{"RaceID", 1},
          {"RacerID", 1},
          {"RunNumber", 2},
          {"StartNum", 6},
          {"RacerState", 3},
          {"DSQGate", "17"},
          {"DSQRule", "614.2"}});
  // The query has no ORDER BY, so the expected order depends on the view keeping entry order.
  const TRows rows = RowsOf(fDb,
                            "SELECT RacerID, LastName, FirstName, Deleted, StartNum1, StartTime1, "
                            "SplitTime5R1, RacerState2, DSQGate2, DSQRule2, StartNum2 FROM RacerView "
                            "WHERE RaceID = 1");
  const QVariant n;
  // Racers without runs get NULL in every run column. Deleted racer 4 still appears, with Deleted
  // set to 1.
  EXPECT_EQ(rows, (TRows{{3LL, "MADONNA", "", 0LL, n, n, n, n, n, n, n},
                         {1LL, "SMITH", "Anna", 0LL, 5LL, 0.4, 0.41, 3LL, "17", "614.2", 6LL},
                         {2LL, "O'NEIL", "Mary Ann", 0LL, n, n, n, n, n, n, n},
                         {4LL, n, n, 1LL, n, n, n, n, n, n, n}}));
  // The grid leaves deleted entries out.
  EXPECT_EQ(RowsOf(fDb, "SELECT RacerID FROM RacerGrid WHERE RaceID = 1 ORDER BY RacerID"),
            (TRows{{1LL}, {2LL}, {3LL}}));
}

// The blank template is opened read-only and compared with a schema built just now. Its fixed
// lookup rows and empty data tables are then checked.
TEST_F(SchemaTest, TemplateHoldsTheSchemaAndTheFixedRows) {
  TSqliteConnection blank(BlankTemplate(), TSqliteOpenMode::ReadOnly);
  TSqliteConnection fresh(fDir.filePath("fresh.db3"), TSqliteOpenMode::ReadWriteCreate);
  CreateSchema(fresh);
  EXPECT_EQ(SchemaOf(blank), SchemaOf(fresh));  // a template older than the schema fails here
  // StateID is RacerState plus 1 for all eight states. These states span the 0 to 7 that the
  // RunData guard allows.
  EXPECT_EQ(RowsOf(blank, "SELECT StateID, RacerState, Value FROM RacerStateMap ORDER BY StateID"),
            (TRows{{1LL, 0LL, "DNS"},
                   {2LL, 1LL, "OnCourse"},
                   {3LL, 2LL, "DNF"},
                   {4LL, 3LL, "DSQ"},
                   {5LL, 4LL, "Timed"},
                   {6LL, 5LL, "EET"},
                   {7LL, 6LL, "DNQ"},
                   {8LL, 7LL, "NPS"}}));
  // The timer events 0 to 6 match the range of the TimingData guard.
  EXPECT_EQ(RowsOf(blank, "SELECT TimerEvent, Value FROM TimingEventMap ORDER BY TimingEventID"),
            (TRows{{0LL, "Start"},
                   {1LL, "Finish"},
                   {2LL, "Split 1"},
                   {3LL, "Split 2"},
                   {4LL, "Split 3"},
                   {5LL, "Split 4"},
                   {6LL, "Split 5"}}));
  const QVariant n;
  // RacePodex holds one row at rowid 1, with all seven columns NULL.
  EXPECT_EQ(RowsOf(blank, "SELECT rowid, * FROM RacePodex"), (TRows{{1LL, n, n, n, n, n, n, n}}));
  EXPECT_EQ(RowsOf(blank, "SELECT MemVar, MemVal FROM MemVars ORDER BY MemVar"),
            (TRows{{"ProgramName", "Gatelog"}, {"Version", "3.20"}}));
  // The template carries no race data.
  for (const char* t : {"RaceInfo", "Racers", "RaceData", "RunData", "Forerunners", "TimingData"}) {
    EXPECT_EQ(blank.QueryInt(QStringLiteral("SELECT count(*) FROM %1").arg(t)), 0) << t;
  }
  // In delete journal mode the template is a single file, with no write-ahead log beside it.
  EXPECT_EQ(blank.QueryText(u"PRAGMA journal_mode"), QStringLiteral("delete"));
  EXPECT_EQ(blank.QueryText(u"PRAGMA integrity_check"), QStringLiteral("ok"));
}

}  // namespace
