#pragma once
// What the benchmarks share: wall-clock seconds and new event files filled through the C API.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdint>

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

// A bare read through the SQLite C API: every column of every row of a prepared statement
// fetched as its type, summed so that nothing is optimised away; the statement is reset.
struct TBareRead {
  int rows = 0;
  int64_t sum = 0;
};
inline TBareRead ReadEveryColumn(sqlite3_stmt* st) {
  TBareRead r;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++r.rows;
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
          r.sum += sqlite3_column_int64(st, c);
          break;
        case SQLITE_FLOAT:
          r.sum += static_cast<int64_t>(sqlite3_column_double(st, c) * 1e6);
          break;
        case SQLITE_TEXT:
          r.sum += sqlite3_column_bytes(st, c);
          break;
        default:
          break;
      }
    }
  }
  sqlite3_reset(st);
  benchmark::DoNotOptimize(r.sum);
  return r;
}

// The counters of a benchmark that times our path and its bare baseline in the same loop:
// the baseline's milliseconds per iteration and our time over the baseline's.
inline void ReportPairedTiming(benchmark::State& state, TClock::duration ours, TClock::duration bare) {
  state.counters["bare_ms"] = Seconds(bare) / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio"] = Seconds(ours) / Seconds(bare);
}
