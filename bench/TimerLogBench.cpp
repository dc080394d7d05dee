// The timer log, renumbering and Save As of the event database on real event files.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#include "BenchUtil.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// 5 000 impulses logged one by one, each committed on its own as the timing console does.
void BM_LogTimerData5000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    const QString path = NewRaceFile(dir, QStringLiteral("log.db3"), 10, true);
    auto db = std::make_unique<TSkiRacerDB>(path, dmOpenReadWrite);
    state.ResumeTiming();
    for (int i = 0; i < 5000; ++i) {
      TTimerDataRecord r;
      r.Init(1, 1 + i % 10, 1, QStringLiteral("A"), i % 2 ? tdeFinish : tdeStart, 0.4 + i * 0.5 * kSecond,
             nullptr);
      db->LogTimerData(r);
    }
    state.PauseTiming();
    db.reset();
    TSkiRacerDB::ReleaseAllDBs();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LogTimerData5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// FindLoggedTime in a log of 40 000 impulses (one race, two runs, both timers), with the index
// on the time of day (arg 1) and without it (arg 0: the file as it was before the index came, so
// every impulse of the event is read).
void BM_FindLoggedTime40000(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = NewRaceFile(dir, QStringLiteral("find.db3"), 100, true);
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    TSqliteTransaction tx(db);
    TSqliteStatement st = db.Prepare(
        u"INSERT INTO TimingData (RaceID, RunNumber, Timer, TimerEvent, TimeOfDay, RacerID) VALUES (1, ?, ?, "
        u"?, ?, ?)");
    for (int i = 0; i < 40000; ++i) {
      st.BindAll(1 + i % 2, i % 4 < 2 ? "A" : "B", (i / 4) % 2, 0.4 + (i / 8) * kSecond, 1 + i % 100);
      st.Execute();
      st.Reset();
    }
    tx.Commit();
  }
  TSkiRacerDB db(path, dmOpenReadWrite);
  if (state.range(0) == 0) db.RaceDB().Exec(u"DROP INDEX TimingData_RaceID_RunNumber_Timer_TimerEvent_TimeOfDay");
  int i = 0;
  for (auto _ : state) {
    const int n = (i++ * 7919) % 5000;
    benchmark::DoNotOptimize(
        db.FindLoggedTime(1, 1, QStringLiteral("A"), tdeStart, 0.4 + n * kSecond, kTimerAMargin));
  }
  TSkiRacerDB::ReleaseAllDBs();
}
BENCHMARK(BM_FindLoggedTime40000)->ArgName("time_index")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every bib of a 1 000-racer race reversed in one renumbering.
void BM_Renumber1000(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = NewRaceFile(dir, QStringLiteral("bibs.db3"), 1000, true);
  TSkiRacerDB db(path, dmOpenReadWrite);
  bool reversed = false;
  for (auto _ : state) {
    for (int bib = 1; bib <= 1000; ++bib) db.MapToNewBib(QString::number(bib), QString::number(1001 - bib));
    db.MapBibs();
    reversed = !reversed;
  }
  benchmark::DoNotOptimize(reversed);
  TSkiRacerDB::ReleaseAllDBs();
}
BENCHMARK(BM_Renumber1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Save As of a file of 20 races of 100 racers each, with a timer log.
void BM_SaveAs20Races(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = NewRaceFile(dir, QStringLiteral("source.db3"), 100, true);
  {
    TSkiRacerDB db(path, dmOpenReadWrite);
    for (int race = 2; race <= 20; ++race) {
      const int id = db.AddRace();
      InsertRacersDirectly(db.RaceDB(), id, 100, true);
    }
    TSqliteTransaction tx(db.RaceDB());
    TSqliteStatement st = db.RaceDB().Prepare(
        u"INSERT INTO TimingData (RaceID, RunNumber, Timer, TimerEvent, TimeOfDay) VALUES (?, 1, 'A', ?, ?)");
    for (int i = 0; i < 4000; ++i) {
      st.BindAll(1 + i % 20, i % 2, 0.4 + i * kSecond);
      st.Execute();
      st.Reset();
    }
    tx.Commit();
  }
  TSkiRacerDB source(path, dmOpenReadWrite);  // open meanwhile, as in the program
  const QString target = dir.filePath(QStringLiteral("copy.db3"));
  for (auto _ : state) {
    TSkiRacerDB copy(target, dmCreateCopy);
    TSkiRacerDB from(path, dmOpenReadWrite);
    copy.CopyFile(from);
  }
  TSkiRacerDB::ReleaseAllDBs();
}
BENCHMARK(BM_SaveAs20Races)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
