/*
 * Defines the SQLite layout of an event file and the steps that build it. Table, index and view
 * statements sit in constant arrays that are looked up by name. Per-table check lists are turned
 * into BEFORE INSERT and BEFORE UPDATE triggers that abort a bad row with a message. CreateSchema
 * runs all of it in one transaction on a new file: tables, indexes, guard triggers and views, then
 * the fixed lookup rows and the MemVars entries. Other code can use the separate entry points to
 * rebuild triggers or indexes on an existing file, and EnsureOpenIndexes adds the time-of-day
 * index when a file is opened.
 */
#include "eventdata/Schema.h"

#include <array>

#include "common/Assert.h"
#include "eventdata/Enums.h"
#include "eventdata/Sqlite.h"

namespace {

// Pairs an object name with the statement that creates it; lookups compare against name, so it
// must match the name inside sql exactly, case included.
struct TNamedSql {
  const char* name;
  const char* sql;
};

// No table constraints: ALTER TABLE ADD COLUMN (used by the upgrade) appends to the end of
// the column list, so an upgraded file ends up with the same columns in the same order.
constexpr TNamedSql kTables[] = {
    {"MemVars", R"sql(CREATE TABLE MemVars (
  MemVar VARCHAR(30) NOT NULL,
  MemVal VARCHAR(255)
))sql"},
    {"RaceInfo", R"sql(CREATE TABLE RaceInfo (
  RaceID INTEGER NOT NULL PRIMARY KEY,
  GovBody VARCHAR(40),
  GovAbbr VARCHAR(6),
  Country VARCHAR(3),
  State VARCHAR(2),
  Division VARCHAR(30),
  Club VARCHAR(50),
  SkiArea VARCHAR(50),
  Timer VARCHAR(18),
  RaceName VARCHAR(40),
  RaceLevel VARCHAR(16) DEFAULT 'USSA',
  Scored BOOLEAN DEFAULT 0,
  RunOrder INTEGER DEFAULT 0,
  BibboSeed INTEGER DEFAULT 30,
  Event INTEGER DEFAULT 1 CHECK (Event >= 0 AND Event <= 11),
  RaceDate DATE,
  RaceFee REAL,
  RaceGender INTEGER DEFAULT 2,
  USSACode VARCHAR(6),
  USSAApplied REAL,
  FISCode VARCHAR(4),
  FISApplied REAL,
  CourseName VARCHAR(40),
  Homologation VARCHAR(14),
  StartElev INTEGER,
  FinishElev INTEGER,
  RaceState INTEGER DEFAULT 0,
  Run2Count INTEGER,
  TopSeed INTEGER DEFAULT 15,
  FISList VARCHAR(7),
  USSAList VARCHAR(7),
  MaxSeedPts INTEGER DEFAULT 530,
  FValue INTEGER DEFAULT 1010,
  ZValue REAL DEFAULT 0,
  CatAdder INTEGER DEFAULT 0,
  SSLink VARCHAR(255),
  TDName VARCHAR(31),
  TDUSSANum VARCHAR(8),
  TDFISNum VARCHAR(4),
  AstTDName VARCHAR(31),
  AstTDUSSANum VARCHAR(8),
  AstTDFISNum VARCHAR(4),
  CORName VARCHAR(31),
  CORUSSANum VARCHAR(8),
  RefName VARCHAR(31),
  RefUSSANum VARCHAR(8),
  AstRefName VARCHAR(31),
  AstRefUSSANum VARCHAR(8),
  COCName VARCHAR(31),
  COCUSSANum VARCHAR(8),
  StrRefName VARCHAR(31),
  StrRefUSSANum VARCHAR(8),
  FinRefName VARCHAR(31),
  FinRefUSSANum VARCHAR(8),
  Crs1Name VARCHAR(31),
  Crs1USSANum VARCHAR(8),
  Crs2Name VARCHAR(31),
  Crs2USSANum VARCHAR(8),
  RAdName VARCHAR(31),
  RAdUSSANum VARCHAR(8),
  CTCName VARCHAR(31),
  CTCUSSANum VARCHAR(8),
  DMgName VARCHAR(31),
  DMgUSSANum VARCHAR(8),
  PMgName VARCHAR(31),
  PMgUSSANum VARCHAR(8),
  PMgPhone VARCHAR(14),
  Run1StartTime REAL,
  Run1Gates INTEGER,
  Run1Turns INTEGER,
  Run2StartTime REAL,
  Run2Gates INTEGER,
  Run2Turns INTEGER,
  Weather VARCHAR(20),
  Snow VARCHAR(20),
  TempStart INTEGER,
  TempFinish INTEGER,
  CourseLength INTEGER,
  AutoExport BOOLEAN DEFAULT 0,
  RacePodexID INTEGER
))sql"},
    {"Racers", R"sql(CREATE TABLE Racers (
  RacerID INTEGER PRIMARY KEY AUTOINCREMENT,
  Name CHAR(31),
  Team CHAR(5),
  AgeClass CHAR(3),
  Gender INTEGER NOT NULL CHECK (Gender >= 0 AND Gender <= 1),
  FISNum CHAR(7) UNIQUE,
  USSANum CHAR(8) UNIQUE,
  YOB INTEGER CHECK (YOB >= 1900),
  Nation CHAR(5),
  Disabled BOOLEAN NOT NULL CHECK (Disabled = 0 OR Disabled = 1) DEFAULT 0,
  Note CHAR(50),
  RacerRPID INTEGER
))sql"},
    // A racer without points holds 999.99, so a new entry starts there.
    {"RaceData", R"sql(CREATE TABLE RaceData (
  RacerPtsID INTEGER PRIMARY KEY AUTOINCREMENT,
  RaceID INTEGER,
  RacerID INTEGER,
  Bib INTEGER,
  AmtPaid REAL,
  SnowSeed BOOLEAN DEFAULT 0,
  Deleted BOOLEAN DEFAULT 0,
  USSADownHill REAL DEFAULT 999.99,
  USSAGiantSlalom REAL DEFAULT 999.99,
  USSASlalom REAL DEFAULT 999.99,
  USSASuperG REAL DEFAULT 999.99,
  USSASuperCombi REAL DEFAULT 999.99,
  USSAKinderKombi REAL DEFAULT 999.99,
  FISDownHill REAL DEFAULT 999.99,
  FISGiantSlalom REAL DEFAULT 999.99,
  FISSlalom REAL DEFAULT 999.99,
  FISSuperG REAL DEFAULT 999.99,
  FISSuperCombi REAL DEFAULT 999.99,
  FISKinderKombi REAL DEFAULT 999.99
))sql"},
    {"RunData", R"sql(CREATE TABLE RunData (
  RunDataID INTEGER PRIMARY KEY AUTOINCREMENT,
  RaceID INTEGER,
  RacerID INTEGER,
  RunNumber INTEGER,
  StartNum INTEGER,
  DSQGate VARCHAR(3),
  DSQRule VARCHAR(14),
  RacerState INTEGER DEFAULT 0 CHECK (RacerState >= 0 AND RacerState <= 7),
  StartTime REAL,
  FinishTime REAL,
  RunTime REAL,
  IsNetSplit BOOLEAN DEFAULT 0,
  SplitTime1 REAL,
  SplitTime2 REAL,
  SplitTime3 REAL,
  SplitTime4 REAL,
  SplitTime5 REAL
))sql"},
    {"Forerunners", R"sql(CREATE TABLE Forerunners (
  ForerunnerID INTEGER PRIMARY KEY AUTOINCREMENT,
  RaceID INTEGER,
  RunNumber INTEGER,
  ForerunnerNum INTEGER,
  ForerunnerBib VARCHAR(5),
  Name VARCHAR(31),
  Nation VARCHAR(5),
  RacerState INTEGER DEFAULT 0,
  StartTime REAL,
  FinishTime REAL,
  RunTime REAL,
  IsNetSplit BOOLEAN DEFAULT 0,
  SplitTime1 REAL,
  SplitTime2 REAL,
  SplitTime3 REAL,
  SplitTime4 REAL,
  SplitTime5 REAL
))sql"},
    {"RacerStateMap", R"sql(CREATE TABLE RacerStateMap (
  StateID INTEGER PRIMARY KEY,
  RacerState INTEGER CHECK (RacerState >= 0 AND RacerState <= 7),
  Value VARCHAR(10)
))sql"},
    {"RacePodex",
     R"sql(CREATE TABLE RacePodex (RaceName CHAR(50), State CHAR(2), Division CHAR(50), SkiArea CHAR(50), Password CHAR(20), EventID INTEGER, Country CHAR(3)))sql"},
    {"TimingEventMap", R"sql(CREATE TABLE TimingEventMap (
  TimingEventID INTEGER PRIMARY KEY AUTOINCREMENT,
  TimerEvent INTEGER NOT NULL UNIQUE CHECK(TimerEvent >= 0 AND TimerEvent <= 6),
  Value CHAR(9) NOT NULL UNIQUE
))sql"},
    {"TimingData", R"sql(CREATE TABLE TimingData (
  TimingID INTEGER PRIMARY KEY AUTOINCREMENT,
  RaceID INTEGER NOT NULL CONSTRAINT FK_TimingData_RaceInfo REFERENCES RaceInfo(RaceID) ON DELETE SET NULL ON UPDATE CASCADE,
  RacerID INTEGER CONSTRAINT FK_TimingData_Racers REFERENCES Racers(RacerID) ON DELETE SET NULL ON UPDATE CASCADE,
  RunNumber INTEGER NOT NULL,
  Timer CHAR(1) NOT NULL,
  TimerEvent INTEGER NOT NULL CHECK (TimerEvent >= 0 AND TimerEvent <= 6) CONSTRAINT FK_TimingData_TimingEventMap REFERENCES TimingEventMap(TimerEvent) ON DELETE SET NULL ON UPDATE CASCADE,
  TimeOfDay RACETIMR NOT NULL
))sql"},
};

