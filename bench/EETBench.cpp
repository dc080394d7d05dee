// gatelog-cli eet on a run of 1 000 racers with a start and a finish impulse on each timer
// (2 000 impulses per timer) against a bare read of that run's timer-log rows through the
// SQLite C API (every column of every row fetched), in the same loop.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include "BenchUtil.h"
#include "EETFixture.h"
#include "app/cli/Cli.h"

namespace {

constexpr int kRacers = 1000;

// Racers start every 30 s from 9:00 and run 65.4323 s; timer B is 0.0123 s behind timer A with
// a jitter of up to 0.0002 s. The middle racer's timer-A finish is missing.
QString TimedRunFile(QTemporaryDir& dir) {
  using namespace eet_test;
  const QString path = dir.filePath(QStringLiteral("eet.db3"));
  TEETEvent e(path);
  TSqliteTransaction tx(e.Db());
  for (int bib = 1; bib <= kRacers; ++bib) {
    const int64_t start = Tod("9:00:00") + (bib - 1) * 30 * kSecond;
    const int64_t finish = start + 65'432'300;
    const int64_t jitter = (bib % 5 - 2) * 100;
    const bool missed = bib == kRacers / 2;
    const int id = e.AddRacer(bib, Women, start, missed ? -1 : finish);
    e.Log("A", tdeStart, start, id);
    e.Log("B", tdeStart, start - 12'300 - jitter, id);
    e.Log("A", tdeFinish, missed ? finish + 12 * kSecond : finish, missed ? -1 : id);
    e.Log("B", tdeFinish, finish - 12'300 - jitter, id);
  }
  tx.Commit();
  return path;
}

void BM_EETCommand(benchmark::State& state) {
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  const QString path = TimedRunFile(dir);
  TSqliteConnection bareDb(path, TSqliteOpenMode::ReadOnly);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(bareDb.Handle(), "SELECT * FROM TimingData WHERE RaceID = ? AND RunNumber = ?", -1, &st,
                     nullptr);
  const QStringList args = {QStringLiteral("eet"),         path,
                            QStringLiteral("--race"),      QStringLiteral("1"),
                            QStringLiteral("--run"),       QStringLiteral("1"),
                            QStringLiteral("--bib"),       QString::number(kRacers / 2),
                            QStringLiteral("--precision"), QStringLiteral("1"),
                            QStringLiteral("--json")};
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const TClock::time_point t0 = TClock::now();
    const int rc = RunCli(args, o, e, nullptr);
    o.flush();
    const TClock::time_point t1 = TClock::now();
    sqlite3_bind_int(st, 1, 1);
    sqlite3_bind_int(st, 2, 1);
    const int rows = ReadEveryColumn(st).rows;
    const TClock::time_point t2 = TClock::now();
    if (rc != 0 || !out.contains(QLatin1String("\"complete\": true"))) state.SkipWithError("eet failed");
    if (rows != 4 * kRacers) state.SkipWithError("rows missing");
    ours += t1 - t0;
    floor += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  sqlite3_finalize(st);
  ReportPairedTiming(state, ours, floor);
}
BENCHMARK(BM_EETCommand)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
