#pragma once
// Helpers of the live-results tests: an event file written straight into its tables, the
// server's rows of an event as comparable text, and a database of the shared test server.

#include <QTemporaryDir>

#include <optional>

#include "EventFileTestUtil.h"
#include "PgTestServer.h"
#include "app/liveresults/RemoteDM.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerDB.h"

struct TTestRacer {
  QString name;
  QString ageClass;
  int bib = 1;
  int start1 = 1;  // 0: no start in run 1
  int start2 = 0;  // 0: no start in run 2
  TRacerState state1 = TRacerState::DNS;
  double seconds1 = -1;  // run time; below 0 none
  TRacerState state2 = TRacerState::DNS;
  double seconds2 = -1;
  TGender gender = Men;
  QString team;
  bool deleted = false;

  TTestRacer& Starts(int run1, int run2) {
    start1 = run1;
    start2 = run2;
    return *this;
  }
};

// A racer starting run 1 with his bib (no run-2 start).
inline TTestRacer Racer(const char* name, const char* cls, int bib, TRacerState state, double seconds = -1) {
  TTestRacer r;
  r.name = QString::fromLatin1(name);
  r.ageClass = QString::fromLatin1(cls);
  r.bib = r.start1 = bib;
  r.state1 = state;
  r.seconds1 = seconds;
  return r;
}

// An event file made from the template, filled through its tables.
class TLiveEventFile {
 public:
  explicit TLiveEventFile(const QString& path) : fPath(path) { Create(); }

  // A new file in place of this one.
  void Recreate() {
    fDb = TSqliteConnection();
    QFile::remove(fPath);
    Create();
  }

  void Create() {
    TSkiRacerDB::SetTemplatePath(BlankTemplate());
    { TSkiRacerDB created(fPath, dmCreateBlank); }
    TSkiRacerDB::ReleaseAllDBs();
    fDb.Open(fPath, TSqliteOpenMode::ReadWrite);
    // Race 1 as the tests expect it: a two-run giant slalom on 16 Jan 2027, loading run 1.
    SetRace(1, TwoRunGS, rsLoadRun1);
    fDb.Exec(u"UPDATE RaceInfo SET RaceName = 'Winter Cup', State = 'VT', Country = 'USA', Division = 'Eastern "
             u"Division', SkiArea = 'Pico', CourseName = 'Upper Pike', Run1StartTime = ?, Run2StartTime = ?",
             10.0 / 24, 13.0 / 24);
  }

  const QString& Path() const { return fPath; }
  TSqliteConnection& Db() { return fDb; }

  void SetRace(int raceID, TRaceType type, TRaceState state, bool scored = false,
               const QString& level = QStringLiteral("USSA")) {
    if (!fDb.QueryInt(u"SELECT RaceID FROM RaceInfo WHERE RaceID = ?", raceID)) {
      fDb.Exec(u"INSERT INTO RaceInfo (RaceID, RaceName, RaceLevel, Scored, RaceDate, CourseName) "
               u"VALUES (?, 'Winter Cup', 'USSA', 0, '2027-01-17', 'Lower Pike')",
               raceID);
    }
    fDb.Exec(u"UPDATE RaceInfo SET Event = ?, RaceState = ?, Scored = ?, RaceLevel = ?, "
             u"RaceDate = CASE WHEN RaceID = 1 THEN '2027-01-16' ELSE RaceDate END WHERE RaceID = ?",
             static_cast<int>(type), static_cast<int>(state), scored, level, raceID);
  }

  // The racer entered in the race; returns the RacerID.
  int AddRacer(int raceID, const TTestRacer& r) {
    fDb.Exec(u"INSERT INTO Racers (Name, Team, AgeClass, Gender, YOB) VALUES (?, ?, ?, ?, 2012)", r.name,
             r.team.isEmpty() ? QVariant() : QVariant(r.team), r.ageClass, static_cast<int>(r.gender) == 0 ? 0 : 1);
    const int racerID = static_cast<int>(fDb.LastInsertRowId());
    Enter(raceID, racerID, r);
    return racerID;
  }

  // An existing person entered in another race.
  void Enter(int raceID, int racerID, const TTestRacer& r) {
    fDb.Exec(u"INSERT INTO RaceData (RaceID, RacerID, Bib, Deleted) VALUES (?, ?, ?, ?)", raceID, racerID, r.bib,
             r.deleted);
    for (int run = 1; run <= 2; ++run) {
      fDb.Exec(u"INSERT INTO RunData (RaceID, RacerID, RunNumber, RacerState) VALUES (?, ?, ?, 0)", raceID, racerID,
               run);
      SetRun(raceID, racerID, run, run == 1 ? r.start1 : r.start2, run == 1 ? r.state1 : r.state2,
             run == 1 ? r.seconds1 : r.seconds2);
    }
  }

  // A run with a time is started at 10:00 plus its start number in seconds and finished after
  // the run time, as the timing console leaves it.
  void SetRun(int raceID, int racerID, int run, int startNum, TRacerState state, double seconds) {
    const auto some = [](double days) { return std::optional<double>(days); };
    std::optional<double> start, finish, runTime;
    if (seconds >= 0) {
      start = some((36000.0 + startNum) / 86400.0);
      finish = some((36000.0 + startNum + seconds) / 86400.0);
      runTime = some(seconds / 86400.0);
    }
    fDb.Exec(u"UPDATE RunData SET StartNum = ?, RacerState = ?, StartTime = ?, FinishTime = ?, RunTime = ? "
             u"WHERE RaceID = ? AND RacerID = ? AND RunNumber = ?",
             startNum > 0 ? std::optional<int>(startNum) : std::nullopt, static_cast<int>(state), start, finish,
             runTime, raceID, racerID, run);
  }

  void SetRegistration(const QString& name, const QString& state, const QString& country = QString()) {
    fDb.Exec(u"UPDATE RacePodex SET RaceName = ?, State = ?, Country = ?, Division = 'Eastern Division', "
             u"SkiArea = 'Pico'",
             name, state, country);
  }

  int EventID() { return static_cast<int>(fDb.QueryInt(u"SELECT EventID FROM RacePodex").value_or(0)); }
  int RacerRPID(int racerID) {
    return static_cast<int>(fDb.QueryInt(u"SELECT RacerRPID FROM Racers WHERE RacerID = ?", racerID).value_or(0));
  }
  int RacePodexID(int raceID) {
    return static_cast<int>(fDb.QueryInt(u"SELECT RacePodexID FROM RaceInfo WHERE RaceID = ?", raceID).value_or(0));
  }
  // Every server id the file holds, as text.
  QString ServerIDs() {
    QStringList ids;
    ids << QString::number(EventID());
    TSqliteStatement races = fDb.Prepare(u"SELECT RaceID, RacePodexID FROM RaceInfo ORDER BY RaceID");
    while (races.Step()) ids << QStringLiteral("race%1=%2").arg(races.ColumnInt(0)).arg(races.ColumnText(1));
    TSqliteStatement racers = fDb.Prepare(u"SELECT RacerID, RacerRPID FROM Racers ORDER BY RacerID");
    while (racers.Step()) ids << QStringLiteral("racer%1=%2").arg(racers.ColumnInt(0)).arg(racers.ColumnText(1));
    return ids.join(u' ');
  }

 private:
  QString fPath;
  TSqliteConnection fDb;
};

// The server's rows of an event: one line per run row, "name|class|gender|team|run|bib|start|status|time|rank",
// ordered by name and run ("time" as mm:ss.cc, "-" for none; "rank" of the row's race).
inline QStringList ServerRuns(const TPgTestServer& server, const QString& db, int eventID) {
  return server.Query(db, QStringLiteral(
                              "SELECT r.name, r.age_class_id, r.gender_id, r.team, i.run_number, i.bib, "
                              "i.start_order, i.run_status_id, COALESCE(to_char(i.run_time, 'MI:SS.MS'), '-'), "
                              "c.rank FROM race_info_racerraceinfo i JOIN race_info_racer r ON r.id = i.racer_id "
                              "JOIN race_info_race c ON c.id = i.race_id WHERE r.event_id = %1 "
                              "ORDER BY r.name, i.run_number")
                              .arg(eventID));
}

// Everything the server holds of an event, with the rows' versions (xmin): equal before and
// after means nothing was written.
inline QStringList ServerState(const TPgTestServer& server, const QString& db, int eventID) {
  const QString e = QString::number(eventID);
  QStringList all;
  all << server.Query(db, "SELECT 'event', xmin, id, name, state_id, date_start, date_end FROM race_info_event "
                          "WHERE id = " + e);
  all << server.Query(db, "SELECT 'group', xmin, * FROM race_info_racegroup WHERE event_id = " + e + " ORDER BY id");
  all << server.Query(db, "SELECT 'race', c.xmin, c.id, c.race_group_id, c.rank FROM race_info_race c JOIN "
                          "race_info_racegroup g ON g.id = c.race_group_id WHERE g.event_id = " + e + " ORDER BY c.id");
  all << server.Query(db, "SELECT 'racer', xmin, * FROM race_info_racer WHERE event_id = " + e + " ORDER BY id");
  all << server.Query(db, "SELECT 'run', i.xmin, i.race_id, i.racer_id, i.run_number, i.start_order, i.bib, "
                          "i.run_time, i.run_status_id FROM race_info_racerraceinfo i JOIN race_info_racer r ON "
                          "r.id = i.racer_id WHERE r.event_id = " + e + " ORDER BY i.id");
  return all;
}

// The rank of each race of the event's groups, "group:rank" ordered.
inline QStringList ServerRaceRanks(const TPgTestServer& server, const QString& db, int eventID) {
  return server.Query(db, QStringLiteral("SELECT c.rank FROM race_info_race c JOIN race_info_racegroup g ON g.id = "
                                         "c.race_group_id WHERE g.event_id = %1 ORDER BY g.id, c.rank")
                              .arg(eventID));
}

// A temporary folder, the template, a quiet operator and a database of the shared server.
class TLiveFixture {
 public:
  explicit TLiveFixture(int schemaVersion = 2)
      : fServer(TPgTestServer::Shared()), fDbName(fServer.CreateDatabase(schemaVersion)) {}
  ~TLiveFixture() { TSkiRacerDB::ReleaseAllDBs(); }

  QString PathOf(const QString& name) const { return fDir.filePath(name); }
  TRemoteSiteConfig Config(int timeoutMs = 10000) const { return fServer.Config(fDbName, timeoutMs); }

  TPgTestServer& fServer;
  QString fDbName;
  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};
