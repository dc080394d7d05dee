/*
 * Writes event files in the older formats by taking the current schema SQL (TableSql,
 * GuardTriggerSql, ViewSql) and editing its text back to each format's columns, limits and
 * triggers. It then fills the file with fixed races, people, entries, runs, forerunners and timer
 * impulses, all in one transaction. The content of person i follows modular patterns in i, and the
 * same patterns are exposed through FixtureRun1State, FixtureRun2State and FixtureDeleted, so
 * tests can predict what an upgrade must keep. Replaced asserts that each edited fragment exists,
 * so a change to the current schema text stops the fixture instead of quietly writing current
 * limits into an old file.
 */
#include "OldFormatFixtures.h"

#include <QFileInfo>

#include <optional>

#include "common/Assert.h"
#include "eventdata/EventFile.h"
#include "eventdata/Schema.h"
#include "eventdata/Sqlite.h"

namespace {

// Replaces every occurrence of from. The assertion prevents a silent no-op when the current schema
// no longer contains from.
QString Replaced(QString sql, const QString& from, const QString& to) {
  GL_ASSERT(sql.contains(from));
  return sql.replace(from, to);
}

// The Racers table before the 2.20 rebuild: no UNIQUE numbers, no checks.
QString OldRacersSql(bool withRacerRPID) {
  // %1 adds the RacerRPID column only when withRacerRPID is set; CreateOldSchema sets it for
  // formats from sfv2s10 up to, but not including, sfv2s20.
  return QStringLiteral(
             "CREATE TABLE Racers (RacerID INTEGER PRIMARY KEY AUTOINCREMENT, Name CHAR(31), Team CHAR(5), "
             "AgeClass CHAR(3), Gender INTEGER, FISNum CHAR(7), USSANum CHAR(8), YOB INTEGER, Nation "
             "CHAR(5), "
             "Disabled BOOLEAN DEFAULT 0, Note CHAR(50)%1)")
      .arg(withRacerRPID ? QStringLiteral(", RacerRPID INTEGER") : QString());
}

// The RaceData guard before 2.20 knew only the keys and the bib.
QString OldRaceDataTrigger(bool insert) {
  // %1 and %2 give the trigger names BI_RaceData / BU_RaceData and their INSERT / UPDATE events.
  return QStringLiteral(
             "CREATE TRIGGER %1_RaceData BEFORE %2 ON RaceData FOR EACH ROW BEGIN SELECT CASE "
             "WHEN NEW.RaceID IS NULL THEN RAISE(ABORT, 'RaceID cannot be NULL.') "
             "WHEN NEW.RacerID IS NULL THEN RAISE(ABORT, 'RacerID cannot be NULL.') "
             "WHEN NEW.Bib < 1 OR NEW.Bib > 99999 THEN RAISE(ABORT, 'Bib must be between 1 and 99999.') END; "
             "END")
      .arg(insert ? "BI" : "BU", insert ? "INSERT" : "UPDATE");
}

// Highest allowed RaceInfo.Event: 9 below sfv2s40, 10 below sfv3s20, 11 otherwise; for example,
// sfv2s80 gives 10.
int MaxEvent(TSkiFileVersion v) {
  return v < sfv2s40 ? 9 : (v < sfv3s20 ? 10 : 11);
}
// Highest allowed RacerState: 6 below sfv2s80, 7 otherwise. States start at 0, so a format has
// MaxState + 1 of them.
int MaxState(TSkiFileVersion v) {
  return v < sfv2s80 ? 6 : 7;
}

// Lowers both the check and its error text, so that for sfv2s30 they read "NEW.Event > 9" and
// "between 0 and 9.".
QString RaceInfoTrigger(TSkiFileVersion v, bool insert) {
  const QString max = QString::number(MaxEvent(v));
  QString sql =
      Replaced(GuardTriggerSql(QStringLiteral("RaceInfo"), insert), "NEW.Event > 11", "NEW.Event > " + max);
  return Replaced(sql, "Event must be between 0 and 11.", "Event must be between 0 and " + max + ".");
}

// The same edit for RunData's RacerState, using MaxState in place of 7.
QString RunDataTrigger(TSkiFileVersion v, bool insert) {
  const QString max = QString::number(MaxState(v));
  QString sql = Replaced(GuardTriggerSql(QStringLiteral("RunData"), insert), "NEW.RacerState > 7",
                         "NEW.RacerState > " + max);
  return Replaced(sql, "RacerState must be between 0 and 7.",
                  "RacerState must be between 0 and " + max + ".");
}

// Creates the tables first, then the guard triggers and views, and last the state-map rows, which
// the tables must already hold.
void CreateOldSchema(TSqliteConnection& db, TSkiFileVersion v) {
  db.ExecScript(TableSql("MemVars"));
  // The unique index on MemVar exists only from sfv2s30.
  if (v >= sfv2s30) db.ExecScript(u"CREATE UNIQUE INDEX MemVars_MemVar_UQ ON MemVars (MemVar)");

  QString raceInfo =
      Replaced(TableSql("RaceInfo"), "Event <= 11", "Event <= " + QString::number(MaxEvent(v)));
  // Below sfv2s10 RaceInfo has no RacePodexID. The match takes the leading comma and newline with
  // the column, so the column list stays valid SQL.
  if (v < sfv2s10) raceInfo = Replaced(raceInfo, ",\n  RacePodexID INTEGER", "");
  db.ExecScript(raceInfo);

  db.ExecScript(v < sfv2s20 ? OldRacersSql(v >= sfv2s10) : TableSql("Racers"));
  db.ExecScript(TableSql("RaceData"));
  const QString stateMax = "RacerState <= " + QString::number(MaxState(v));
  db.ExecScript(Replaced(TableSql("RunData"), "RacerState <= 7", stateMax));
  db.ExecScript(TableSql("Forerunners"));
  db.ExecScript(Replaced(TableSql("RacerStateMap"), "RacerState <= 7", stateMax));
  // RacePodex exists from sfv2s10; before sfv2s30 it has no Country column.
  if (v >= sfv2s30) {
    db.ExecScript(TableSql("RacePodex"));
  } else if (v >= sfv2s10) {
    db.ExecScript(Replaced(TableSql("RacePodex"), ", Country CHAR(3)", ""));
  }
  // The timing tables, and below their triggers and event rows, exist only from sfv2s80.
  if (v >= sfv2s80) {
    db.ExecScript(TableSql("TimingEventMap"));
    db.ExecScript(TableSql("TimingData"));
  }
  // Formats below sfv2s20 carry one more two-column table.
  if (v < sfv2s20) db.ExecScript(u"CREATE TABLE SQLitePass__DbSettings (Name TEXT, Value TEXT)");

  for (bool insert : {true, false}) {
    db.ExecScript(v < sfv2s20 ? OldRaceDataTrigger(insert) : GuardTriggerSql("RaceData", insert));
    db.ExecScript(RaceInfoTrigger(v, insert));
    db.ExecScript(RunDataTrigger(v, insert));
    if (v >= sfv2s80) db.ExecScript(GuardTriggerSql("TimingData", insert));
  }

  db.ExecScript(ViewSql("RacerView"));
  QString grid = ViewSql("RacerGrid");
  // Before sfv3s00 the RacerGrid view has no Deleted filter on T2.
  if (v < sfv3s00) grid = Replaced(grid, " AND T2.Deleted = 0", "");
  db.ExecScript(grid);

  // Indexed by state number, and the loop reads up to states[MaxState(v)], so the array needs at
  // least eight names. StateID is the state plus 1.
  const char* states[] = {"DNS", "OnCourse", "DNF", "DSQ", "Timed", "EET", "DNQ", "NPS"};
  for (int s = 0; s <= MaxState(v); ++s) {
    db.Exec(u"INSERT INTO RacerStateMap (StateID, RacerState, Value) VALUES (?, ?, ?)", s + 1, s, states[s]);
  }
  if (v >= sfv2s80) InsertTimingEventRows(db);
}

// Expresses seconds as a fraction of a day, the form the fixture stores times in; for example,
// 55.5 becomes 55.5 / 86400.
double Seconds(double s) {
  return s / 86400.0;
}

}  // namespace

