// Reading a NatFIS race file against the bare parse of the same file by the XML library, side
// by side in one loop: what the racer records, their checks and run times cost on top of it.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include "BenchUtil.h"
#include "common/Prompt.h"
#include "eventdata/TimeClass.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

// A women's giant slalom of racers, two timed runs each, every field filled, as this program
// writes it.
QString WriteRaceFile(QTemporaryDir& dir, int racers) {
  const QString path = dir.filePath(QStringLiteral("race.xml"));
  pugi::xml_document doc;
  // The file writer works on doc, which stays alive until SaveXMLFile.
  TXMLSkiFile file(doc);
  TFISRaceInfoRecord info;
  info.friRaceInfo.SetRaceName(QStringLiteral("Benchmark GS"));
  info.friRaceInfo.riRaceType = TwoRunGS;
  info.friRaceInfo.SetRaceLevel(QStringLiteral("Juniors"));
  info.friRaceInfo.riRaceGender = Women;
  info.friRaceInfo.riRaceDate = 46396;
  info.friFValue = 1010;
  info.friMaxSeedPts = 220;
  info.friCatAdder = 3;
  file.SetRaceInfo(info);
  // One TRunTime is reused: each racer's two runs are set into it just before that racer's
  // AddRacer.
  TRunTime times;
  for (int i = 1; i <= racers; ++i) {
    TSkiRacerRecord r;
    r.SetBib(QString::number(i));
    r.SetName(QStringLiteral("RACER, Number %1").arg(i));
    r.SetTeam(QStringLiteral("CLUB"));
    r.SetAgeClass(QStringLiteral("U16"));
    r.SetNation(QStringLiteral("USA"));
    r.SetFISNum(QString::number(6'500'000 + i));
    r.SetUSSANum(QStringLiteral("E%1").arg(6'000'000 + i));
    r.srYearOfBirth = static_cast<BirthYearRange>(1990 + i % 20);
    r.srGender = Women;
    r.srStartNumber = static_cast<SkierRange>(i);
    r.srStartNums = {r.srStartNumber, r.srStartNumber};
    r.srAmtPaid = Currency::FromInt(45);
    // Points wrap at 900.0 FIS and 500.0 USSA; racer 9001 has 0.1 FIS points.
    for (double& p : r.srFISPoints) p = (i % 9000) / 10.0;
    for (double& p : r.srUSSAPoints) p = (i % 5000) / 10.0;
    for (int run = 1; run <= 2; ++run) {
      // Start times are fractions of a day: 10:00:00 plus 10 s per racer, with run 2 two hours
      // later. Racer 1 starts run 1 at 36010 s.
      const TDateTime start = (36000.0 + 10.0 * i + 7200.0 * (run - 1)) / 86400.0;
      // A run lasts 60 + (i % 500)/100 s; racer 250 runs 62.5 s.
      times.Init(run, TRacerState::Timed, start, start + (60.0 + (i % 500) / 100.0) / 86400.0, NoTime);
    }
    r.srRunTime = &times;
    file.AddRacer(r);
  }
  file.SaveXMLFile(path, path, Women);
  return path;
}

void BM_LoadXMLFile(benchmark::State& state) {
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  const int racers = static_cast<int>(state.range(0));
  const QString path = WriteRaceFile(dir, racers);
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    {
      pugi::xml_document doc;
      TXMLSkiFile file(doc);
      file.LoadXMLFile(path, Women);
      // The file must give back every racer written, or the run is marked as an error.
      if (file.Count() != racers) state.SkipWithError("racers missing");
      // Racer indexes start at 0, so racers - 1 is the last racer.
      benchmark::DoNotOptimize(file.GetRacerEntry(racers - 1).srStartNumber);
    }
    const TClock::time_point t1 = TClock::now();
    {
      // The file read and parsed, nothing taken out of it.
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      // The bare side reads the file into memory itself, so file I/O is in both times.
      const QByteArray text = f.readAll();
      pugi::xml_document doc;
      const pugi::xml_parse_result result = doc.load_buffer(text.constData(), static_cast<size_t>(text.size()));
      if (!result) state.SkipWithError("bare parse failed");
      benchmark::DoNotOptimize(doc.first_child());
    }
    const TClock::time_point t2 = TClock::now();
    ours += t1 - t0;
    floor += t2 - t1;
    // The manual time is the load alone; the bare parse shows up only in the counters.
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_per_load"] = Seconds(ours) / n * 1e3;
  state.counters["bare_ms_per_parse"] = Seconds(floor) / n * 1e3;
  state.counters["ratio"] = Seconds(ours) / Seconds(floor);
  // The file size in kilobytes, to show how large the parsed input is.
  state.counters["file_kb"] = static_cast<double>(QFile(path).size()) / 1024.0;
}
BENCHMARK(BM_LoadXMLFile)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