// Kept as its own constant because EnsureOpenIndexes also runs it on files opened later, not only
// through kIndexes at creation.
constexpr const char* kTimingDataTimeIndex =
    "CREATE INDEX IF NOT EXISTS TimingData_RaceID_RunNumber_Timer_TimerEvent_TimeOfDay ON TimingData "
    "(RaceID, RunNumber, Timer, TimerEvent, TimeOfDay)";

// Every statement uses IF NOT EXISTS, so CreateIndexes can run again on a file that already has
// some or all of these indexes.
constexpr const char* kIndexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS MemVars_MemVar_UQ ON MemVars (MemVar)",
    // Not unique: a deleted entry keeps its bib while a live racer takes it.
    "CREATE INDEX IF NOT EXISTS RaceData_RaceID_Bib ON RaceData (RaceID, Bib)",
    "CREATE INDEX IF NOT EXISTS RaceData_RaceID_RacerID ON RaceData (RaceID, RacerID)",
    // Orphan racers are found by RacerID alone.
    "CREATE INDEX IF NOT EXISTS RaceData_RacerID ON RaceData (RacerID)",
    "CREATE INDEX IF NOT EXISTS RunData_RaceID_RacerID_RunNumber ON RunData (RaceID, RacerID, RunNumber)",
    "CREATE INDEX IF NOT EXISTS Racers_Name ON Racers (Name)",
    "CREATE INDEX IF NOT EXISTS Forerunners_RaceID_RunNumber ON Forerunners (RaceID, RunNumber, "
    "ForerunnerNum)",
    "CREATE INDEX IF NOT EXISTS TimingData_RaceID_RunNumber_Timer_TimerEvent ON TimingData (RaceID, "
    "RunNumber, Timer, TimerEvent)",
    // Finds one impulse by its time of day without reading every impulse of its event.
    kTimingDataTimeIndex,
    // Also serves the foreign key when racers are deleted.
    "CREATE INDEX IF NOT EXISTS TimingData_RacerID ON TimingData (RacerID)",
};

