// Cost of ranking a result list: the result order with its keys read once per row, the
// grouping by class, the whole printed list (order, places, sections), and for comparison a
// library sort that reads the texts at every comparison, as a grid sort with the bare row
// comparison does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "eventdata/TimeClass.h"
#include "scoring/RacerRows.h"
#include "scoring/ResultList.h"
#include "scoring/ResultRanking.h"
#include "scoring/startorder/ClassOrder.h"

namespace {

// A two-run race of n racers: most finish both runs with times from a few hundred
// hundredths (many ties), the others carry every state word; eleven class texts.
TRacerRowTable MakeRows(int n) {
  std::mt19937 rng(20240117);
  std::uniform_int_distribution<int> hundredths(5000, 5400);
  std::uniform_int_distribution<int> fate(0, 99);
  const char* const words[] = {"NPS", "DNQ", "DNS", "", "DNF", "DSQ"};
  const char* const classes[] = {"U8",  "U10", "U12", "U14",    "U16", "U18",
                                 "U21", "U19", "U15", "Junior", "u16"};
  TRacerRowTable t(TwoRunGS);
  for (int i = 0; i < n; ++i) {
    QString runs[2];
    int64_t micros[2] = {-1, -1};
    for (int r = 0; r < 2; ++r) {
      const int f = fate(rng);
      if (f < 10) {
        runs[r] = QString::fromUtf8(words[f % 6]);
      } else {
        micros[r] = int64_t{hundredths(rng)} * 10'000;
        runs[r] = RunTimeToHundredths(MicrosToTime(micros[r]));
      }
    }
    const QString total = micros[0] >= 0 && micros[1] >= 0
                              ? RunTimeToHundredths(MicrosToTime(micros[0] + micros[1]))
                              : QString();
    t.AddRow({QString::number(i + 1), QString::number(i + 1), QString(), QStringLiteral("2008"),
              QString::fromUtf8(classes[fate(rng) % 11]), i % 2 ? QStringLiteral("M") : QStringLiteral("F"),
              QStringLiteral("USA"), QStringLiteral("TEAM"), QStringLiteral("RACER, %1").arg(i + 1),
              QStringLiteral("999.99"), runs[0], runs[1], total});
  }
  return t;
}

void BM_ResultOrder(benchmark::State& state) {
  const TRacerRowTable t = MakeRows(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ResultOrder(t, AllRows(t.RowCount()), rtCombined));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResultOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ResultOrderSortedAlready(benchmark::State& state) {
  TRacerRowTable t = MakeRows(static_cast<int>(state.range(0)));
  t.Reorder(ResultOrder(t, AllRows(t.RowCount()), rtCombined));
  for (auto _ : state) benchmark::DoNotOptimize(ResultOrder(t, AllRows(t.RowCount()), rtCombined));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResultOrderSortedAlready)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ClassGenderOrder(benchmark::State& state) {
  SetRaceClassOrder(TRaceClassOrder());
  const TRacerRowTable t = MakeRows(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(ClassGenderOrder(t, AllRows(t.RowCount()), rtCombined, false));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassGenderOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildResultList(benchmark::State& state) {
  const TRacerRowTable t = MakeRows(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BuildResultList(t, AllRows(t.RowCount()), rtCombined, false));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildResultList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_StableSortWithRowComparison(benchmark::State& state) {
  const TRacerRowTable t = MakeRows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<int> rows = AllRows(t.RowCount());
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return CompareResultRows(t, a, b, rtCombined) < 0; });
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StableSortWithRowComparison)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
