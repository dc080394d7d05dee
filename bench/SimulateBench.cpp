// The timer simulator on a pseudo-terminal pair (socat); a reader thread drains the device's
// side and stamps every line that arrives.
// - Replay at speed 0: "simulate --replay" of a 10 000-line capture, as fast as the port takes
//   it, against a bare loop writing the same bytes line by line, in turns (medians; ratio =
//   simulate / bare).
// - Pace: a replay at speed 1 of lines 10 to 40 ms apart; each line's lateness against the
//   capture's own spacing, measured where the lines arrive (p50, p99, max in milliseconds),
//   from the line that came soonest after its time.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "BenchStats.h"
#include "PtyPair.h"
#include "app/cli/Cli.h"
#include "timing/protocols/RaceSimulation.h"
#include "timing/protocols/Timers.h"

namespace {

using TClock = std::chrono::steady_clock;

// Drains the device's side of the pair on a thread of its own, stamping each line end.
class TDrain {
 public:
  explicit TDrain(const QString& port) {
    fFd = ::open(port.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    fThread = std::thread([this] { Run(); });
  }
  ~TDrain() {
    fStop = true;
    fThread.join();
    if (fFd >= 0) ::close(fFd);
  }
  bool Ok() const { return fFd >= 0; }
  // Waits until count bytes have arrived; false after timeoutMs.
  bool WaitForBytes(int64_t count, int timeoutMs) const {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (fBytes.load() < count) {
      if (TClock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(fLock);
    fBytes = 0;
    fLineEnds.clear();
  }
  // Arrival of each line end, microseconds.
  std::vector<int64_t> LineEnds() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fLineEnds;
  }

 private:
  void Run() {
    char buf[65536];
    while (!fStop) {
      pollfd p{fFd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fFd, buf, sizeof buf);
      if (n <= 0) continue;
      const int64_t now = NowUs();
      std::lock_guard<std::mutex> lock(fLock);
      for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == '\r') fLineEnds.push_back(now);
      fBytes += n;
    }
  }

  int fFd = -1;
  std::atomic<bool> fStop{false};
  std::atomic<int64_t> fBytes{0};
  mutable std::mutex fLock;
  std::vector<int64_t> fLineEnds;
  std::thread fThread;
};

// A pseudo-terminal pair whose device side is drained.
struct TDrainedPty {
  TPtyPair pty;
  TDrain drain{pty.PortB()};
  // Whether both sides are open; else the benchmark is skipped with the reason.
  bool Ok(benchmark::State& state) const {
    if (!pty.Ok()) state.SkipWithError("no pseudo-terminals (is socat installed?)");
    else if (!drain.Ok()) state.SkipWithError("cannot open the device's side");
    return pty.Ok() && drain.Ok();
  }
};

// A Timy capture: each line, with its time of day.
struct TCapture {
  QByteArray bytes;  // as the port carries it: every line ends in CR
  int lines = 0;
};

TCapture WriteCapture(const QString& path, const std::vector<QString>& lines) {
  TCapture c;
  for (const QString& l : lines) c.bytes += l.toLatin1() + '\r';
  c.lines = static_cast<int>(lines.size());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(c.bytes);
  return c;
}

// simulate, its output thrown away as a terminal would show it.
int Simulate(const QStringList& args) {
  QFile null(QStringLiteral("/dev/null"));
  null.open(QIODevice::WriteOnly);
  QTextStream out(&null), err(stderr);
  return RunCli(QStringList{"simulate"} + args, out, err);
}

void BM_ReplaySpeed0_10000Lines(benchmark::State& state) {
  EnsureCoreApp();
  QTemporaryDir dir;
  const ITimer& timy = *FindTimer("Alge Timy", false);
  TRaceSimulationOptions race;
  race.racers = 5000;  // a start and a finish each
  race.interval = 20;
  race.seed = 1;
  std::vector<QString> lines;
  for (const TSimulatedLine& l : SimulateRace(TTimerLineComposer(timy, DefaultTimerChannels(timy)), race, 0))
    lines.push_back(l.text);
  const QString path = dir.filePath("timy-10000.cap");
  const TCapture capture = WriteCapture(path, lines);

  TDrainedPty link;
  if (!link.Ok(state)) return;
  TPtyPair& pty = link.pty;
  TDrain& drain = link.drain;
  std::vector<double> bareMs, simulateMs;  // one per iteration: the two take turns
  for (auto _ : state) {
    // The bare loop: one write per line, as the simulator writes them.
    drain.Reset();
    const int fd = ::open(pty.PortA().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
    int64_t t0 = NowUs();
    for (const QString& l : lines) {
      const QByteArray b = l.toLatin1() + '\r';
      for (qsizetype done = 0; done < b.size();) {
        const ssize_t n = ::write(fd, b.constData() + done, static_cast<size_t>(b.size() - done));
        if (n > 0) done += n;
      }
    }
    const bool bareOk = drain.WaitForBytes(capture.bytes.size(), 60000);
    bareMs.push_back(static_cast<double>(NowUs() - t0) / 1000.0);
    ::close(fd);

    drain.Reset();
    t0 = NowUs();
    const int rc = Simulate({"--timer", "timy", "--port", pty.PortA(), "--replay", path, "--speed", "0"});
    const bool simOk = rc == 0 && drain.WaitForBytes(capture.bytes.size(), 60000);
    simulateMs.push_back(static_cast<double>(NowUs() - t0) / 1000.0);
    if (!bareOk || !simOk) {
      state.SkipWithError("the lines did not all arrive");
      return;
    }
  }
  // Medians: a busy machine slows single runs of either.
  state.counters["lines"] = capture.lines;
  state.counters["bare_ms"] = Percentile(bareMs, 0.5);
  state.counters["simulate_ms"] = Percentile(simulateMs, 0.5);
  state.counters["ratio"] = Percentile(simulateMs, 0.5) / Percentile(bareMs, 0.5);
}
BENCHMARK(BM_ReplaySpeed0_10000Lines)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaceLatenessAtSpeed1(benchmark::State& state) {
  EnsureCoreApp();
  QTemporaryDir dir;
  // 400 Timy finishes 10 to 40 ms apart (fixed seed).
  std::mt19937 random(5);
  std::vector<QString> lines;
  std::vector<int64_t> dueUs;
  int64_t t = 10LL * 3600 * 1'000'000;
  for (int i = 0; i < 400; ++i) {
    t += std::uniform_int_distribution<int>(10'000, 40'000)(random);
    dueUs.push_back(t);
    lines.push_back(QStringLiteral(" %1 C1  ").arg(i % 10000, 4, 10, QLatin1Char('0')) + TimerTimeText(t, 4) +
                    QStringLiteral(" 00"));
  }
  const QString path = dir.filePath("timy-pace.cap");
  const TCapture capture = WriteCapture(path, lines);

  TDrainedPty link;
  if (!link.Ok(state)) return;
  TPtyPair& pty = link.pty;
  TDrain& drain = link.drain;
  std::vector<double> latenessMs;
  for (auto _ : state) {
    drain.Reset();
    const int rc = Simulate({"--timer", "timy", "--port", pty.PortA(), "--replay", path, "--speed", "1"});
    if (rc != 0 || !drain.WaitForBytes(capture.bytes.size(), 10000) ||
        drain.LineEnds().size() != static_cast<size_t>(capture.lines)) {
      state.SkipWithError("the lines did not all arrive");
      return;
    }
    // The line that came soonest after its time sets the zero (the run's start is the
    // simulator's own): each line's lateness is how much later than that one it came.
    const std::vector<int64_t> at = drain.LineEnds();
    int64_t soonest = INT64_MAX;
    for (size_t i = 0; i < at.size(); ++i) soonest = std::min(soonest, at[i] - dueUs[i]);
    for (size_t i = 0; i < at.size(); ++i) latenessMs.push_back(static_cast<double>(at[i] - dueUs[i] - soonest) / 1000.0);
  }
  state.counters["lines"] = capture.lines;
  state.counters["late_p50_ms"] = Percentile(latenessMs, 0.50);
  state.counters["late_p99_ms"] = Percentile(latenessMs, 0.99);
  state.counters["late_max_ms"] = Percentile(latenessMs, 1.0);
}
BENCHMARK(BM_PaceLatenessAtSpeed1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
