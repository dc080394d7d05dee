// The event file as a whole: making a new one, and upgrading a large old one (the backup
// copy, every step in one transaction, the checks, the commit with synchronous FULL).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "OldFormatFixtures.h"
#include "common/Prompt.h"
#include "eventdata/EventFile.h"

namespace {

void BM_CreateEventFile(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("new.db3");
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
    CreateEventFile(path, QStringLiteral(GATELOG_BLANK_DB3));
  }
}
BENCHMARK(BM_CreateEventFile)->Unit(benchmark::kMillisecond);

// A 2.00 file with two races of 2 500 racers each (the same people in both).
void BM_Upgrade200(benchmark::State& state) {
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  const QString original = dir.filePath("original.db3");
  TFixtureContent content;
  content.races = 2;
  content.racersPerRace = static_cast<int>(state.range(0));
  WriteOldFormatFile(original, sfv2s00, content);
  const QString path = dir.filePath("race.db3");
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    QFile::remove(BackupFilePath(path));
    QFile::copy(original, path);
    TSqliteConnection db = OpenEventFile(path);
    state.ResumeTiming();
    if (UpgradeEventFile(db) != TUpgradeResult::Upgraded) state.SkipWithError("not upgraded");
  }
  state.counters["entries"] = static_cast<double>(content.races * content.racersPerRace);
}
BENCHMARK(BM_Upgrade200)->Arg(2500)->Unit(benchmark::kMillisecond);

}  // namespace
