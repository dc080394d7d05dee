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