// Built once on first use; the formats run oldest first.
const std::vector<TSkiFileVersion>& OldFormats() {
  static const std::vector<TSkiFileVersion> formats = {sfv2s00, sfv2s10, sfv2s20, sfv2s30,
                                                       sfv2s31, sfv2s40, sfv2s80, sfv3s00};
  return formats;
}

// Cycles every 6 people: remainder 0 is DNS, 1 is DNF, 2 is DSQ and 3 to 5 are Timed; for example,
// i = 8 gives DSQ.
int FixtureRun1State(int i) {
  switch (i % 6) {
    case 0:
      return static_cast<int>(TRacerState::DNS);
    case 1:
      return static_cast<int>(TRacerState::DNF);
    case 2:
      return static_cast<int>(TRacerState::DSQ);
    default:
      return static_cast<int>(TRacerState::Timed);
  }
}

// Timed only when i % 6 is 3 or 4, else DNS; for example, i = 9 is Timed in both runs, while i = 5
// is Timed in run 1 only.
int FixtureRun2State(int i) {
  return i % 6 == 3 || i % 6 == 4 ? static_cast<int>(TRacerState::Timed) : static_cast<int>(TRacerState::DNS);
}

// With the default 24 people, only i = 12 is deleted.
bool FixtureDeleted(int i) {
  return i % 13 == 12;
}

