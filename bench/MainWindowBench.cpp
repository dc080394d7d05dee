// The main window over real event files, on the offscreen platform: start-up to an idle
// window with a 5 000-racer event, opening a race of 500 racers against a bare read of the
// same RacerView rows (and the grid fill on its own), a burst of 500 racer change
// notifications while a sort column is set, and every column of a 5 000-racer grid sorted
// against a bare sort of the same rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <random>

#include "BenchUtil.h"
#include "app/EventFilesDb.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppConfig.h"
#include "app/logic/DemoEvent.h"
#include "app/settings/IniPersistenceServer.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "common/RowSort.h"
#include "eventdata/FileEvent.h"
#include "eventdata/SkiRacerStream.h"
#include "eventdata/TimeClass.h"
#include "scoring/RacerRows.h"
#include "scoring/startorder/ClassOrder.h"
#include "ui/StringRowGrid.h"

namespace {

QApplication& App() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_mainwindow";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    InitNumericLocale();
    return a;
  }();
  return *app;
}

// A settings file and a data folder of their own, a silent operator, and an event of one
// race of `racers` racers from the sample event generator.
class TBenchWorld {
 public:
  explicit TBenchWorld(int racers) {
    App();
    fStore = std::make_unique<TIniPersistenceServer>(fDir.filePath("Gatelog.ini"));
    SetPersistenceServer(fStore.get());
    TAppConfig config;
    config.folders = ComputeAppFolders(fDir.filePath("bin"), fDir.path());
    CreateAppFolders(config.folders);
    SetAppConfig(config);
    TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
    fPath = config.folders.dataFolder + "Bench.db3";
    TDemoOptions options;
    options.races = 1;
    options.racers = racers;
    WriteDemoEvent(fPath, MakeDemoEvent(options));
    TSkiRacerDB::ReleaseAllDBs();
  }
  ~TBenchWorld() {
    TSkiRacerDB::ReleaseAllDBs();
    SetPersistenceServer(nullptr);
  }

  std::unique_ptr<TSkiRacerForm> MakeForm(const QString& commandLineFile = QString()) {
    TSkiRacerFormOptions options;
    options.splash = false;
    options.commandLineFile = commandLineFile;
    return std::make_unique<TSkiRacerForm>(fFiles, options);
  }

  const QString& Path() const { return fPath; }

 private:
  QTemporaryDir fDir;
  std::unique_ptr<TIniPersistenceServer> fStore;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScoped{fPrompt};
  TDbEventFiles fFiles;
  QString fPath;
};