// In RacerView a Name of 'Last, First' gives LastName 'Last' and FirstName 'First'; a Name without
// a comma gives the trimmed whole as LastName and '' as FirstName; a NULL Name gives NULL for
// both. The run 1 and run 2 columns are NULL when that run has no RunData row. RacerGrid's inner
// join drops deleted entries and RaceData rows whose racer is missing.
constexpr TNamedSql kViews[] = {
    {"RacerView", R"sql(CREATE VIEW RacerView AS
SELECT D.RaceID AS RaceID, D.RacerID AS RacerID, R.USSANum AS USSANum, R.FISNum AS FISNum,
  R.YOB AS YOB, R.AgeClass AS AgeClass, R.Gender AS Gender, R.Nation AS Nation, R.Team AS Team,
  R.Name AS Name,
  CASE WHEN instr(R.Name, ',') > 0 THEN trim(substr(R.Name, 1, instr(R.Name, ',') - 1))
    ELSE trim(R.Name) END AS LastName,
  CASE WHEN instr(R.Name, ',') > 0 THEN trim(substr(R.Name, instr(R.Name, ',') + 1))
    WHEN R.Name IS NULL THEN NULL ELSE '' END AS FirstName,
  R.Disabled AS Disabled, R.Note AS Note,
  D.Bib AS Bib, D.AmtPaid AS AmtPaid, D.SnowSeed AS SnowSeed, D.Deleted AS Deleted,
  D.USSADownHill AS USSADownHill, D.USSAGiantSlalom AS USSAGiantSlalom, D.USSASlalom AS USSASlalom,
  D.USSASuperG AS USSASuperG, D.USSASuperCombi AS USSASuperCombi, D.USSAKinderKombi AS USSAKinderKombi,
  D.FISDownHill AS FISDownHill, D.FISGiantSlalom AS FISGiantSlalom, D.FISSlalom AS FISSlalom,
  D.FISSuperG AS FISSuperG, D.FISSuperCombi AS FISSuperCombi, D.FISKinderKombi AS FISKinderKombi,
  R1.StartNum AS StartNum1, R1.StartTime AS StartTime1, R1.FinishTime AS FinishTime1,
  R1.RunTime AS RunTime1, R1.RacerState AS RacerState1, R1.DSQGate AS DSQGate1, R1.DSQRule AS DSQRule1,
  R1.IsNetSplit AS IsNetSplit1, R1.SplitTime1 AS SplitTime1R1, R1.SplitTime2 AS SplitTime2R1,
  R1.SplitTime3 AS SplitTime3R1, R1.SplitTime4 AS SplitTime4R1, R1.SplitTime5 AS SplitTime5R1,
  R2.StartNum AS StartNum2, R2.StartTime AS StartTime2, R2.FinishTime AS FinishTime2,
  R2.RunTime AS RunTime2, R2.RacerState AS RacerState2, R2.DSQGate AS DSQGate2, R2.DSQRule AS DSQRule2,
  R2.IsNetSplit AS IsNetSplit2, R2.SplitTime1 AS SplitTime1R2, R2.SplitTime2 AS SplitTime2R2,
  R2.SplitTime3 AS SplitTime3R2, R2.SplitTime4 AS SplitTime4R2, R2.SplitTime5 AS SplitTime5R2
FROM RaceData D
LEFT JOIN Racers R ON R.RacerID = D.RacerID
LEFT JOIN RunData R1 ON R1.RaceID = D.RaceID AND R1.RacerID = D.RacerID AND R1.RunNumber = 1
LEFT JOIN RunData R2 ON R2.RaceID = D.RaceID AND R2.RacerID = D.RacerID AND R2.RunNumber = 2
ORDER BY D.RaceID, D.RacerPtsID)sql"},
    // The join condition ends its line: the upgrade to 3.00 rewrites it up to the line end.
    {"RacerGrid", R"sql(CREATE VIEW RacerGrid AS
SELECT T2.RaceID AS RaceID, T1.RacerID AS RacerID, T2.Bib AS Bib, T1.Name AS Name, T1.Team AS Team,
  T1.AgeClass AS AgeClass, T1.Gender AS Gender, T1.YOB AS YOB, T1.Nation AS Nation,
  T1.FISNum AS FISNum, T1.USSANum AS USSANum, T2.SnowSeed AS SnowSeed
FROM Racers T1
INNER JOIN RaceData T2 ON T1.RacerID = T2.RacerID AND T2.Deleted = 0)sql"},
};

