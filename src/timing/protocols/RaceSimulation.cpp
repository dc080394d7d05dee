/*
 * Plays a race on a timer and returns the lines it would print. SimulateRace draws random values
 * for each racer and plans every line as a microsecond offset with a planning counter. It sorts
 * the plan by offset, using the counter to break ties. It then numbers each line's memory in print
 * order and lets TTimerLineComposer build its text. Splits and finishes are pushed later where
 * needed, so every racer passes each split and the finish after the racer who started before.
 */
#include "timing/protocols/RaceSimulation.h"

#include <algorithm>
#include <random>

#include "common/Assert.h"

namespace {

// Uniform in [0, 1) from the generator's raw output, which the standard fixes for every
// library: the same seed gives the same race on every build.
class TRandom {
 public:
  explicit TRandom(uint32_t seed) : fEngine(seed) {}
  // mt19937 yields 0..2^32-1, so dividing by 2^32 keeps the result below 1.
  double Next() { return static_cast<double>(fEngine()) / 4294967296.0; }

 private:
  std::mt19937 fEngine;
};

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTick = 100;  // the timers count ten-thousandths
constexpr double kDNFChance = 0.08;

// Truncates toward zero to a whole number of ticks: 1234.9 µs becomes 1234, then 1200.
int64_t Ticks(double micros) {
  return static_cast<int64_t>(micros) / kTick * kTick;
}

struct TPlanned {
  int64_t offset;
  int order;  // lines at the same moment keep the order they were planned in
  TTimerLineEvent event;
  QString what;
};

}  // namespace

