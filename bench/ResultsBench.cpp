// gatelog-cli results on a 1 000-racer two-run race against a bare read of the same RacerView
// rows through the SQLite C API (every column of every row fetched).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <chrono>

#include "BenchUtil.h"
#include "app/cli/Cli.h"

namespace {

void BM_ResultsCommand(benchmark::State& state) {
  const int racers = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  const QString path = TimedRaceFile(dir, racers);
  TSqliteConnection bareDb(path, TSqliteOpenMode::ReadOnly);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(bareDb.Handle(), "SELECT * FROM RacerView WHERE RaceID = ?", -1, &st, nullptr);
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const TClock::time_point t0 = TClock::now();
    const int rc = RunCli({QStringLiteral("results"), path, QStringLiteral("--race"), QStringLiteral("1"),
                           QStringLiteral("--json")},
                          o, e, nullptr);
    o.flush();
    const TClock::time_point t1 = TClock::now();
    sqlite3_bind_int(st, 1, 1);
    const int rows = ReadEveryColumn(st).rows;
    const TClock::time_point t2 = TClock::now();
    if (rc != 0) state.SkipWithError("results failed");
    if (rows < racers) state.SkipWithError("rows missing");
    ours += t1 - t0;
    floor += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  sqlite3_finalize(st);
  ReportPairedTiming(state, ours, floor);
}
BENCHMARK(BM_ResultsCommand)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The share of the command that is opening and closing the file: a reader's own connection,
// the schema read, the race list and the current race's information; nothing is written.
void BM_OpenAndClose(benchmark::State& state) {
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  const QString path = TimedRaceFile(dir, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
    benchmark::DoNotOptimize(db.RaceID());
  }
}
BENCHMARK(BM_OpenAndClose)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
