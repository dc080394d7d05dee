// Dispatch latency of the serial transport: a writer thread plays an ALGE Timy on one end of a
// pseudo-terminal pair (socat); the transport reads the other end through its reader thread
// and dispatches on the main thread's event loop. For each line, the delay from its write to
// its finish event is measured: a steady 5 lines a second, and a burst of 100 lines in one
// write. Counters: p50, p99 and max in milliseconds; for the burst also the time until the
// last line was dispatched.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "MemoryPersistenceServer.h"
#include "PtyPair.h"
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
  double drainMs = 0;  // first write to last dispatch
  bool ok = false;
};

// Writes `lines` lines, `perWrite` at a time, every intervalMs, and measures each line's delay.
TResult Measure(int lines, int perWrite, int intervalMs) {
  TResult result;
  EnsureCoreApp();
  TPtyPair pty;
  if (!pty.Ok()) return result;
  TMemoryPersistenceServer store;
  store.WriteString("Setup Dialog", "Timer", "Alge Timy");
  store.WriteString("Setup Dialog", "Timer Port", pty.PortA());
  store.WriteString("Setup Dialog", "Scoreboard Port", "None");
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
  if (!serial) return result;

  QHash<QString, int> index;
  for (int i = 0; i < lines; ++i) index.insert(TimeOf(i), i);
  std::vector<std::atomic<int64_t>> written(static_cast<size_t>(lines));
  int dispatched = 0;
  int64_t lastDispatch = 0;
  serial->Handlers.OnSerialFinish = [&](const QString& time, int) {
    const int64_t now = NowUs();
    const int i = index.value(time, -1);
    if (i < 0) return;
    result.latencyMs.push_back(static_cast<double>(now - written[static_cast<size_t>(i)].load()) / 1000.0);
    ++dispatched;
    lastDispatch = now;
  };
  Spin(300);  // the reader is waiting for input

  std::thread writer([&] {
    for (int i = 0; i < lines; i += perWrite) {
      QByteArray chunk;
      const int64_t at = NowUs();
      for (int j = i; j < std::min(lines, i + perWrite); ++j) {
        written[static_cast<size_t>(j)].store(at);
        chunk += TimyFinish(j);
      }
      pty.Write(chunk);
      if (intervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
  });
  const int64_t first = NowUs();
  WaitFor([&] { return dispatched == lines; }, lines * std::max(intervalMs, 1) + 5000);
  writer.join();
  result.drainMs = static_cast<double>(lastDispatch - first) / 1000.0;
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

void BM_LatencySteady5PerSecond(benchmark::State& state) {
  for (auto _ : state) Report(state, Measure(100, 1, 200));
}
BENCHMARK(BM_LatencySteady5PerSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_LatencyBurst100(benchmark::State& state) {
  for (auto _ : state) {
    const TResult r = Measure(100, 100, 0);
    Report(state, r);
    state.counters["drain_ms"] = r.drainMs;
  }
}
BENCHMARK(BM_LatencyBurst100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
