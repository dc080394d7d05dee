// Dispatch latency of the serial transport: a writer thread plays an ALGE Timy on one end of a
// pseudo-terminal pair (socat); the transport reads the other end through its reader thread
// and dispatches on the main thread's event loop. For each line, the delay from its write to
// its finish event is measured: a steady 5 lines a second, and bursts of 100 lines in one
// write. Counters: p50, p99 and max in milliseconds; for the bursts also the slowest burst's
// time from its write to its last line's event (drain) and from its first line's event to its
// last (backlog: what the dispatch pace costs).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "PtyPair.h"
#include "TestSettingsStore.h"
#include "timing/transport/Serial.h"

namespace {

using TClock = std::chrono::steady_clock;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(TClock::now().time_since_epoch()).count();
}

QString TimeOf(int i) {
  return QStringLiteral("10:%1:%2.1234")
      .arg(i / 60, 2, 10, QLatin1Char('0'))
      .arg(i % 60, 2, 10, QLatin1Char('0'));
}

QByteArray TimyFinish(int i) {
  return (QStringLiteral(" 0001 C1  ") + TimeOf(i) + QStringLiteral(" 000001\r")).toLatin1();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

struct TResult {
  std::vector<double> latencyMs;
  double drainMs = 0;    // the slowest write: its write to the dispatch of its last line
  double backlogMs = 0;  // the slowest write: its first line's dispatch to its last line's
  bool ok = false;
};

// One write of `lines` lines at `atMs` after the start.
struct TWrite {
  int atMs;
  int lines;
};

// Plays the schedule and measures each line's delay from its write to its event.
TResult Measure(const std::vector<TWrite>& schedule) {
  TResult result;
  EnsureCoreApp();
  TPtyPair pty;
  if (!pty.Ok()) return result;
  TTestSettingsStore store;
  store.WriteString("Setup Dialog", "Timer", "Alge Timy");
  store.WriteString("Setup Dialog", "Timer Port", pty.PortA());
  store.WriteString("Setup Dialog", "Scoreboard Port", "None");
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
  if (!serial) return result;

  int lines = 0;
  std::vector<int> writeOf;  // line -> its write
  for (size_t w = 0; w < schedule.size(); ++w)
    for (int j = 0; j < schedule[w].lines; ++j, ++lines) writeOf.push_back(static_cast<int>(w));
  QHash<QString, int> index;
  for (int i = 0; i < lines; ++i) index.insert(TimeOf(i), i);
  std::vector<std::atomic<int64_t>> written(schedule.size());
  std::vector<int64_t> firstDispatch(schedule.size(), 0), lastDispatch(schedule.size(), 0);
  int dispatched = 0;
  serial->Handlers.OnSerialFinish = [&](const QString& time, int) {
    const int64_t now = NowUs();
    const int i = index.value(time, -1);
    if (i < 0) return;
    const size_t w = static_cast<size_t>(writeOf[static_cast<size_t>(i)]);
    result.latencyMs.push_back(static_cast<double>(now - written[w].load()) / 1000.0);
    if (firstDispatch[w] == 0) firstDispatch[w] = now;
    lastDispatch[w] = now;
    ++dispatched;
  };
  Spin(300);  // the reader is waiting for input

  std::thread writer([&] {
    const TClock::time_point start = TClock::now();
    int line = 0;
    for (size_t w = 0; w < schedule.size(); ++w) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(schedule[w].atMs));
      QByteArray chunk;
      for (int j = 0; j < schedule[w].lines; ++j) chunk += TimyFinish(line++);
      written[w].store(NowUs());
      pty.Write(chunk);
    }
  });
  WaitFor([&] { return dispatched == lines; }, schedule.back().atMs + 10000);
  writer.join();
  for (size_t w = 0; w < schedule.size(); ++w) {
    result.drainMs =
        std::max(result.drainMs, static_cast<double>(lastDispatch[w] - written[w].load()) / 1000.0);
    result.backlogMs =
        std::max(result.backlogMs, static_cast<double>(lastDispatch[w] - firstDispatch[w]) / 1000.0);
  }
  result.ok = dispatched == lines;
  return result;
}

void Report(benchmark::State& state, const TResult& r) {
  if (!r.ok) {
    state.SkipWithError("the lines did not all arrive (is socat installed?)");
    return;
  }
  state.counters["lines"] = static_cast<double>(r.latencyMs.size());
  state.counters["p50_ms"] = Percentile(r.latencyMs, 0.50);
  state.counters["p99_ms"] = Percentile(r.latencyMs, 0.99);
  state.counters["max_ms"] = Percentile(r.latencyMs, 1.0);
}

// The writes fall at random moments of the 100 ms poll (fixed seed: the same run each time).
int Jitter(std::mt19937& random) {
  return std::uniform_int_distribution<int>(0, 99)(random);
}

// 100 lines, one every 200 ms on average.
void BM_LatencySteady5PerSecond(benchmark::State& state) {
  std::mt19937 random(12);
  std::vector<TWrite> schedule;
  for (int i = 0; i < 100; ++i) schedule.push_back({i * 200 + Jitter(random), 1});
  for (auto _ : state) Report(state, Measure(schedule));
}
BENCHMARK(BM_LatencySteady5PerSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Ten bursts of 100 lines in one write, half a second apart.
void BM_LatencyBurst100(benchmark::State& state) {
  std::mt19937 random(34);
  std::vector<TWrite> schedule;
  for (int k = 0; k < 10; ++k) schedule.push_back({k * 500 + Jitter(random), 100});
  for (auto _ : state) {
    const TResult r = Measure(schedule);
    Report(state, r);
    state.counters["drain_ms"] = r.drainMs;
    state.counters["backlog_ms"] = r.backlogMs;
  }
}
BENCHMARK(BM_LatencyBurst100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
