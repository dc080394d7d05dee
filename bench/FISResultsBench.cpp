// gatelog-cli fisxml on a 1 000-racer two-run race against its bare floor, side by side in one
// loop: the event file opened and the same RacerView rows read through the SQLite C API, and a
// tree of the same elements (header, jury, courses, race information, one ranked racer per row
// with the same children) built with the XML library and written to a file. The floor neither
// scores nor formats times: what the export costs on top of it is its own work.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QTextStream>

#include <pugixml.hpp>
#include <sqlite3.h>

#include <cstdio>

#include "BenchUtil.h"
#include "app/cli/Cli.h"
#include "eventdata/RaceTypes.h"

namespace {

// The race of TimedRaceFile made a FIS juniors race with what the results file needs.
QString ResultsRaceFile(QTemporaryDir& dir, int racers) {
  const QString path = TimedRaceFile(dir, racers);
  TSkiRacerDB db(path, dmOpenReadWrite);
  TFISRaceInfoRecord info = db.GetRaceInfo(1);
  info.friRaceInfo.SetRaceLevel(RaceLevelName(rlJuniors));
  info.friRaceInfo.riScored = true;
  info.friRaceInfo.SetCountry(QStringLiteral("USA"));
  info.friRaceInfo.SetFISCode(QStringLiteral("5125"));
  info.friTD.SetFISNum(QStringLiteral("U123"));
  info.friFValue = 1010;
  info.friMaxSeedPts = 220;
  db.SetRaceInfo(1, info);
  return path;
}

void Add(pugi::xml_node parent, const char* name, const char* text) {
  parent.append_child(name).text().set(text);
}

// The floor: open, read every row of the race, write the same elements.
bool BareExport(const QByteArray& eventFile, const char* outFile) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(eventFile.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT Bib, FISNum, LastName, FirstName, Gender, Nation, Team, YOB, USSANum, RunTime1, "
                     "RunTime2 FROM RacerView WHERE RaceID = ?",
                     -1, &st, nullptr);
  sqlite3_bind_int(st, 1, 1);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Fisresults");
  pugi::xml_node header = root.append_child("Raceheader");
  for (const char* e : {"Season", "Codex", "NAT_code", "Nation", "Discipline", "Category", "Eventname", "Place"})
    Add(header, e, "X");
  pugi::xml_node race = root.append_child("AL_race");
  for (int j = 0; j < 7; ++j) {
    pugi::xml_node jury = race.append_child("Jury");
    Add(jury, "Jurylastname", "X");
    Add(jury, "NAT_num", "M0000000");
  }
  for (int run = 0; run < 2; ++run) {
    pugi::xml_node course = race.append_child("Course");
    for (const char* e : {"Homologation", "Starttime", "Gates", "Turninggates", "Startelev", "Finishelev", "Length"})
      Add(course, e, "1");
  }
  pugi::xml_node info = race.append_child("AL_raceinfo");
  for (const char* e : {"Snow", "Timingby", "Dataprocessingby", "Softwarecompany", "Softwarename", "Version",
                        "Usednatlist", "Usedfislist", "NAT_list", "Appliedpenalty", "Calculatedpenalty",
                        "NAT_appliedpenalty", "NAT_calculatedpenalty", "Fvalue", "Vertical"})
    Add(info, e, "1");
  pugi::xml_node classified = race.append_child("AL_classified");
  race.append_child("AL_notclassified");
  int rank = 0;
  char buf[32];
  const auto text = [st](int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? reinterpret_cast<const char*>(t) : "";
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    pugi::xml_node r = classified.append_child("AL_ranked");
    r.append_attribute("Status").set_value("QLF");
    std::snprintf(buf, sizeof buf, "%d", ++rank);
    Add(r, "Rank", buf);
    Add(r, "Bib", text(0));
    pugi::xml_node c = r.append_child("Competitor");
    Add(c, "Fiscode", text(1));
    Add(c, "Lastname", text(2));
    Add(c, "Firstname", text(3));
    Add(c, "Gender", text(4));
    Add(c, "Nation", text(5));
    Add(c, "Clubname", text(6));
    Add(c, "Yearofbirth", text(7));
    Add(c, "NAT_code", text(8));
    pugi::xml_node result = r.append_child("AL_result");
    std::snprintf(buf, sizeof buf, "%.2f", sqlite3_column_double(st, 9) * 86400.0);
    Add(result, "Timerun1", buf);
    std::snprintf(buf, sizeof buf, "%.2f", sqlite3_column_double(st, 10) * 86400.0);
    Add(result, "Timerun2", buf);
    Add(result, "Totaltime", buf);
    Add(result, "Racepoints", buf);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rank > 0 && doc.save_file(outFile, "    ");
}

void BM_FisxmlCommand(benchmark::State& state) {
  const int racers = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  const QString path = ResultsRaceFile(dir, racers);
  TSkiRacerDB::ReleaseAllDBs();
  const QString out = dir.filePath(QStringLiteral("results.xml"));
  const QByteArray pathBytes = path.toUtf8();
  const QByteArray bareOut = dir.filePath(QStringLiteral("bare.xml")).toUtf8();
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    QString stdOut, stdErr;
    QTextStream o(&stdOut), e(&stdErr);
    const TClock::time_point t0 = TClock::now();
    const int rc = RunCli({QStringLiteral("fisxml"), path, QStringLiteral("--race"), QStringLiteral("1"),
                           QStringLiteral("--out"), out},
                          o, e, nullptr);
    const TClock::time_point t1 = TClock::now();
    const bool bare = BareExport(pathBytes, bareOut.constData());
    const TClock::time_point t2 = TClock::now();
    o.flush();
    if (rc != 0 || !stdOut.contains(QStringLiteral("ranked: %1").arg(racers))) state.SkipWithError("export failed");
    if (!bare) state.SkipWithError("bare export failed");
    ours += t1 - t0;
    floor += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["ms_per_export"] = Seconds(ours) / static_cast<double>(state.iterations()) * 1e3;
  ReportPairedTiming(state, ours, floor);
}
BENCHMARK(BM_FisxmlCommand)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
