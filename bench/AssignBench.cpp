// The Assign command on a scored race of 1 000 racers against the bare floor: one SQLite C-API
// transaction updating the same 1 000 rows of a copy of the same file, with the same
// connection settings. Every iteration starts both files from the same original, so that
// both write every row; opening the files is not timed, reading the racers is (the command
// reads them).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <numeric>

#include "BenchUtil.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/RacerRows.h"
#include "scoring/startorder/AssignStartOrder.h"
#include "scoring/startorder/RandomOrder.h"

namespace {

constexpr int kRacers = 1000;

// A two-run GS race of kRacers with distinct seed points; for run 2 also a FIS race waiting in
// run 1 with every racer timed in run 1 (distinct times).
QString Original(QTemporaryDir& dir, bool runOneDone) {
  const QString path = NewRaceFile(dir, QStringLiteral("original.db3"), kRacers, false);
  {
    TSkiRacerDB db(path, dmOpenReadWrite);
    TFISRaceInfoRecord info = db.GetRaceInfo(1);
    info.friRaceInfo.riRaceType = TwoRunGS;
    info.friRaceInfo.riScored = true;
    info.friRaceInfo.riRaceState = runOneDone ? rsRun1 : rsLoadRun1;
    if (runOneDone) info.friRaceInfo.SetRaceLevel(RaceLevelName(rlNorAm));
    db.SetRaceInfo(1, info);
  }
  TSkiRacerDB::ReleaseAllDBs();
  TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
  TSqliteTransaction tx(db);
  for (int bib = 1; bib <= kRacers; ++bib) {
    const double points = 10.0 + ((bib * 37) % kRacers) * 0.5;
    db.Exec(u"UPDATE RaceData SET USSAGiantSlalom = ?, FISGiantSlalom = ? WHERE Bib = ?", points, points, bib);
    if (!runOneDone) continue;
    const double start = 36000.0 + bib * 30;
    const double run = 60.0 + ((bib * 53) % kRacers) * 0.01;
    db.Exec(u"UPDATE RunData SET RacerState = 4, StartTime = ?, FinishTime = ?, RunTime = ? WHERE RunNumber = 1 "
            u"AND RacerID = (SELECT RacerID FROM RaceData WHERE Bib = ?)",
            start / 86400.0, (start + run) / 86400.0, run / 86400.0, bib);
  }
  tx.Commit();
  return path;
}

// The racers as the main window's grid holds them.
TRacerRowTable Rows(TSkiRacerDB& db) {
  TRacerRowTable rows(db.RaceType());
  for (int i = 1; i <= db.NumberOfRacers(); ++i)
    rows.AddRow(RacerRowTexts(db.GetRaceEntry(i), db.RaceType(), !db.IsUSSARace(), 1));
  return rows;
}

// The floor: one transaction of prepared updates on the copy, with the event file's settings.
class TBareUpdate {
 public:
  explicit TBareUpdate(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &fDb, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(fDb, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;", nullptr,
                 nullptr, nullptr);
  }
  ~TBareUpdate() { sqlite3_close(fDb); }
  // The racers' RacerIDs by bib - 1 (what the bare floor is given for free).
  std::vector<int> RacerIDs() {
    std::vector<int> ids(kRacers);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(fDb, "SELECT Bib, RacerID FROM RaceData", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) ids[sqlite3_column_int(st, 0) - 1] = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
    return ids;
  }
  // Each racer (by RacerID) a start number of the run; with bibs also a bib; the first states
  // racers a run-2 state.
  void Update(const std::vector<int>& ids, const std::vector<int>& numbers, int run, bool bibs, int states) {
    sqlite3_exec(fDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(fDb, "UPDATE RunData SET StartNum = ?1 WHERE RaceID = 1 AND RacerID = ?2 AND RunNumber = ?3",
                       -1, &st, nullptr);
    for (size_t i = 0; i < ids.size(); ++i) {
      sqlite3_bind_int(st, 1, numbers[i]);
      sqlite3_bind_int(st, 2, ids[i]);
      sqlite3_bind_int(st, 3, run);
      Step(st);
    }
    sqlite3_finalize(st);
    if (bibs) {
      sqlite3_prepare_v2(fDb, "UPDATE RaceData SET Bib = ?1 WHERE RaceID = 1 AND RacerID = ?2", -1, &st, nullptr);
      for (size_t i = 0; i < ids.size(); ++i) {
        sqlite3_bind_int(st, 1, numbers[i]);
        sqlite3_bind_int(st, 2, ids[i]);
        Step(st);
      }
      sqlite3_finalize(st);
    }
    if (states > 0) {
      sqlite3_prepare_v2(fDb, "UPDATE RunData SET RacerState = 6 WHERE RaceID = 1 AND RacerID = ?1 AND RunNumber = 2",
                         -1, &st, nullptr);
      for (int i = 0; i < states; ++i) {
        sqlite3_bind_int(st, 1, ids[static_cast<size_t>(i)]);
        Step(st);
      }
      sqlite3_finalize(st);
    }
    sqlite3_exec(fDb, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  static void Step(sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  }

  sqlite3* fDb = nullptr;
};

struct TScenario {
  bool runOneDone;
  TAssignChoices choices;
  bool bareBibs;
  int bareStates;  // run-2 states the floor writes too
};

void RunScenario(benchmark::State& state, const TScenario& s) {
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  prompt.SetDefaultAnswer(TAnswer::Yes);
  TScopedPrompt scope(prompt);
  const QString original = Original(dir, s.runOneDone);
  const QString ours = dir.filePath(QStringLiteral("ours.db3"));
  const QString bare = dir.filePath(QStringLiteral("bare.db3"));
  TClock::duration oursTime{}, floorTime{};
  uint64_t seed = 1;
  for (auto _ : state) {
    TSkiRacerDB::ReleaseAllDBs();
    for (const QString& p : {ours, bare}) {
      QFile::remove(p);
      QFile::copy(original, p);
    }
    TRandomSource source(++seed);
    TScopedRandomSource seeded(source);
    TClock::duration mine{};
    {
      TSkiRacerStream stream(ours, fmOpenReadWrite);
      TRacerRowTable rows = [&] {
        TSkiRacerDB reader(ours, dmOpenReadWrite, TConnectionScope::Reader);
        return Rows(reader);
      }();
      TAssignTable list(rows);
      const TClock::time_point t0 = TClock::now();
      const TAssignPlan plan = AssignStartOrder(stream, list, s.choices);
      mine = TClock::now() - t0;
      if (plan.racers.size() != static_cast<size_t>(kRacers)) state.SkipWithError("not every racer was assigned");
    }
    TSkiRacerDB::ReleaseAllDBs();
    TBareUpdate floor(bare);
    const std::vector<int> ids = floor.RacerIDs();
    std::vector<int> numbers(kRacers);
    std::iota(numbers.begin(), numbers.end(), 1);
    std::vector<int> shuffled = numbers;
    Shuffle(shuffled, source);
    const TClock::time_point t1 = TClock::now();
    floor.Update(ids, shuffled, s.choices.run, s.bareBibs, s.bareStates);
    const TClock::duration theirs = TClock::now() - t1;
    oursTime += mine;
    floorTime += theirs;
    state.SetIterationTime(Seconds(mine));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms"] = Seconds(oursTime) / n * 1e3;
  state.counters["bare_ms"] = Seconds(floorTime) / n * 1e3;
  state.counters["ratio"] = Seconds(oursTime) / Seconds(floorTime);
}

// Run 1: randomize, sort by points, draw the top 30.
TScenario Run1(bool bibs) {
  TScenario s{false, {}, bibs, 0};
  s.choices.randomize = true;
  s.choices.sortByClass = true;
  s.choices.topSeed = 30;
  return s;
}

// Writing the start numbers.
void BM_AssignRun1(benchmark::State& state) {
  RunScenario(state, Run1(false));
}
BENCHMARK(BM_AssignRun1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same with new bibs from 1 and a snow seed of 6, against start numbers and bibs.
void BM_AssignRun1BibsSnowSeed(benchmark::State& state) {
  TScenario s = Run1(true);
  s.choices.assignBibs = true;
  s.choices.firstBib = 1;
  s.choices.snowSeed = 6;
  RunScenario(state, s);
}
BENCHMARK(BM_AssignRun1BibsSnowSeed)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Run 2: the Bibbo order (30 reversed) and 60 qualifiers, the other 940 set to DNQ, against
// the run-2 start numbers and 940 states.
void BM_AssignRun2Bibbo(benchmark::State& state) {
  TScenario s{true, {}, false, kRacers - 60};
  s.choices.run = 2;
  s.choices.runOrder = roBibbo;
  s.choices.bibboSeed = 30;
  s.choices.run2Count = 60;
  RunScenario(state, s);
}
BENCHMARK(BM_AssignRun2Bibbo)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
