#pragma once
// What the benchmarks share: wall-clock seconds and new event files filled through the C API.

#include <QTemporaryDir>

#include <chrono>

#include "SkiRacerDBTestUtil.h"

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A new event file `name` in dir with one race of `racers` racers (on course in run 1 when
// started).
inline QString NewRaceFile(QTemporaryDir& dir, const QString& name, int racers, bool started) {
  TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
  const QString path = dir.filePath(name);
  { TSkiRacerDB created(path, dmCreateBlank); }
  TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
  InsertRacersDirectly(db, 1, racers, started);
  return path;
}

// A new event file whose race 1 is a two-run giant slalom of `racers` racers, both runs timed.
inline QString TimedRaceFile(QTemporaryDir& dir, int racers) {
  const QString path = NewRaceFile(dir, QStringLiteral("race.db3"), racers, false);
  TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
  TSqliteTransaction tx(db);
  TSqliteStatement run = db.Prepare(
      u"UPDATE RunData SET StartNum = ?, RacerState = ?, StartTime = ?, FinishTime = ?, RunTime = ? "
      u"WHERE RaceID = 1 AND RacerID = ? AND RunNumber = ?");
  for (int racer = 1; racer <= racers; ++racer) {
    for (int r = 1; r <= 2; ++r) {
      const double start = 36000.0 / 86400.0;
      const double time = (30.0 + (racer * 7 % 500) * 0.01 + r) / 86400.0;
      run.BindAll(racer, static_cast<int>(TRacerState::Timed), start, start + time, time, racer, r);
      run.Execute();
      run.Reset();
    }
  }
  tx.Commit();
  return path;
}