// From nothing to an idle window showing the event: the window is made, shown, opens the
// command-line event on its first showing and paints.
void BM_StartupToIdleWindow(benchmark::State& state) {
  TBenchWorld world(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto form = world.MakeForm(world.Path());
    form->show();
    while (!form->FileIsOpen()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    state.PauseTiming();
    form.reset();
    TSkiRacerDB::ReleaseAllDBs();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["racers"] = static_cast<double>(RacerCount());
}
BENCHMARK(BM_StartupToIdleWindow)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: stepping the race's RacerView rows through the C API with every column read,
// the statement prepared once.
class TBareRacerView {
 public:
  explicit TBareRacerView(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &fDb, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(fDb, "SELECT * FROM RacerView WHERE RaceID = ?", -1, &fSelect, nullptr);
  }
  ~TBareRacerView() {
    sqlite3_finalize(fSelect);
    sqlite3_close(fDb);
  }
  int64_t Read(int raceID) {
    int64_t sum = 0;
    sqlite3_bind_int(fSelect, 1, raceID);
    while (sqlite3_step(fSelect) == SQLITE_ROW) {
      const int cols = sqlite3_column_count(fSelect);
      for (int c = 0; c < cols; ++c) {
        switch (sqlite3_column_type(fSelect, c)) {
          case SQLITE_INTEGER:
            sum += sqlite3_column_int64(fSelect, c);
            break;
          case SQLITE_FLOAT:
            sum += static_cast<int64_t>(sqlite3_column_double(fSelect, c));
            break;
          case SQLITE_TEXT:
            sum += sqlite3_column_bytes(fSelect, c);
            break;
          default:
            break;
        }
      }
    }
    sqlite3_reset(fSelect);
    return sum;
  }

 private:
  sqlite3* fDb = nullptr;
  sqlite3_stmt* fSelect = nullptr;
};

// OpenEventFile of a race (the reload every race command ends with), each followed by the
// bare read of the same rows and by the grid fill alone (rows made from records already in
// memory), so all three see the same machine at the same moment. Time = OpenEventFile.
void BM_OpenEventFile(benchmark::State& state) {
  const int racers = static_cast<int>(state.range(0));
  TBenchWorld world(racers);
  auto form = world.MakeForm();
  form->OpenEventFile(world.Path(), false);
  TBareRacerView bare(world.Path());

  // The records once, for the fill alone.
  std::deque<TSkiRacerRecord> records;
  std::deque<TRunTime> times;
  TRowContext ctx;
  {
    TSkiRacerStream stream(world.Path(), fmOpenReadWrite);
    ctx = {stream.RaceInfo().RaceLevel(), stream.RaceType(), stream.RunNumber()};
    for (int i = 1; i <= stream.NumberOfRacers(); ++i) {
      TSkiRacerRecord r = stream.GetRaceEntry(i);
      times.emplace_back().Copy(*r.srRunTime);
      r.srRunTime = &times.back();
      records.push_back(r);
    }
  }
  TStringRowGrid grid;
  grid.SetColCount(RacerGridColCount(2));

  TClock::duration ours{}, floor{}, fill{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    form->OpenEventFile(world.Path(), false);
    const TClock::time_point t1 = TClock::now();
    benchmark::DoNotOptimize(bare.Read(1));
    const TClock::time_point t2 = TClock::now();
    std::vector<TStringRowModel::TRow> rows;
    rows.reserve(records.size());
    for (const TSkiRacerRecord& r : records) {
      const QStringList cells = RacerRowCells(r, ctx);
      rows.emplace_back(cells.begin(), cells.end());
    }
    grid.SetRows(std::move(rows));
    const TClock::time_point t3 = TClock::now();
    ours += t1 - t0;
    floor += t2 - t1;
    fill += t3 - t2;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = Seconds(ours) / n * 1e3;
  state.counters["bare_read_ms"] = Seconds(floor) / n * 1e3;
  state.counters["grid_fill_ms"] = Seconds(fill) / n * 1e3;
  // The goal: open <= 2 x bare read + grid fill.
  state.counters["open_over_bound"] = Seconds(ours) / (2 * Seconds(floor) + Seconds(fill));
}
BENCHMARK(BM_OpenEventFile)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// 500 racer change notifications, one per racer, as a timing console announces them while it
// holds the shared access to the event, with the grid sorted by a column (each one finds the
// row, rewrites it, checks the best time and the race state, brings the timer log in line
// and sorts again). Arguments: racers, sort column (-1: none), timer log (1) or not (0).
void BM_NotificationBurst(benchmark::State& state) {
  const int racers = static_cast<int>(state.range(0));
  TBenchWorld world(racers);
  auto form = world.MakeForm();
  form->OpenEventFile(world.Path(), false);
  form->SetSortColumn(static_cast<int>(state.range(1)));

  struct TAnnounced {
    TSkiRacerRecord racer;
    TRunTime times;
    int racerID;
  };
  std::deque<TAnnounced> burst;
  {
    auto stream = TSkiRacerStream::Instance(world.Path());
    for (int i = 1; i <= stream->NumberOfRacers(); ++i) {
      TAnnounced& a = burst.emplace_back();
      a.racer = stream->GetRaceEntry(i);
      a.times.Copy(*a.racer.srRunTime);
      a.racerID = stream->SkiRacerDB().RacerIDAt(i);
    }
  }
  auto console = TSkiRacerStream::Instance(world.Path());
  for (auto _ : state) {
    for (TAnnounced& a : burst) {
      TFileEventRecord e;
      e.Kind = fekRacer;
      e.Change = rcUpdated;
      e.Racer = a.racer;
      e.Racer.srRunTime = &a.times;
      e.Index = state.range(2) ? a.racerID : 0;
      FileEvent().PostEvent(e);
    }
  }
  if (!form->FileIsOpen()) state.SkipWithError("the window closed its view");
  state.SetItemsProcessed(state.iterations() * racers);
}
BENCHMARK(BM_NotificationBurst)
    ->Args({500, 8, 1})
    ->Args({500, 12, 1})
    ->Args({500, -1, 1})
    ->Args({500, 12, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

namespace {

// The bare way to sort a grid column: every key cell read once and converted (a number, the
// folded text, a result as rank and microseconds, for a racer without a total also both runs),
// std::stable_sort of the row numbers, the rows permuted into the model.
std::vector<int> BareColumnOrder(const TStringRowModel& model, int col, int racePtsCol) {
  const int n = model.RowCount();
  std::vector<int> order = AllRows(n);
  const auto sortBy = [&](auto key) {
    using K = decltype(key(0));
    std::vector<K> keys(n);
    for (int r = 0; r < n; ++r) keys[r] = key(r);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  };
  if (col == rgcStartNum || col == rgcBib || col == rgcYOB) {
    sortBy([&](int r) { return IntegerSortKey(model.Cell(col, r)); });
  } else if (col == rgcSeedPts || col == racePtsCol) {
    sortBy([&](int r) {
      bool ok = false;
      const double v = model.Cell(col, r).toDouble(&ok);
      return ok ? v : 1000.99;
    });
  } else if (col == rgcClass) {
    sortBy([&](int r) { return AgeClassNumber(model.Cell(col, r)); });
  } else if (col >= rgcRun1) {
    const auto result = [&](int c, int r) {
      const QString& cell = model.Cell(c, r);
      const int rank = RunTimeStrRank(cell);
      return std::pair<int, int64_t>(rank, rank == 1 ? TimeToMicros(StrToRunTime(cell)) : 0);
    };
    // A combined list also reads both runs of the racers without a total.
    using TKey = std::array<std::pair<int, int64_t>, 3>;
    sortBy([&](int r) {
      TKey k{result(col, r), {}, {}};
      if (col == rgcComb && k[0].first != 1) k = {k[0], result(rgcRun1, r), result(rgcRun2, r)};
      return k;
    });
  } else {
    sortBy([&](int r) { return model.Cell(col, r).toCaseFolded(); });
  }
  return order;
}

// One column of a shown grid of 5 000 racers sorted as a click on its header sorts it, from the
// same shuffled order each time (or, with the second argument 1, a grid already sorted), and
// the bare sort of the same rows in the same loop. Time = the window's sort.
void BM_SortColumn(benchmark::State& state) {
  const int col = static_cast<int>(state.range(0));
  const bool presorted = state.range(1) != 0;
  static TBenchWorld world(5000);
  static std::unique_ptr<TSkiRacerForm> form = [] {
    auto f = world.MakeForm();
    f->resize(1000, 650);
    f->show();
    f->OpenEventFile(world.Path(), false);
    return f;
  }();
  TStringRowGrid& grid = *form->Grid();
  TStringRowModel& model = grid.Model();
  std::vector<TStringRowModel::TRow> start;
  for (int r = 0; r < model.RowCount(); ++r) {
    const QStringList cells = model.Row(r);
    start.emplace_back(cells.begin(), cells.end());
  }
  std::mt19937 shuffle(17);
  std::shuffle(start.begin(), start.end(), shuffle);
  const std::vector<int> all = AllRows(static_cast<int>(start.size()));
  if (presorted) {
    model.SetRows(start);
    form->SetSortColumn(col);
    grid.SetSortDirection(sdAscending);
  }

  TClock::duration ours{}, bare{};
  for (auto _ : state) {
    if (!presorted) model.SetRows(start);
    const TClock::time_point t0 = TClock::now();
    grid.SetSortDirection(sdAscending);
    form->SetSortColumn(col);
    const TClock::time_point t1 = TClock::now();
    if (!presorted) model.SetRows(start);
    const TClock::time_point t2 = TClock::now();
    const std::vector<int> order = BareColumnOrder(model, col, form->RacePtsCol());
    if (order != all) model.Reorder(all, order);
    const TClock::time_point t3 = TClock::now();
    ours += t1 - t0;
    bare += t3 - t2;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sort_ms"] = Seconds(ours) / n * 1e3;
  state.counters["bare_ms"] = Seconds(bare) / n * 1e3;
  // The goal: at most 2 x the bare sort.
  state.counters["over_bare"] = Seconds(ours) / Seconds(bare);
}
BENCHMARK(BM_SortColumn)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 13, 1), {0, 1}})
    ->ArgNames({"col", "sorted"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace
