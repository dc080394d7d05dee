#pragma once
// Event files for the EET tests, made by the tests: race 1 a giant slalom "U1234" of
// 2027-01-09 whose chief of timing is "SMITH, Anna (USA)"; racers entered with their run-1
// start and finish and the impulses of both timers written straight into the tables.
//
// The standard run (MakeStandardRun): racers 1..n (odd bibs women, even men), racer i starts at
// 10:00:24.6800 + (i - 1) min and finishes 65.4323 s later on timer A; timer B's impulses are
// timer A's less 0.0123 s and less a jitter of (i % 5 - 2) x 0.0001 s, so that A - B of racer
// i is 0.0123 + (i % 5 - 2) x 0.0001. The missed racer has no timer-A finish impulse; its timer-B
// finish is 10:15:30.1000 when it is racer 15.

#include <QString>

#include <cstdint>
#include <set>

#include "EventFileTestUtil.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/TimeClass.h"

namespace eet_test {

constexpr int64_t kSecond = kMicrosPerSecond;

inline int64_t Tod(const char* text) {
  return TimeToMicros(StrToRunTime(QString::fromLatin1(text)));
}

class TEETEvent {
 public:
  // A new event file at path with race 1 set up as the header says.
  explicit TEETEvent(const QString& path) : fPath(path) {
    TSkiRacerDB::SetTemplatePath(BlankTemplate());
    {
      TSkiRacerDB db(path, dmCreateBlank);
      TFISRaceInfoRecord info = db.GetRaceInfo(0);
      info.friRaceInfo.riRaceType = TwoRunGS;
      info.friRaceInfo.SetUSSACode(QStringLiteral("U1234"));
      info.friRaceInfo.riRaceDate = DateToDateTime(QDate(2027, 1, 9));
      info.friRaceInfo.riRaceGender = Both;
      info.friRaceInfo.riRaceState = rsRun1;
      info.friChiefOfTandC.SetName(QStringLiteral("SMITH, Anna (USA)"));
      db.SetRaceInfo(0, info);
      fRaceID = db.RaceID();
    }
    TSkiRacerDB::ReleaseAllDBs();
    fDb = std::make_unique<TSqliteConnection>(path, TSqliteOpenMode::ReadWrite);
  }
  ~TEETEvent() {
    fDb.reset();
    TSkiRacerDB::ReleaseAllDBs();
  }

  const QString& Path() const { return fPath; }
  int RaceID() const { return fRaceID; }

  // A racer with its run-1 times (micros of the day; below 0: none). Returns its RacerID.
  int AddRacer(int bib, TGender gender, int64_t start, int64_t finish) {
    TSqliteStatement racer = fDb->Prepare(u"INSERT INTO Racers (Name, Gender, YOB) VALUES (?, ?, 2000)");
    racer.BindAll(QStringLiteral("RACER, Number %1").arg(bib), static_cast<int>(gender));
    racer.Execute();
    const int64_t id = fDb->LastInsertRowId();
    TSqliteStatement entry = fDb->Prepare(u"INSERT INTO RaceData (RaceID, RacerID, Bib) VALUES (?, ?, ?)");
    entry.BindAll(fRaceID, id, bib);
    entry.Execute();
    TSqliteStatement run = fDb->Prepare(
        u"INSERT INTO RunData (RaceID, RacerID, RunNumber, StartNum, RacerState, StartTime, FinishTime, "
        u"RunTime) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int r = 1; r <= 2; ++r) {
      const bool timed = r == 1 && start >= 0 && finish >= 0;
      const TRacerState state = r == 2 ? TRacerState::DNS : timed ? TRacerState::Timed : TRacerState::DNF;
      run.BindAll(fRaceID, id, r, bib, static_cast<int>(state),
                  r == 1 && start >= 0 ? std::optional<double>(MicrosToTime(start)) : std::nullopt,
                  timed ? std::optional<double>(MicrosToTime(finish)) : std::nullopt,
                  timed ? std::optional<double>(MicrosToTime(finish - start)) : std::nullopt);
      run.Execute();
      run.Reset();
    }
    return static_cast<int>(id);
  }

  // One impulse of run 1 (racerID below 1: nobody's).
  void Log(const char* timer, TTimerDataEvent event, int64_t micros, int racerID, int run = 1) {
    TSqliteStatement st = fDb->Prepare(
        u"INSERT INTO TimingData (RaceID, RunNumber, Timer, TimerEvent, TimeOfDay, RacerID) VALUES (?, ?, ?, "
        u"?, ?, ?)");
    st.BindAll(fRaceID, run, QString::fromLatin1(timer), static_cast<int>(event), MicrosToTime(micros),
               racerID > 0 ? std::optional<int>(racerID) : std::nullopt);
    st.Execute();
  }

  TSqliteConnection& Db() { return *fDb; }

 private:
  QString fPath;
  int fRaceID = 0;
  std::unique_ptr<TSqliteConnection> fDb;
};

struct TStandardRun {
  int racers = 30;
  int missed = 15;
  std::set<int> noTimerB;  // racers without timer-B impulses
};

// Racer i's start, timer-A finish and timer-B finish.
inline int64_t StartOf(int bib) {
  return Tod("10:00:24.6800") + (bib - 1) * 60 * kSecond;
}
inline int64_t FinishAOf(int bib) {
  return StartOf(bib) + 65'432'300;
}
inline int64_t FinishBOf(int bib) {
  return FinishAOf(bib) - 12'300 - (bib % 5 - 2) * 100;
}

// The standard run; returns the RacerIDs by bib (index 0 unused).
inline std::vector<int> MakeStandardRun(TEETEvent& e, const TStandardRun& shape = {}) {
  std::vector<int> ids(shape.racers + 1, 0);
  TSqliteTransaction tx(e.Db());
  for (int bib = 1; bib <= shape.racers; ++bib) {
    const bool missed = bib == shape.missed;
    const int64_t finishB = missed ? FinishAOf(bib) - 12'300 : FinishBOf(bib);
    ids[bib] = e.AddRacer(bib, bib % 2 ? Women : Men, StartOf(bib), missed ? -1 : FinishAOf(bib));
    e.Log("A", tdeStart, StartOf(bib), ids[bib]);
    if (!missed) e.Log("A", tdeFinish, FinishAOf(bib), ids[bib]);
    if (shape.noTimerB.count(bib)) continue;
    e.Log("B", tdeStart, StartOf(bib) - 12'300, ids[bib]);
    e.Log("B", tdeFinish, finishB, ids[bib]);
  }
  tx.Commit();
  return ids;
}

}  // namespace eet_test