// One WHEN branch of a guard trigger: abortWhen is SQL over the NEW row, and message becomes the
// RAISE text. The message is placed inside single quotes unescaped, so it must not contain a
// quote.
struct TGuardCheck {
  const char* abortWhen;
  const char* message;
};

// Relies on literal concatenation: GL_POINTS_NOT_NULL("FISSlalom") becomes {"NEW.FISSlalom IS
// NULL", "FISSlalom cannot be NULL."}. It is undefined right after the table so it stays local to
// it.
#define GL_POINTS_NOT_NULL(col) \
  { "NEW." col " IS NULL", col " cannot be NULL." }

// Tested in this order; the first match aborts the statement with its message. A
// comparison with NULL is not true, so a NULL in a column without "IS NULL" passes.
constexpr TGuardCheck kRaceDataChecks[] = {
    {"NEW.RaceID IS NULL", "RaceID cannot be NULL."},
    {"NEW.RacerID IS NULL", "RacerID cannot be NULL."},
    {"NEW.Bib < 1 OR NEW.Bib > 99999", "Bib must be between 1 and 99999."},
    {"NEW.AmtPaid < 0.00 OR NEW.AmtPaid > 9999.99", "AmtPaid must be between 0.00 and 9999.99."},
    {"NEW.SnowSeed IS NULL OR NEW.SnowSeed < 0 OR NEW.SnowSeed > 1", "SnowSeed must be 0 or 1."},
    {"NEW.Deleted IS NULL OR NEW.Deleted < 0 OR NEW.Deleted > 1", "Deleted must be 0 or 1."},
    GL_POINTS_NOT_NULL("USSADownHill"),
    GL_POINTS_NOT_NULL("USSAGiantSlalom"),
    GL_POINTS_NOT_NULL("USSASlalom"),
    GL_POINTS_NOT_NULL("USSASuperG"),
    GL_POINTS_NOT_NULL("USSASuperCombi"),
    GL_POINTS_NOT_NULL("USSAKinderKombi"),
    GL_POINTS_NOT_NULL("FISDownHill"),
    GL_POINTS_NOT_NULL("FISGiantSlalom"),
    GL_POINTS_NOT_NULL("FISSlalom"),
    GL_POINTS_NOT_NULL("FISSuperG"),
    GL_POINTS_NOT_NULL("FISSuperCombi"),
    GL_POINTS_NOT_NULL("FISKinderKombi"),
};

