// The event database against the bare SQLite floor, side by side in one process and one
// folder (one file system): the finish path of the timing console, reading the racer list of
// a race, and a bulk load.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <memory>

#include "BareWriter.h"
#include "BenchUtil.h"

namespace {

// SetFinishTime then PostRunTime (two commits), each followed by a bare commit in the same
// loop so that both see the same disk at the same moment. Time = our two commits.
void BM_FinishPath(benchmark::State& state) {
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  const int racers = static_cast<int>(state.range(0));
  const QString path = NewRaceFile(dir, QStringLiteral("race.db3"), racers, true);
  TBareWriter bare(dir.filePath(QStringLiteral("bare.db3")));
  TSkiRacerDB db(path, dmOpenReadWrite);
  db.NumberOfRacers();
  int bib = 0, pass = 0;
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    if (++bib > racers) {
      bib = 1;
      ++pass;  // another finish time, so that every call writes
    }
    const QString b = QString::number(bib);
    const QString finish = QStringLiteral("10:%1:00.00").arg(20 + pass % 30);
    const TClock::time_point t0 = TClock::now();
    db.SetFinishTime(b, false, finish, 1);
    const TClock::time_point t1 = TClock::now();
    bare.Commit(bib);
    const TClock::time_point t2 = TClock::now();
    db.PostRunTime(b, false, 1);
    const TClock::time_point t3 = TClock::now();
    bare.Commit(bib);
    const TClock::time_point t4 = TClock::now();
    ours += (t1 - t0) + (t3 - t2);
    floor += (t2 - t1) + (t4 - t3);
    state.SetIterationTime(Seconds((t1 - t0) + (t3 - t2)));
  }
  const double commits = 2.0 * static_cast<double>(state.iterations());
  state.counters["us_per_commit"] = Seconds(ours) / commits * 1e6;
  state.counters["bare_us_per_commit"] = Seconds(floor) / commits * 1e6;
  state.counters["ratio"] = Seconds(ours) / Seconds(floor);
}
BENCHMARK(BM_FinishPath)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The bare commit on its own.
void BM_BareInsertCommit(benchmark::State& state) {
  QTemporaryDir dir;
  TBareWriter bare(dir.filePath(QStringLiteral("bare.db3")));
  int i = 0;
  for (auto _ : state) bare.Commit(++i);
}
BENCHMARK(BM_BareInsertCommit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reading the list of a race into records (what every list, report and the console start
// with), against stepping the same rows of the view with nothing done with them.
void BM_ReadRacerList(benchmark::State& state) {
  QTemporaryDir dir;
  const int racers = static_cast<int>(state.range(0));
  const QString path = NewRaceFile(dir, QStringLiteral("race.db3"), racers, true);
  TSkiRacerDB db(path, dmOpenReadWrite);
  TSqliteConnection bareDb(path, TSqliteOpenMode::ReadOnly);
  // Prepared once, like the statements the event database keeps.
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(bareDb.Handle(), "SELECT * FROM RacerView WHERE RaceID = ?", -1, &st, nullptr);
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    db.ForceViewRefresh();
    const int n = db.NumberOfRacers();
    for (int i = 1; i <= n; ++i) benchmark::DoNotOptimize(db.GetRaceEntry(i));
    const TClock::time_point t1 = TClock::now();
    sqlite3_bind_int(st, 1, 1);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_reset(st);
    const TClock::time_point t2 = TClock::now();
    if (rows != n) state.SkipWithError("row counts differ");
    ours += t1 - t0;
    floor += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  sqlite3_finalize(st);
  state.counters["bare_ms"] = Seconds(floor) / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio"] = Seconds(ours) / Seconds(floor);
  state.SetItemsProcessed(state.iterations() * racers);
}
BENCHMARK(BM_ReadRacerList)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1 000 new racers added in one transaction into an empty race, and committed.
void BM_BulkLoad(benchmark::State& state) {
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
  const int racers = static_cast<int>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString path = dir.filePath(QStringLiteral("load%1.db3").arg(++round));
    { TSkiRacerDB created(path, dmCreateBlank); }
    auto db = std::make_unique<TSkiRacerDB>(path, dmOpenReadWrite);
    state.ResumeTiming();
    db->StartTransaction();
    for (int i = 1; i <= racers; ++i) {
      TSkiRacerRecord r = MakeRacer(QString::number(i), QStringLiteral("RACER, Number %1").arg(i), i);
      r.SetFISNum(QString::number(100000 + i));
      r.SetTeam("ABC");
      r.srYearOfBirth = 2000;
      db->AddSkiRacer(r, false);
    }
    db->CommitRacerLoad();
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * racers);
}
BENCHMARK(BM_BulkLoad)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
