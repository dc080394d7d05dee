#pragma once
// Event files with one race of racers for the tests of the racer commands: written through the
// event database as the program writes them, and dumped whole to see that a failed command left
// the race exactly as it was.

#include <QStringList>

#include <functional>
#include <vector>

#include "EventFileTestUtil.h"
#include "eventdata/SkiRacerDB.h"

namespace race_files {

// One racer: bib, start numbers of both runs (0: none), each run's result as a time in seconds
// ("30.00", started 10:00:00), a state word ("DNF", "DSQ", "DNQ", "NPS") or "" (DNS).
struct TRacerSpec {
  const char* bib;
  int run1Start = 0;
  int run2Start = 0;
  const char* run1 = "";
  const char* run2 = "";
  TGender gender = Women;
  bool deleted = false;
  const char* ageClass = "U16";
  double points = kNoPoints;  // seed points in every discipline, USSA and FIS
  bool snowSeed = false;
};

inline void SetRun(TRunTime& t, int run, const QString& result) {
  const TDateTime start = MicrosToTime(int64_t{36000} * kMicrosPerSecond);
  if (result.isEmpty() || result == QLatin1String("DNS")) {
    t.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
    return;
  }
  for (TRacerState s : {TRacerState::DNF, TRacerState::DSQ, TRacerState::DNQ, TRacerState::NPS}) {
    if (result == RacerStateText(s)) {
      t.Init(run, s, start, NoTime, NoTime);
      return;
    }
  }
  const int64_t micros = TimeToMicros(StrToRunTime(result));
  t.Init(run, TRacerState::Timed, start, MicrosToTime(TimeToMicros(start) + micros), NoTime);
  t.RecalcRunTime(run, QString());
}

// A new event file at path from the template whose first race has the type, state and racers;
// edit changes the race information further.
inline void WriteRaceFile(const QString& path, TRaceType type, TRaceState state,
                          const std::vector<TRacerSpec>& racers, int bibboSeed = 30,
                          const std::function<void(TFISRaceInfoRecord&)>& edit = {}) {
  TSkiRacerDB db(path, dmCreateBlank);
  db.StartTransaction();
  int i = 0;
  for (const TRacerSpec& s : racers) {
    TSkiRacerRecord r;
    r.SetBib(QString::fromLatin1(s.bib));
    r.SetName(QStringLiteral("RACER, Bib %1").arg(QString::fromLatin1(s.bib)));
    r.SetAgeClass(QString::fromLatin1(s.ageClass));
    r.srGender = s.gender;
    r.srYearOfBirth = 2008;
    r.srStartNumber = static_cast<SkierRange>(++i);  // 0 would add it as deleted
    r.srFISPoints.fill(s.points);
    r.srUSSAPoints.fill(s.points);
    r.srSnowSeed = s.snowSeed;
    TRunTime t;
    SetRun(t, 1, QString::fromLatin1(s.run1));
    SetRun(t, 2, QString::fromLatin1(s.run2));
    r.srRunTime = &t;
    db.AddSkiRacer(r, false);
  }
  db.CommitRacerLoad();
  for (const TRacerSpec& s : racers)
    db.SetStartNums(QString::fromLatin1(s.bib),
                    {static_cast<SkierRange>(s.run1Start), static_cast<SkierRange>(s.run2Start)});
  bool deleted = false;
  for (const TRacerSpec& s : racers) {
    if (!s.deleted) continue;
    TSkiRacerRecord r = db.GetSkiRacer(QString::fromLatin1(s.bib));
    TRunTime t;
    t.Copy(*r.srRunTime);
    r.srRunTime = &t;
    r.srIsDeleted = true;
    db.StartTransaction();
    db.SetSkiRacerEvent(QString::fromLatin1(s.bib), r, rcQuiet);
    deleted = true;
  }
  if (deleted) db.DeleteCommit();
  TFISRaceInfoRecord info = db.GetRaceInfo(1);
  info.friRaceInfo.riRaceType = type;
  info.friRaceInfo.riRaceState = state;
  info.friRaceInfo.riBibboSeed = static_cast<TopSeedRange>(bibboSeed);
  if (edit) edit(info);
  db.SetRaceInfo(1, info);
}

// Every row of the racer tables and the race's state, as text: equal dumps, equal races.
inline QStringList RaceDump(const QString& path) {
  TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
  QStringList out;
  for (const char* sql : {"SELECT * FROM Racers ORDER BY RacerID", "SELECT * FROM RaceData ORDER BY RacerPtsID",
                          "SELECT * FROM RunData ORDER BY RunDataID", "SELECT RaceState FROM RaceInfo"}) {
    for (const auto& row : RowsOf(db, QString::fromLatin1(sql))) {
      QStringList cells;
      for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
      out << cells.join(u'|');
    }
  }
  return out;
}

// "bib:start1/start2" of the live racers in bib order.
inline QString StartNumbers(const QString& path) {
  TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
  TSqliteStatement st = db.Prepare(
      u"SELECT D.Bib, coalesce(A.StartNum, 0), coalesce(B.StartNum, 0) FROM RaceData D "
      u"JOIN RunData A ON A.RaceID = D.RaceID AND A.RacerID = D.RacerID AND A.RunNumber = 1 "
      u"JOIN RunData B ON B.RaceID = D.RaceID AND B.RacerID = D.RacerID AND B.RunNumber = 2 "
      u"WHERE D.Deleted = 0 ORDER BY D.Bib");
  QStringList out;
  while (st.Step()) out << QStringLiteral("%1:%2/%3").arg(st.ColumnText(0)).arg(st.ColumnInt(1)).arg(st.ColumnInt(2));
  return out.join(u' ');
}

// A trigger that aborts a write: what a full disk or a broken file would do halfway.
inline void InjectFailure(const QString& path, const QString& trigger) {
  TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
  db.Exec(QStringLiteral("CREATE TRIGGER InjectedFailure ") + trigger +
          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
}

}  // namespace race_files
