// Dispatch latency of the transports, in one run: a writer thread plays an ALGE Timy on one end
// of a pseudo-terminal pair (socat) that the serial transport reads through its reader thread,
// then the same schedule as the peer of the network training link. Both dispatch on the main
// thread's event loop. For each line, the delay from its write to its finish event is
// measured: a steady 5 lines a second, and bursts of 100 lines in one write. Counters: p50, p99
// and max in milliseconds (serial; "link_" the training link; p99_ratio = link / serial); for
// the bursts also the slowest burst's time from its write to its last line's event (drain) and
// from its first line's event to its last (backlog: what the dispatch pace costs).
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

#include "BenchStats.h"
#include "PtyPair.h"
#include "TcpPeer.h"
#include "TestSettingsStore.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/Serial.h"

namespace {

using TClock = std::chrono::steady_clock;

QString TimeOf(int i) {
  return QStringLiteral("10:%1:%2.1234")
      .arg(i / 60, 2, 10, QLatin1Char('0'))
      .arg(i % 60, 2, 10, QLatin1Char('0'));
}

QByteArray TimyFinish(int i, const char* end) {
  return (QStringLiteral(" 0001 C1  ") + TimeOf(i) + QStringLiteral(" 000001")).toLatin1() + end;
}

// The timer's side of a transport under test.
class TTimerSide {
 public:
  virtual ~TTimerSide() = default;
  virtual bool Write(const QByteArray& data) = 0;
  virtual const char* LineEnd() const = 0;
};

class TPtySide : public TTimerSide {
 public:
  explicit TPtySide(TPtyPair& pty) : fPty(pty) {}
  bool Write(const QByteArray& data) override { return fPty.Write(data); }
  const char* LineEnd() const override { return "\r"; }

 private:
  TPtyPair& fPty;
};

class TPeerSide : public TTimerSide {
 public:
  explicit TPeerSide(TTcpPeer& peer) : fPeer(peer) {}
  bool Write(const QByteArray& data) override { return fPeer.Send(data); }
  const char* LineEnd() const override { return "\r\n"; }

 private:
  TTcpPeer& fPeer;
};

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

// Plays the schedule into the transport and measures each line's delay from its write to its
// event.
TResult Play(TBaseSerial& serial, TTimerSide& timer, const std::vector<TWrite>& schedule) {
  TResult result;
  int lines = 0;
  std::vector<int> writeOf;  // line -> its write
  for (size_t w = 0; w < schedule.size(); ++w)
    for (int j = 0; j < schedule[w].lines; ++j, ++lines) writeOf.push_back(static_cast<int>(w));
  QHash<QString, int> index;
  for (int i = 0; i < lines; ++i) index.insert(TimeOf(i), i);
  std::vector<std::atomic<int64_t>> written(schedule.size());
  std::vector<int64_t> firstDispatch(schedule.size(), 0), lastDispatch(schedule.size(), 0);
  int dispatched = 0;
  serial.Handlers.OnSerialFinish = [&](const QString& time, int) {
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
      for (int j = 0; j < schedule[w].lines; ++j) chunk += TimyFinish(line++, timer.LineEnd());
      written[w].store(NowUs());
      timer.Write(chunk);
    }
  });
  WaitFor([&] { return dispatched == lines; }, schedule.back().atMs + 10000);
  writer.join();
  serial.Handlers.OnSerialFinish = nullptr;
  for (size_t w = 0; w < schedule.size(); ++w) {
    result.drainMs =
        std::max(result.drainMs, static_cast<double>(lastDispatch[w] - written[w].load()) / 1000.0);
    result.backlogMs =
        std::max(result.backlogMs, static_cast<double>(lastDispatch[w] - firstDispatch[w]) / 1000.0);
  }
  result.ok = dispatched == lines;
  return result;
}

// The serial transport on a pseudo-terminal, then the training link, on the same schedule.
struct TBoth {
  TResult serial, link;
};

TBoth Measure(const std::vector<TWrite>& schedule) {
  TBoth both;
  EnsureCoreApp();
  TTestSettingsStore store;
  store.WriteString("Setup Dialog", "Timer", "Alge Timy");
  store.WriteString("Setup Dialog", "Scoreboard Port", "None");
  {
    TPtyPair pty;
    if (!pty.Ok()) return both;
    store.WriteString("Setup Dialog", "Timer Port", pty.PortA());
    std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
    if (!serial) return both;
    TPtySide side(pty);
    both.serial = Play(*serial, side, schedule);
  }
  store.WriteString("Setup Dialog", "Timer Port", "Training");
  SetTimerNetworkPort(FreeTcpPort());
  std::unique_ptr<TBaseSerial> link = CreateSerial(nullptr, nullptr, false);
  TTcpPeer peer;
  if (!link || !peer.Connect(static_cast<uint16_t>(TimerNetworkPort()))) return both;
  peer.Read(9, 2000);  // the greeting
  TPeerSide side(peer);
  both.link = Play(*link, side, schedule);
  SetTimerNetworkPort(-1);
  return both;
}

void Report(benchmark::State& state, const TBoth& r) {
  if (!r.serial.ok || !r.link.ok) {
    state.SkipWithError("the lines did not all arrive (is socat installed?)");
    return;
  }
  state.counters["lines"] = static_cast<double>(r.serial.latencyMs.size());
  state.counters["p50_ms"] = Percentile(r.serial.latencyMs, 0.50);
  state.counters["p99_ms"] = Percentile(r.serial.latencyMs, 0.99);
  state.counters["max_ms"] = Percentile(r.serial.latencyMs, 1.0);
  state.counters["link_p50_ms"] = Percentile(r.link.latencyMs, 0.50);
  state.counters["link_p99_ms"] = Percentile(r.link.latencyMs, 0.99);
  state.counters["link_max_ms"] = Percentile(r.link.latencyMs, 1.0);
  state.counters["p99_ratio"] = Percentile(r.link.latencyMs, 0.99) / Percentile(r.serial.latencyMs, 0.99);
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
    const TBoth r = Measure(schedule);
    Report(state, r);
    state.counters["drain_ms"] = r.serial.drainMs;
    state.counters["backlog_ms"] = r.serial.backlogMs;
    state.counters["link_drain_ms"] = r.link.drainMs;
    state.counters["link_backlog_ms"] = r.link.backlogMs;
  }
}
BENCHMARK(BM_LatencyBurst100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