void WriteOldFormatFile(const QString& path, TSkiFileVersion v, const TFixtureContent& c) {
  GL_ASSERT(!QFileInfo::exists(path));
  GL_ASSERT(v >= sfv2s00 && v <= sfv3s00);
  // A repeated FIS number is only allowed in formats whose Racers table comes from OldRacersSql.
  GL_ASSERT(!c.duplicateFisNumber || v < sfv2s20);
  GL_ASSERT(!c.danglingTimingRow || v >= sfv2s80);
  TSqliteConnection db(path, TSqliteOpenMode::ReadWriteCreate);
  // Foreign keys are turned off only when the dangling row is wanted, so the impulse for the
  // missing race 99 can be inserted.
  db.SetForeignKeys(!c.danglingTimingRow);
  TSqliteTransaction tx(db);
  CreateOldSchema(db, v);

  const bool oldRacers = v < sfv2s20;
  // One prepared statement is reused: each Execute is followed by Reset before the next bind.
  TSqliteStatement memVar = db.Prepare(u"INSERT INTO MemVars (MemVar, MemVal) VALUES (?, ?)");
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, QString>>{
           {"Version", FileVersionText(v)},
           {"ProgramName", QStringLiteral("Gatelog")},
           {"LastRaceID", QString::number(c.races)},
           {"LastUpdate", QStringLiteral("01.02.2019 17:45:10")},
           {"FileName", QFileInfo(path).fileName()}}) {
    memVar.BindAll(name, value);
    memVar.Execute();
    memVar.Reset();
  }
  if (v >= sfv2s10) {
    // One RacePodex row, present from sfv2s10; Country is set only where that column exists.
    db.Exec(
        u"INSERT INTO RacePodex (RaceName, State, Division, SkiArea, Password, EventID) VALUES (?, ?, ?, ?, "
        u"?, ?)",
        "Spring Series", "CO", "RMD", "Loveland", "secret", 77);
    if (v >= sfv2s30) db.Exec(u"UPDATE RacePodex SET Country = ?", "USA");
  }

  // Race 1 is a two-run slalom, and later races use the format's highest allowed event, so the
  // narrowed guard bound is filled exactly.
  for (int r = 1; r <= c.races; ++r) {
    db.Exec(
        u"INSERT INTO RaceInfo (RaceID, RaceName, RaceLevel, Scored, RunOrder, BibboSeed, Event, RaceDate, "
        u"RaceFee, RaceGender, USSACode, USSAApplied, CourseName, StartElev, FinishElev, RaceState, "
        u"Run2Count, "
        u"TopSeed, MaxSeedPts, FValue, ZValue, CatAdder, Run1Gates, Run1Turns, TempStart, AutoExport) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        r, QStringLiteral("Race %1").arg(r), "USSA", true, 0, 30,
        r == 1 ? static_cast<int>(TwoRunSL) : MaxEvent(v), QDate(2019, 1, 10 + r), 25.5, 2,
        QStringLiteral("U%1").arg(1000 + r), 31.27, "Upper Face", 2850, 2600, 3, 30, 15, 530, 1010, -2.5, 0,
        48, 46, -8, false);
    // RacePodexID 500 + r exists only from sfv2s10.
    if (v >= sfv2s10) db.Exec(u"UPDATE RaceInfo SET RacePodexID = ? WHERE RaceID = ?", 500 + r, r);
    // Two timed forerunners per race in run 1: slots 0 and 1, bibs F1 and F2, starts at 9:00:00
    // and 9:01:00, each with a run of 55.5 s.
    for (int f = 0; f < 2; ++f) {
      db.Exec(
          u"INSERT INTO Forerunners (RaceID, RunNumber, ForerunnerNum, ForerunnerBib, Name, Nation, "
          u"RacerState, "
          u"StartTime, FinishTime, RunTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          r, 1, f, QStringLiteral("F%1").arg(f + 1), QStringLiteral("FORE, Runner %1").arg(f + 1), "USA",
          static_cast<int>(TRacerState::Timed), Seconds(9 * 3600 + 60 * f), Seconds(9 * 3600 + 60 * f + 55.5),
          Seconds(55.5));
    }
  }

  TSqliteStatement racer = db.Prepare(
      u"INSERT INTO Racers (RacerID, Name, Team, AgeClass, Gender, FISNum, USSANum, YOB, Nation, Disabled, "
      u"Note) "
      u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < c.racersPerRace; ++i) {
    // Unknown numbers and years: blank text and 1899 in the old table, NULL in the new one.
    const QVariant unknownText = oldRacers ? QVariant(QString()) : QVariant();
    // Every third person has no number; for example, with duplicateFisNumber, i = 2 gets F100001,
    // the number of i = 1.
    const QVariant fis = i % 3 == 0                       ? unknownText
                         : c.duplicateFisNumber && i == 2 ? QVariant(QStringLiteral("F%1").arg(100001))
                                                          : QVariant(QStringLiteral("F%1").arg(100000 + i));
    const QVariant ussa = i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("U%1").arg(5000000 + i));
    // Every fifth person has no known year; the others get 1980 + i % 30.
    const QVariant yob = i % 5 == 0 ? (oldRacers ? QVariant(1899) : QVariant()) : QVariant(1980 + i % 30);
    // RacerID is i + 1. The name is padded to four digits, for example "RACER0007, Person 7"; CAN
    // is used when i % 3 == 0, and a note is added for every tenth person.
    racer.BindAll(i + 1, QStringLiteral("RACER%1, Person %2").arg(i, 4, 10, QLatin1Char('0')).arg(i),
                  QStringLiteral("T%1").arg(i % 7), i % 2 ? "U16" : "U19", i % 2, fis, ussa, yob,
                  i % 3 ? "USA" : "CAN", i % 11 == 0,
                  i % 10 == 0 ? QVariant(QStringLiteral("note %1").arg(i)) : QVariant());
    racer.Execute();
    racer.Reset();
    // RacerRPID 9000 + i is set from sfv2s10 on.
    if (v >= sfv2s10) db.Exec(u"UPDATE Racers SET RacerRPID = ? WHERE RacerID = ?", 9000 + i, i + 1);
  }

  TSqliteStatement entry = db.Prepare(
      u"INSERT INTO RaceData (RaceID, RacerID, Bib, AmtPaid, SnowSeed, Deleted, USSAGiantSlalom, USSASlalom, "
      u"FISSlalom) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  TSqliteStatement run = db.Prepare(
      u"INSERT INTO RunData (RaceID, RacerID, RunNumber, StartNum, DSQGate, DSQRule, RacerState, StartTime, "
      u"FinishTime, RunTime, IsNetSplit, SplitTime1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Prepared only where TimingData exists. Every use below is guarded by v >= sfv2s80, or by
  // danglingTimingRow, which the assertion ties to it.
  std::optional<TSqliteStatement> impulse;
  if (v >= sfv2s80) {
    impulse.emplace(
        db.Prepare(u"INSERT INTO TimingData (RaceID, RacerID, RunNumber, Timer, TimerEvent, TimeOfDay) "
                   u"VALUES (?, ?, ?, ?, ?, ?)"));
  }
  for (int r = 1; r <= c.races; ++r) {
    for (int i = 0; i < c.racersPerRace; ++i) {
      const bool deleted = FixtureDeleted(i);
      // Bib equals i + 1. AmtPaid is NULL when i % 4 == 0, SnowSeed is set when i % 9 == 8, and
      // odd i get 999.99 slalom points.
      entry.BindAll(r, i + 1, i + 1, i % 4 ? QVariant(40.0) : QVariant(), i % 9 == 8, deleted,
                    20.0 + i * 0.25, i % 2 ? QVariant(999.99) : QVariant(35.5 + i), 120.0 + i);
      entry.Execute();
      entry.Reset();
      for (int runNo = 1; runNo <= 2; ++runNo) {
        const int state = runNo == 1 ? FixtureRun1State(i) : FixtureRun2State(i);
        // For r = 1 and i = 2 in run 1, the start is 36000 + 1800 + 80 + 0.123 = 37880.123 s after
        // midnight.
        const double start = Seconds((runNo == 1 ? 10 : 13) * 3600 + r * 1800 + i * 40 + 0.123);
        // The run lasts 60 + i % 17 + 0.37 s; for example, i = 2 gives 62.37 s.
        const double finish = start + Seconds(60 + i % 17 + 0.37);
        const bool started = state != static_cast<int>(TRacerState::DNS);
        const bool timed = state == static_cast<int>(TRacerState::Timed);
        const bool dsq = state == static_cast<int>(TRacerState::DSQ);
        // Deleted entries have no start number. Run 2 reverses the order, so with 24 people i = 0
        // starts 24th. DSQ rows get a gate, a rule and a finish but no run time. Timed rows get a
        // split of 21.5 + i % 3 s.
        run.BindAll(r, i + 1, runNo,
                    deleted ? QVariant() : QVariant(runNo == 1 ? i + 1 : c.racersPerRace - i),
                    dsq ? QVariant("12") : QVariant(), dsq ? QVariant("614.2.2") : QVariant(), state,
                    started ? QVariant(start) : QVariant(), timed || dsq ? QVariant(finish) : QVariant(),
                    timed ? QVariant(finish - start) : QVariant(), i % 2 == 0,
                    timed ? QVariant(Seconds(21.5 + i % 3)) : QVariant());
        run.Execute();
        run.Reset();
        // A file of 2.80 or later logs the impulses itself: those of run 1 here.
        if (v >= sfv2s80 && timed && runNo == 1) {
          // One start impulse (event 0) and one finish impulse (event 1) on timer A.
          for (const auto& [event, time] : {std::pair{0, start}, std::pair{1, finish}}) {
            impulse->BindAll(r, i + 1, runNo, "A", event, time);
            impulse->Execute();
            impulse->Reset();
          }
        }
      }
    }
    if (v >= sfv2s80) {
      // An impulse nobody claimed, on the backup timer.
      impulse->BindAll(r, nullptr, 1, "B", 1, Seconds(11 * 3600 + 5));
      impulse->Execute();
      impulse->Reset();
    }
  }
  // A person whose entries were purged: the keys they had are not handed out again.
  const int purged = c.racersPerRace + 1;
  // The id is one above the highest real RacerID. Racers uses AUTOINCREMENT, so after the delete
  // it is still recorded as used. Rows are removed children first: RunData, then RaceData, then
  // Racers.
  db.Exec(u"INSERT INTO Racers (RacerID, Name, Gender) VALUES (?, ?, ?)", purged, "PURGED, Person", 0);
  db.Exec(u"INSERT INTO RaceData (RaceID, RacerID, Bib) VALUES (?, ?, ?)", 1, purged, purged);
  db.Exec(u"INSERT INTO RunData (RaceID, RacerID, RunNumber) VALUES (?, ?, ?), (?, ?, ?)", 1, purged, 1, 1,
          purged, 2);
  for (const char* table : {"RunData", "RaceData", "Racers"}) {
    db.Exec(QStringLiteral("DELETE FROM %1 WHERE RacerID = ?").arg(table), purged);
  }
  if (c.danglingTimingRow) {
    // Race 99 is never created, so this row refers to no race.
    impulse->BindAll(99, 1, 1, "A", 0, Seconds(12 * 3600));
    impulse->Execute();
  }
  // Nothing is kept until this commit.
  tx.Commit();
}