std::vector<TSimulatedLine> SimulateRace(const TTimerLineComposer& composer, const TRaceSimulationOptions& options,
                                         int64_t startOfDay) {
  // At least one racer, at most four digits of racer number, and a positive interval.
  GL_ASSERT(options.racers >= 1 && options.racers <= 9999 && options.interval > 0);
  const ITimer& timer = composer.Timer();
  const bool master = timer.GetTimerParameters().trMaster;
  const TFilterKind model = timer.GetSerialFilter();
  // The TdC and the Microgate print the racer's number on each line; the others count lines.
  const bool numbersRacers = master || model == TFilterKind::TdC || model == TFilterKind::Microgate;

  std::vector<int> splits;  // the split numbers the timer has channels for
  for (int n = 1; n <= 5; ++n)
    if (composer.Prints(TTimerLineKind::Split, n)) splits.push_back(n);
  // k is the number of splits the timer has channels for, 0 to 5; index j into splits and at
  // refers to the j-th of them, not split number j+1.
  const int k = static_cast<int>(splits.size());

  const double s = options.interval * kSecond;
  // The bib line leads the start by the lesser of 5 s and 30% of the interval. With a 30 s
  // interval, 0.3·30e6 = 9e6 µs, so bibLead is 5,000,000 and the first start is at 6,000,000
  // before jitter.
  const int64_t bibLead = Ticks(std::min(5.0 * kSecond, 0.3 * s));
  const int64_t firstStart = kSecond + bibLead;

  TRandom random(options.seed);
  std::vector<TPlanned> plan;
  int order = 0;
  // The running order value lets the sort keep lines at the same offset in the order they were
  // added, for example finish before run time before total time.
  auto add = [&](int64_t offset, TTimerLineKind kind, int racer, int64_t micros, const QString& what, int split = 0) {
    TTimerLineEvent e;
    e.kind = kind;
    e.split = split;
    e.number = racer;
    e.micros = micros;
    plan.push_back({offset, order++, e, what + QStringLiteral(" #%1").arg(racer)});
  };

  int64_t lastFinish = 0;
  std::vector<int64_t> lastSplit(static_cast<size_t>(k), 0);
  for (int racer = 1; racer <= options.racers; ++racer) {
    // Every racer draws the same numbers, whatever the model prints.
    const double jitter = random.Next(), pace = random.Next(), sectionPace = random.Next();
    // Drawn for every racer so the random sequence does not depend on the model; only the Master
    // variants use it.
    const bool dnf = random.Next() < kDNFChance;
    // How many splits a racer who does not finish still passes, 0..k, since Next stays below 1.
    const int passed = static_cast<int>(random.Next() * (k + 1));

    // Racer 3 with jitter 0.5 and a 30 s interval: (2 + 0.15)·30e6 = 64,500,000, plus firstStart.
    const int64_t start = firstStart + Ticks((racer - 1 + 0.3 * jitter) * s);
    // The run lasts 1.6 to 2.6 intervals, but never ends within 0.1 interval of the previous
    // racer's finish, so finishes stay in start order.
    int64_t finish = std::max(start + Ticks(s * (1.6 + pace)), lastFinish + Ticks(0.1 * s));
    std::vector<int64_t> at(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) {
      // Split j sits at (j+1)/(k+1) of the run, stretched or shrunk by up to 5%. With k = 2, j = 0
      // and sectionPace 0.5, the share is exactly 1/3.
      const double share = (j + 1.0) / (k + 1) * (1 + (sectionPace - 0.5) * 0.1);
      int64_t t = start + Ticks((finish - start) * share);
      // Keeps this split at least 0.05 interval after the previous racer passed the same split.
      t = std::max(t, lastSplit[static_cast<size_t>(j)] + Ticks(0.05 * s));
      // Keeps each split after the racer's own previous split.
      if (j > 0) t = std::max(t, at[static_cast<size_t>(j - 1)] + Ticks(0.01 * s));
      at[static_cast<size_t>(j)] = t;
    }
    // The finish may have to move back so it comes after a last split that was pushed later.
    if (k > 0) finish = std::max(finish, at.back() + Ticks(0.01 * s));
    lastFinish = finish;
    for (int j = 0; j < k; ++j) lastSplit[static_cast<size_t>(j)] = at[static_cast<size_t>(j)];

    // Only Master racers can fail to finish, because only those timers print a DNF line.
    const bool finishes = !(master && dnf);
    if (composer.Prints(TTimerLineKind::Bib)) add(start - bibLead, TTimerLineKind::Bib, racer, 0, "bib");
    add(start, TTimerLineKind::Start, racer, startOfDay + start, "start");
    // A finishing racer passes every split; a DNF racer passes only the first passed of them.
    for (int j = 0; j < k && (finishes || j < passed); ++j) {
      const int64_t t = at[static_cast<size_t>(j)];
      // Net-split models print the time since the start, and the others print the time of day.
      const int64_t shown = timer.GetNetSplits() ? t - start : startOfDay + t;
      add(t, TTimerLineKind::Split, racer, shown, QStringLiteral("split %1").arg(splits[static_cast<size_t>(j)]),
          splits[static_cast<size_t>(j)]);
    }
    if (!finishes) {
      // The DNF line takes the finish moment; no finish, run time or total time lines follow for
      // that racer.
      add(finish, TTimerLineKind::DNF, racer, startOfDay + finish, "DNF");
      continue;
    }
    add(finish, TTimerLineKind::Finish, racer, startOfDay + finish, "finish");
    if (composer.Prints(TTimerLineKind::RunTime)) add(finish, TTimerLineKind::RunTime, racer, finish - start, "run time");
    // The Master variant of the TdC prints the run time only.
    if (composer.Prints(TTimerLineKind::TotalTime) && !(master && model == TFilterKind::TdC))
      add(finish, TTimerLineKind::TotalTime, racer, finish - start, "total time");
  }

  // Orders the plan by offset and breaks ties by planning order, so the result is the same on
  // every library's sort.
  std::sort(plan.begin(), plan.end(), [](const TPlanned& a, const TPlanned& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
  });
  std::vector<TSimulatedLine> lines;
  lines.reserve(plan.size());
  // Memory counts lines from 1 in print order; models that do not number racers print this count
  // as the number.
  int memory = 0;
  for (TPlanned& p : plan) {
    p.event.memory = ++memory;
    if (!numbersRacers) p.event.number = memory;
    lines.push_back({p.offset, composer.Compose(p.event), p.what});
  }
  return lines;
}