#undef GL_POINTS_NOT_NULL

// Each column default declared in RaceInfo (BibboSeed 30, TopSeed 15, MaxSeedPts 530, FValue 1010,
// Event 1) lies inside its range here, so a row that relies on defaults passes. RaceDate has no
// default, so an insert must supply it.
constexpr TGuardCheck kRaceInfoChecks[] = {
    {"NEW.Scored IS NULL OR NEW.Scored < 0 OR NEW.Scored > 1", "Scored must be 0 or 1."},
    {"NEW.RunOrder IS NULL OR NEW.RunOrder < 0 OR NEW.RunOrder > 3", "RunOrder must be between 0 and 3."},
    {"NEW.BibboSeed IS NULL OR NEW.BibboSeed < 1 OR NEW.BibboSeed > 99",
     "BibboSeed must be between 1 and 99."},
    {"NEW.Event IS NULL OR NEW.Event < 0 OR NEW.Event > 11", "Event must be between 0 and 11."},
    {"NEW.RaceDate IS NULL", "RaceDate cannot be NULL."},
    {"NEW.RaceGender IS NULL OR NEW.RaceGender < 0 OR NEW.RaceGender > 2",
     "RaceGender must be between 0 and 2."},
    {"NEW.StartElev < 0 OR NEW.StartElev > 9999", "StartElev must be between 0 and 9999."},
    {"NEW.FinishElev < 0 OR NEW.FinishElev > 9999", "FinishElev must be between 0 and 9999."},
    {"NEW.RaceState IS NULL OR NEW.RaceState < 0 OR NEW.RaceState > 3", "RaceState must be between 0 and 3."},
    {"NEW.Run2Count < 1 OR NEW.Run2Count > 9999", "Run2Count must be between 1 and 9999."},
    {"NEW.TopSeed IS NULL OR NEW.TopSeed < 1 OR NEW.TopSeed > 99", "TopSeed must be between 1 and 99."},
    {"NEW.MaxSeedPts IS NULL OR NEW.MaxSeedPts < 0 OR NEW.MaxSeedPts > 990",
     "MaxSeedPts must be between 0 and 990."},
    {"NEW.FValue IS NULL OR NEW.FValue < 1 OR NEW.FValue > 10000", "FValue must be between 1 and 10000."},
    {"NEW.ZValue IS NULL OR NEW.ZValue < -99.99 OR NEW.ZValue > 99.99",
     "ZValue must be between -99.99 and 99.99."},
    {"NEW.CatAdder IS NULL OR NEW.CatAdder < 0 OR NEW.CatAdder > 20", "CatAdder must be between 0 and 20."},
    {"NEW.Run1Gates < 1 OR NEW.Run1Gates > 99", "Run1Gates must be between 1 and 99."},
    {"NEW.Run1Turns < 1 OR NEW.Run1Turns > 99", "Run1Turns must be between 1 and 99."},
    {"NEW.Run2Gates < 1 OR NEW.Run2Gates > 99", "Run2Gates must be between 1 and 99."},
    {"NEW.Run2Turns < 1 OR NEW.Run2Turns > 99", "Run2Turns must be between 1 and 99."},
    {"NEW.TempStart < -99 OR NEW.TempStart > 99", "TempStart must be between -99 and 99."},
    {"NEW.TempFinish < -99 OR NEW.TempFinish > 99", "TempFinish must be between -99 and 99."},
    {"NEW.CourseLength < 0 OR NEW.CourseLength > 9999", "CourseLength must be between 0 and 9999."},
    {"NEW.AutoExport IS NULL OR NEW.AutoExport < 0 OR NEW.AutoExport > 1", "AutoExport must be 0 or 1."},
};

