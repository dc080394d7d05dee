// The timing console end to end, on a real event file (ext4 or whatever the temporary folder
// is on) with the racers' bookkeeping registered as the main window registers it:
//
// - BM_ConsoleFinishLatency: a writer thread plays an ALGE Timy on one end of a pseudo-terminal
//   pair (socat); the console reads the other end through its transport. For each finish line
//   the delay from its write to the moment its finish is committed to the file (the console's
//   report comes after the commit): a steady 5 lines a second (arg 0, with the floor: a bare
//   one-row commit in the same folder at the same pace), and bursts of 100 lines in one write
//   (arg 1, also the slowest burst's write-to-last-commit as drain_ms).
// - BM_FinishDbWork: one finish impulse's whole database work (its log row, the finish, the
//   racer's bookkeeping, the commit) against a bare one-row insert and commit through the
//   SQLite C API with the same pragmas, in the same folder, taking turns in one loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>

#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "BareWriter.h"
#include "BenchStats.h"
#include "BenchUtil.h"
#include "PtyPair.h"
#include "TestSettingsStore.h"
#include "app/logic/RunBookkeeping.h"
#include "timing/console/RaceCourse.h"
#include "timing/transport/BaseSerial.h"

namespace {

// 10:00:00.0000 plus ms.
QString TimeOf(int64_t ms) {
  const int64_t t = 36'000'000 + ms;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(t / 3'600'000, 2, 10, QLatin1Char('0'))
      .arg(t / 60'000 % 60, 2, 10, QLatin1Char('0'))
      .arg(t / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(t % 1000 * 10, 4, 10, QLatin1Char('0'));
}

// Racer k starts at 10:00:00 + 2k s and finishes 20 minutes later (runs are shorter than 30
// minutes; the racers finish in their start order).
int64_t StartMs(int k) {
  return k * 2000;
}
int64_t FinishMs(int k) {
  return StartMs(k) + 20 * 60 * 1000 + 37;
}

QByteArray TimyLine(bool start, int64_t ms) {
  return (QStringLiteral(" 0001 ") + (start ? QStringLiteral("C0 ") : QStringLiteral("C1 ")) + QLatin1Char(' ') +
          TimeOf(ms) + QStringLiteral(" 000001\r"))
      .toLatin1();
}

// Takes the commit moment of every finish the console reports written.
class TCommitClock : public IRaceCourseObserver {
 public:
  void Report(const TConsoleReport& r) override {
    if (r.result.startsWith(QLatin1String("ignored"))) return;
    if (r.event == QLatin1String("finish")) committed.insert(r.time, NowUs());
    if (r.event == QLatin1String("start")) ++starts;
  }
  QHash<QString, int64_t> committed;
  int starts = 0;
};

// A console timing race 1 of a new event file with `racers` racers waiting at the start.
struct TConsoleRig {
  explicit TConsoleRig(int racers) {
    EnsureCoreApp();
    store.WriteString("Setup Dialog", "Timer", "Alge Timy");
    store.WriteString("Setup Dialog", "Scoreboard Port", "None");
    path = NewRaceFile(dir, QStringLiteral("race.db3"), racers, false);
    books = std::make_unique<TRunBookkeeper>(path);
    course = std::make_unique<TRaceCourse>(clock);
    course->SetFileName(path);
    course->AddObserver(commits);
  }
  ~TConsoleRig() {
    course.reset();
    books.reset();
    TSkiRacerDB::ReleaseAllDBs();
  }

  QTemporaryDir dir;
  TTestSettingsStore store;
  TScriptedPrompt prompt;
  TScopedPrompt promptScope{prompt};
  TSystemConsoleClock clock;
  QString path;
  std::unique_ptr<TRunBookkeeper> books;
  std::unique_ptr<TRaceCourse> course;
  TCommitClock commits;
};

struct TWrite {
  int atMs;
  int lines;
};

void BM_ConsoleFinishLatency(benchmark::State& state) {
  const bool bursts = state.range(0) != 0;
  std::mt19937 random(bursts ? 34 : 12);
  std::vector<TWrite> schedule;
  if (bursts) {
    for (int k = 0; k < 5; ++k) schedule.push_back({k * 2000 + static_cast<int>(random() % 100), 100});
  } else {
    for (int i = 0; i < 100; ++i) schedule.push_back({i * 200 + static_cast<int>(random() % 100), 1});
  }
  int lines = 0;
  for (const TWrite& w : schedule) lines += w.lines;

  for (auto _ : state) {
    TPtyPair pty;
    if (!pty.Ok()) {
      state.SkipWithError("no pseudo-terminal pair (is socat installed?)");
      return;
    }
    TConsoleRig rig(lines);
    rig.store.WriteString("Setup Dialog", "Timer Port", pty.PortA());
    rig.course->LoadRun();
    rig.course->SetupForRun(true, false, false, false, false, 0);
    if (!rig.course->OnLine()) {
      state.SkipWithError("the transport did not go on line");
      return;
    }
    Spin(700);  // past the half second that discards what the timer had buffered
    // Everybody starts first, two seconds apart on the timer's clock.
    QByteArray starts;
    for (int i = 0; i < lines; ++i) starts += TimyLine(true, StartMs(i));
    pty.Write(starts);
    if (!WaitFor([&] { return rig.commits.starts == lines; }, 120000)) {
      state.SkipWithError("the starts did not all arrive");
      return;
    }

    std::vector<std::atomic<int64_t>> written(schedule.size());
    std::vector<int> writeOf;
    for (size_t w = 0; w < schedule.size(); ++w)
      for (int j = 0; j < schedule[w].lines; ++j) writeOf.push_back(static_cast<int>(w));
    std::thread writer([&] {
      const auto start = std::chrono::steady_clock::now();
      int line = 0;
      for (size_t w = 0; w < schedule.size(); ++w) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(schedule[w].atMs));
        QByteArray chunk;
        for (int j = 0; j < schedule[w].lines; ++j, ++line) chunk += TimyLine(false, FinishMs(line));
        written[w].store(NowUs());
        pty.Write(chunk);
      }
    });
    const bool all = WaitFor([&] { return rig.commits.committed.size() == lines; }, schedule.back().atMs + 60000);
    writer.join();
    if (!all) {
      state.SkipWithError("the finishes did not all arrive");
      return;
    }
    std::vector<double> latency;
    std::vector<int64_t> lastCommit(schedule.size(), 0);
    for (int i = 0; i < lines; ++i) {
      const size_t w = static_cast<size_t>(writeOf[static_cast<size_t>(i)]);
      const int64_t at = rig.commits.committed.value(TimeOf(FinishMs(i)));
      latency.push_back(static_cast<double>(at - written[w].load()) / 1000.0);
      lastCommit[w] = std::max(lastCommit[w], at);
    }
    double drain = 0;
    for (size_t w = 0; w < schedule.size(); ++w)
      drain = std::max(drain, static_cast<double>(lastCommit[w] - written[w].load()) / 1000.0);
    state.counters["lines"] = lines;
    state.counters["p50_ms"] = Percentile(latency, 0.50);
    state.counters["p99_ms"] = Percentile(latency, 0.99);
    state.counters["max_ms"] = Percentile(latency, 1.0);
    if (bursts) {
      state.counters["drain_ms"] = drain;
    } else {
      // The floor on this disk at this pace: a bare one-row commit in the same folder, 5 a second.
      TBareWriter bare(rig.dir.filePath(QStringLiteral("bare.db3")));
      std::vector<double> floor;
      for (const TWrite& w : schedule) {
        const int64_t t0 = NowUs();
        bare.Commit(w.atMs);
        floor.push_back(static_cast<double>(NowUs() - t0) / 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + static_cast<int>(random() % 100)));
      }
      state.counters["bare_commit_p50_ms"] = Percentile(floor, 0.50);
      state.counters["bare_commit_p99_ms"] = Percentile(floor, 0.99);
    }
  }
}
BENCHMARK(BM_ConsoleFinishLatency)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FinishDbWork(benchmark::State& state) {
  const int racers = static_cast<int>(state.range(0));
  TConsoleRig rig(racers);
  TBareWriter bare(rig.dir.filePath(QStringLiteral("bare.db3")));
  rig.course->LoadRun();
  for (int i = 0; i < racers; ++i) rig.course->TimerStart(TimeOf(StartMs(i)), -1);
  int finished = 0;
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    if (finished == racers) {
      state.SkipWithError("more iterations than racers");
      break;
    }
    const QString tod = TimeOf(FinishMs(finished));
    const TClock::time_point t0 = TClock::now();
    rig.course->TimerFinish(tod, -1);
    const TClock::time_point t1 = TClock::now();
    bare.Commit(finished);
    const TClock::time_point t2 = TClock::now();
    ++finished;
    ours += t1 - t0;
    floor += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  if (rig.commits.committed.size() != finished) state.SkipWithError("a finish was not written");
  if (!rig.prompt.Log().empty()) state.SkipWithError(qPrintable(rig.prompt.Log().front().text));
  state.counters["us_per_finish"] = Seconds(ours) / finished * 1e6;
  state.counters["bare_us_per_commit"] = Seconds(floor) / finished * 1e6;
  state.counters["ratio"] = Seconds(ours) / Seconds(floor);
}
BENCHMARK(BM_FinishDbWork)->Arg(60)->Arg(600)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
