// Sorting the string grid as the racer list uses it: 5 000 rows, shown on the offscreen
// platform, each sort starting from the same shuffled order.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <random>

#include "ui/StringRowGrid.h"

namespace {

// Creates one QApplication on the first call and returns the same one afterwards; it is never
// deleted. The offscreen platform is forced only when QT_QPA_PLATFORM is unset, so the grid can be
// shown without a display.
QApplication& App() {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication needs them to stay valid for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "bench_ui";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Each row has four columns: the start number i+1, a bib with " *" appended when it is a multiple
// of 7 (14 becomes "14 *"), a name followed by a number below 1000, and a time "1:SS.HH". The
// fixed seed 42 makes every call return the same rows.
std::vector<TStringRowModel::TRow> RacerRows(int n) {
  static const char* kNames[] = {"Moser", "Achs", "Berger", "Meier", "Zurbriggen", "Odermatt", "Shiffrin",
                                 "Hirscher", "Feuz", "Gut", "Holdener", "Suter", "Gisin", "Caviezel"};
  std::mt19937 rng(42);
  std::vector<TStringRowModel::TRow> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i) {
    // rng() % 900 gives 0..899, so bibs run from 1 to 900 and can repeat.
    const int bib = static_cast<int>(rng() % 900) + 1;
    rows.push_back({QString::number(i + 1), QString::number(bib) + (bib % 7 == 0 ? " *" : ""),
                    QStringLiteral("%1 %2").arg(QString::fromLatin1(kNames[rng() % 14])).arg(rng() % 1000),
                    QStringLiteral("1:%1.%2").arg(rng() % 60, 2, 10, QLatin1Char('0')).arg(rng() % 100, 2, 10,
                                                                                            QLatin1Char('0'))});
  }
  return rows;
}

// The grid is built and shown once. Before each timed sort the rows are reloaded with timing
// paused, so every iteration sorts the same unsorted order rather than rows that are already
// sorted.
template <class Sort>
void RunSort(benchmark::State& state, Sort sort) {
  App();
  TStringRowGrid grid;
  grid.SetShowHourGlass(false);
  grid.SetHeader({"St #", "Bib", "Name", "Time"});
  grid.resize(800, 600);
  grid.show();
  const auto rows = RacerRows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    grid.SetRows(rows);
    state.ResumeTiming();
    sort(grid);
  }
  // Items are rows per sort times iterations, so the report gives rows sorted per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GridTextSort(benchmark::State& state) {
  RunSort(state, [](TStringRowGrid& g) { g.Sort(2); });
}

void BM_GridTextSortDescending(benchmark::State& state) {
  RunSort(state, [](TStringRowGrid& g) {
    g.SetSortDirection(sdDescending);
    g.Sort(2);
  });
}

void BM_GridIntegerSort(benchmark::State& state) {
  RunSort(state, [](TStringRowGrid& g) { g.IntegerSort(1); });
}

void BM_GridCustomSort(benchmark::State& state) {
  RunSort(state, [](TStringRowGrid& g) {
    // Orders rows by the time column (index 3) using plain string comparison.
    g.CustomSort([](const TStringRowGrid& grid, int a, int b) { return QString::compare(grid.Cell(3, a), grid.Cell(3, b)); });
  });
}

}  // namespace

// The text sort runs at 300 and at 5000 rows to show how its cost grows; the other sorts run only
// at 5000.
BENCHMARK(BM_GridTextSort)->Arg(300)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridTextSortDescending)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridIntegerSort)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridCustomSort)->Arg(5000)->Unit(benchmark::kMicrosecond);