// StartNum is range-checked but may be NULL; RunNumber is limited to the two runs that RacerView
// joins.
constexpr TGuardCheck kRunDataChecks[] = {
    {"NEW.RaceID IS NULL", "RaceID cannot be NULL."},
    {"NEW.RacerID IS NULL", "RacerID cannot be NULL."},
    {"NEW.RunNumber IS NULL OR NEW.RunNumber < 1 OR NEW.RunNumber > 2", "RunNumber must be 1 or 2."},
    {"NEW.StartNum < 1 OR NEW.StartNum > 9999", "StartNum must be between 1 and 9999."},
    {"NEW.RacerState IS NULL OR NEW.RacerState < 0 OR NEW.RacerState > 7",
     "RacerState must be between 0 and 7."},
    {"NEW.IsNetSplit IS NULL OR NEW.IsNetSplit < 0 OR NEW.IsNetSplit > 1", "IsNetSplit must be 0 or 1."},
};

// RacerID is not checked, so an impulse may be stored without a racer.
constexpr TGuardCheck kTimingDataChecks[] = {
    {"NEW.RaceID IS NULL", "RaceID cannot be NULL."},
    {"NEW.RunNumber IS NULL OR NEW.RunNumber < 1 OR NEW.RunNumber > 2", "RunNumber must be 1 or 2."},
    {"NEW.Timer IS NULL", "Timer cannot be NULL."},
    {"NEW.TimerEvent IS NULL OR NEW.TimerEvent < 0 OR NEW.TimerEvent > 6",
     "TimerEvent must be between 0 and 6."},
    {"NEW.TimeOfDay IS NULL", "TimeOfDay cannot be NULL."},
};

// Builds the trigger body as one CASE with a WHEN line per check, in array order. For
// kTimingDataChecks that is "  SELECT CASE", five WHEN lines, then "  END;". Without an ELSE, the
// CASE yields NULL when no check matches, and the row goes ahead.
template <size_t N>
QString GuardBody(const TGuardCheck (&checks)[N]) {
  QString body = QStringLiteral("  SELECT CASE\n");
  for (const auto& c : checks) {
    body += QStringLiteral("    WHEN %1 THEN RAISE(ABORT, '%2')\n")
                .arg(QString::fromUtf8(c.abortWhen), QString::fromUtf8(c.message));
  }
  body += QStringLiteral("  END;\n");
  return body;
}

