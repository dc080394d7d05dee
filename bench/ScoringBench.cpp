// Cost of scoring a race: the whole CalculatePoints on large two-run races, and one race-points
// computation as the racer grid makes it per row.
#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "eventdata/TimeClass.h"
#include "scoring/Config.h"
#include "scoring/RaceEntries.h"
#include "scoring/ScoreRace.h"

namespace {

// A two-run giant slalom of n racers: most finish both runs (hundredths from a fixed seed, so
// some totals tie), a few did not start, did not finish or were disqualified, a few are hidden.
TRaceEntries MakeRace(int n) {
  std::mt19937 rng(20240117);
  std::uniform_int_distribution<int> runHundredths(5500, 7500);
  std::uniform_int_distribution<int> fate(0, 99);
  std::uniform_real_distribution<double> points(5.0, 400.0);
  TRaceEntries race;
  const int64_t start = int64_t{10} * 3600 * kMicrosPerSecond;
  for (int i = 0; i < n; ++i) {
    TRunTime rt;
    for (int run = 1; run <= 2; ++run) {
      const int f = fate(rng);
      if (f < 3) {
        rt.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
      } else if (f < 8) {
        rt.Init(run, f < 6 ? TRacerState::DNF : TRacerState::DSQ, MicrosToTime(start), NoTime, NoTime);
      } else {
        const int64_t finish = start + int64_t{runHundredths(rng)} * 10'000;
        rt.Init(run, TRacerState::Timed, MicrosToTime(start), MicrosToTime(finish), NoTime);
      }
    }
    TSkiRacerRecord r;
    r.srRunTime = &rt;
    r.SetBib(QString::number(i + 1));
    r.SetName(QStringLiteral("RACER, Number %1").arg(i + 1));
    r.srStartNumber = static_cast<SkierRange>(std::min(i + 1, 9999));
    r.srIsHidden = fate(rng) == 0;
    for (double& p : r.srFISPoints) p = std::round(points(rng) * 100) / 100;
    r.srUSSAPoints = r.srFISPoints;
    race.Add(r);
  }
  return race;
}

void BM_CalculatePoints(benchmark::State& state) {
  TRaceEntries race = MakeRace(static_cast<int>(state.range(0)));
  const TRacerRefList list = race.All();
  TScoreRace score;
  score.SetRacerList(&list);
  score.SetRaceType(TwoRunGS);
  score.SetFValue(1010);
  score.SetMaxSeed(MaxSeedPoints(false, rpGiantSlalom));
  for (auto _ : state) {
    score.CalculatePoints();
    benchmark::DoNotOptimize(score.Penalty());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalculatePoints)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CalcRacePoints(benchmark::State& state) {
  const Currency best = TimeToSecondsCurrency(StrToRunTime("1:01.23"));
  std::vector<TDateTime> times;
  for (int h = 6123; h < 6123 + 64; ++h) times.push_back(MicrosToTime(int64_t{h} * 10'000));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CalcRacePoints(1010, best, times[i]));
    if (++i == times.size()) i = 0;
  }
}
BENCHMARK(BM_CalcRacePoints);

}  // namespace