// Must list the same four tables as GuardedTables; any other name asserts and returns an empty
// body.
QString GuardBodyOf(const QString& table) {
  if (table == QLatin1String("RaceData")) return GuardBody(kRaceDataChecks);
  if (table == QLatin1String("RaceInfo")) return GuardBody(kRaceInfoChecks);
  if (table == QLatin1String("RunData")) return GuardBody(kRunDataChecks);
  if (table == QLatin1String("TimingData")) return GuardBody(kTimingDataChecks);
  GL_ASSERT(!"table without guard triggers");
  return {};
}

// One seeded RacerStateMap row: the key, the enum value stored as RacerState, and its display
// text.
struct TStateRow {
  int stateID;
  TRacerState state;
  const char* value;
};

// StateID runs 1 to 8 while RacerState holds the enum value, which the CHECK on RacerStateMap
// limits to 0 to 7. HandEntry is stored with the text "EET", not its enumerator name.
constexpr TStateRow kRacerStates[] = {
    {1, TRacerState::DNS, "DNS"}, {2, TRacerState::OnCourse, "OnCourse"}, {3, TRacerState::DNF, "DNF"},
    {4, TRacerState::DSQ, "DSQ"}, {5, TRacerState::Timed, "Timed"},       {6, TRacerState::HandEntry, "EET"},
    {7, TRacerState::DNQ, "DNQ"}, {8, TRacerState::NPS, "NPS"},
};

// Position in this array is the TimerEvent offset from tdeStart; its seven entries match the seven
// values 0 to 6 that the TimerEvent CHECKs allow.
constexpr const char* kTimingEvents[] = {"Start",   "Finish",  "Split 1", "Split 2",
                                         "Split 3", "Split 4", "Split 5"};

}  // namespace

// Built once on first call (a C++ function-local static) and kept in kTables order.
const QStringList& SchemaTables() {
  static const QStringList names = [] {
    QStringList l;
    for (const auto& t : kTables) l << QString::fromUtf8(t.name);
    return l;
  }();
  return names;
}

// Linear, case-sensitive search; an unknown name asserts and yields an empty string.
QString TableSql(const QString& table) {
  for (const auto& t : kTables) {
    if (table == QLatin1String(t.name)) return QString::fromUtf8(t.sql);
  }
  GL_ASSERT(!"unknown table");
  return {};
}

// The tables that have check lists; CreateSchema creates triggers for each of them in this order.
const QStringList& GuardedTables() {
  static const QStringList tables = {"RaceData", "RaceInfo", "RunData", "TimingData"};
  return tables;
}

// For table "RunData" with insert true this gives "CREATE TRIGGER BI_RunData BEFORE INSERT ON
// RunData FOR EACH ROW", then BEGIN, the CASE body and END. With insert false, BU and UPDATE take
// their place. The multi-argument arg fills %1 to %4 in one pass.
QString GuardTriggerSql(const QString& table, bool insert) {
  return QStringLiteral("CREATE TRIGGER %1_%2 BEFORE %3 ON %2 FOR EACH ROW\nBEGIN\n%4END")
      .arg(insert ? QStringLiteral("BI") : QStringLiteral("BU"), table,
           insert ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"), GuardBodyOf(table));
}

// Drops both triggers first, so the call can be repeated on an existing file and always leaves the
// current check list in place. The dropped names follow the BI_/BU_ pattern that GuardTriggerSql
// produces.
void CreateGuardTriggers(TSqliteConnection& db, const QString& table) {
  GL_ASSERT(GuardedTables().contains(table));
  db.ExecScript(QStringLiteral("DROP TRIGGER IF EXISTS BI_%1").arg(table));
  db.ExecScript(QStringLiteral("DROP TRIGGER IF EXISTS BU_%1").arg(table));
  db.ExecScript(GuardTriggerSql(table, true));
  db.ExecScript(GuardTriggerSql(table, false));
}

const QStringList& IndexStatements() {
  static const QStringList statements = [] {
    QStringList l;
    for (const char* s : kIndexes) l << QString::fromUtf8(s);
    return l;
  }();
  return statements;
}

// Runs each statement in kIndexes order.
void CreateIndexes(TSqliteConnection& db) {
  for (const QString& s : IndexStatements()) db.ExecScript(s);
}

// Adds only the time-of-day index, to files that may not have it. IF NOT EXISTS makes repeat opens
// a no-op, and files without a TimingData table are left alone.
void EnsureOpenIndexes(TSqliteConnection& db) {
  if (db.IsReadOnly()) return;
  try {
    if (db.HasTable(QStringLiteral("TimingData"))) db.ExecScript(QString::fromUtf8(kTimingDataTimeIndex));
  } catch (const ESqliteError&) {
    // A file that cannot take the index now (locked, read-only on disk) is used without it.
  }
}

// Same lookup rules as TableSql, over kViews.
QString ViewSql(const QString& view) {
  for (const auto& v : kViews) {
    if (view == QLatin1String(v.name)) return QString::fromUtf8(v.sql);
  }
  GL_ASSERT(!"unknown view");
  return {};
}

// The ?1 and ?2 parameters are reused in the NOT EXISTS test. A row is skipped when either its
// StateID or its state value is already present, so a rerun adds only missing rows and keeps any
// existing Value text.
void InsertRacerStateRows(TSqliteConnection& db) {
  TSqliteStatement st = db.Prepare(
      u"INSERT INTO RacerStateMap (StateID, RacerState, Value) SELECT ?1, ?2, ?3 "
      u"WHERE NOT EXISTS (SELECT 1 FROM RacerStateMap WHERE StateID = ?1 OR RacerState = ?2)");
  for (const auto& r : kRacerStates) {
    // Reset after each Execute lets the same prepared statement be bound again for the next row.
    st.BindAll(r.stateID, static_cast<int>(r.state), r.value);
    st.Execute();
    st.Reset();
  }
}

// INSERT OR IGNORE with the UNIQUE TimerEvent and Value columns makes a rerun skip rows that
// already exist.
void InsertTimingEventRows(TSqliteConnection& db) {
  TSqliteStatement st = db.Prepare(u"INSERT OR IGNORE INTO TimingEventMap (TimerEvent, Value) VALUES (?, ?)");
  // TimerEvent values are consecutive from tdeStart in kTimingEvents order: Start gets tdeStart,
  // Finish gets tdeStart + 1, and so on up to the fifth split.
  int event = tdeStart;
  for (const char* value : kTimingEvents) {
    st.BindAll(event++, value);
    st.Execute();
    st.Reset();
  }
}

// Expects a database without these objects: the CREATE TABLE and CREATE VIEW statements have no IF
// NOT EXISTS, and a second Version row would hit the unique MemVars index.
void CreateSchema(TSqliteConnection& db) {
  // Commit is reached only after every step below has run.
  TSqliteTransaction tx(db);
  // Tables come first because the indexes, triggers and views below refer to them.
  for (const auto& t : kTables) db.ExecScript(QString::fromUtf8(t.sql));
  CreateIndexes(db);
  for (const QString& table : GuardedTables()) CreateGuardTriggers(db, table);
  for (const auto& v : kViews) db.ExecScript(QString::fromUtf8(v.sql));
  // The lookup rows go in after the triggers, which is harmless because none of these tables is
  // guarded.
  InsertRacerStateRows(db);
  InsertTimingEventRows(db);
  // RacePodex declares no defaults, so this adds a single row with every column NULL.
  db.Exec(u"INSERT INTO RacePodex DEFAULT VALUES");
  // Goes after CreateIndexes, so the unique index on MemVar already applies to these two rows.
  db.Exec(u"INSERT INTO MemVars (MemVar, MemVal) VALUES (?, ?)", "Version", kCurrentFileVersion);
  db.Exec(u"INSERT INTO MemVars (MemVar, MemVal) VALUES (?, ?)", "ProgramName", kEventFileProgram);
  tx.Commit();
}
