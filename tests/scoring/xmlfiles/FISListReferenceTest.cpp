// The races FIS published with its alpine points list 331, each written as a results file from
// the racers' times, statuses and list points: the ranks, race points and calculated penalty
// in the file against FIS's own figures.

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

#include <map>

#include "EventFileTestUtil.h"
#include "ReferenceData.h"
#include "ResultsFileChecker.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

using TRow = QHash<QString, QString>;

// A run of a racer: timed in the given time after a 10:00 start, or in a state without one.
void SetRun(TRunTime& t, int run, TRacerState state, const QString& time = QString()) {
  const int64_t start = int64_t{36000} * kMicrosPerSecond;
  if (state != TRacerState::Timed) {
    t.Init(run, state, state == TRacerState::DNS ? NoTime : MicrosToTime(start), NoTime, NoTime);
    return;
  }
  t.Init(run, TRacerState::Timed, MicrosToTime(start), MicrosToTime(start + TimeToMicros(StrToRunTime(time))), NoTime);
  t.RecalcRunTime(run, QString());
}

// The run states of a FIS status ("DNF1": did not finish run 1; "DNQ2": not qualified for run
// 2 after a time in run 1), and our status word for it.
struct TStatus {
  TRacerState run1;
  TRacerState run2;
  const char* ours;
};
const std::map<QString, TStatus> kStatuses = {
    {"DNS1", {TRacerState::DNS, TRacerState::DNS, "DNS"}},     {"DNF1", {TRacerState::DNF, TRacerState::DNS, "DNF"}},
    {"DSQ1", {TRacerState::DSQ, TRacerState::DNS, "DSQ"}},     {"DNS2", {TRacerState::Timed, TRacerState::DNS, "DNS2"}},
    {"DNF2", {TRacerState::Timed, TRacerState::DNF, "DNF2"}},  {"DSQ2", {TRacerState::Timed, TRacerState::DSQ, "DSQ2"}},
    {"DNQ2", {TRacerState::Timed, TRacerState::DNQ, "DNQ2"}},
};

TEST(FISListReference, RanksRacePointsAndPenaltiesAreFISsOwn) {
  const std::optional<QString> reference = ReferenceDir();
  if (!reference || !QFile::exists(*reference + "/fis-list-331/res.tsv")) {
    GTEST_SKIP() << "no reference data beside the project";
  }
  const QString list = *reference + "/fis-list-331/";
  // Discipline values per discipline and gender; the category adder by the category's level.
  QMap<QString, TRow> disciplines;
  for (const TRow& d : ReadTsv(list + "dis.tsv")) disciplines.insert(d["Disciplinecode"] + d["Gender"], d);
  QMap<QString, int> categoryLevels;
  for (const TRow& c : ReadTsv(list + "fiscategory.tsv")) {
    if (c["Sectorcode"] == "AL") categoryLevels.insert(c["Catcode"], c["Racelevel"].toInt());
  }
  QMap<QString, std::vector<TRow>> results;
  for (const TRow& r : ReadTsv(list + "res.tsv")) results[r["Raceid"]].push_back(r);
  const QMap<QString, TRaceType> types = {{"GS", TwoRunGS}, {"SL", TwoRunSL}, {"DH", OneRunDownhill}, {"SG", OneRunSG}};

  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  QTemporaryDir dir;
  int racesChecked = 0, penaltiesChecked = 0;
  for (const TRow& race : ReadTsv(list + "rac.tsv")) {
    const std::vector<TRow>& rows = results.value(race["Raceid"]);
    if (rows.empty() || !types.contains(race["Disciplinecode"])) continue;
    SCOPED_TRACE(("race " + race["Raceid"]).toStdString());
    const TRow& discipline = disciplines.value(race["Disciplinecode"] + race["Gender"]);
    const TRaceType type = types.value(race["Disciplinecode"]);
    const TGender gender = race["Gender"] == "W" ? Women : Men;
    const int maxPoints = discipline["Maxpoints"].toInt();

    TFISRaceInfoRecord info;
    TSkiRaceInfoRecord& ri = info.friRaceInfo;
    ri.riRaceType = type;
    ri.riRaceGender = gender;
    ri.SetRaceLevel(RaceLevelName(rlJuniors));
    ri.riScored = true;
    ri.riRaceDate = DateToDateTime(QDate::fromString(race["Racedate"], Qt::ISODate));
    ri.SetFISCode(race["Racecodex"].rightJustified(4, u'0'));
    ri.SetCountry(rows.front()["Nationcode"]);
    info.friTD.SetFISNum(QStringLiteral("X1"));
    info.friFValue = discipline["Fvalue"].toInt();
    info.friMaxSeedPts = static_cast<SeedPtRange>(maxPoints);
    info.friCatAdder = discipline["Adder" + QString::number(categoryLevels.value(race["Catcode"]))].toInt();
    const QString z = discipline["Zvalue"];
    info.friZValue = z.isEmpty() ? Currency() : *Currency::FromText(z);

    pugi::xml_document doc;
    TXMLSkiFile file(doc);
    file.SetRaceInfo(info);
    int startNumber = 0;
    for (const TRow& r : rows) {
      TSkiRacerRecord racer;
      racer.SetBib(r["Bib"]);
      racer.SetFISNum(r["Fiscode"]);
      racer.SetNation(r["Nationcode"]);
      racer.srGender = gender;
      racer.srStartNumber = static_cast<SkierRange>(++startNumber);
      const double points = r["Listfispoints"].toDouble();
      racer.srFISPoints.fill(points > 999.99 ? 999.99 : points);
      TRunTime times;
      if (r["Status"] == "QLF") {
        SetRun(times, 1, TRacerState::Timed, r["Timer1"]);
        SetRun(times, 2, RaceTypeRuns(type) == 2 ? TRacerState::Timed : TRacerState::DNS, r["Timer2"]);
      } else {
        // FIS does not publish the run-1 time of a racer out in run 2; any time does.
        const TStatus s = kStatuses.at(r["Status"]);
        SetRun(times, 1, s.run1, QStringLiteral("59:00.00"));
        SetRun(times, 2, s.run2);
      }
      racer.srRunTime = &times;
      file.AddRacer(racer);
    }
    const QString path = dir.filePath(race["Raceid"] + ".xml");
    ASSERT_TRUE(file.SaveXMLResultsFile(path));
    const QByteArray bytes = FileBytes(path);
    const QStringList problems = CheckResultsFile(bytes);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    pugi::xml_document written;
    ASSERT_TRUE(written.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));

    // FIS's race points are its "Racepoints" less the applied penalty it added to them.
    QMap<QString, QString> expected, inFile;
    const QString applied = race["Appliedpenalty"];
    bool rulesAgree = true;
    int topTen = 0, starters = 0;
    for (const TRow& r : rows) {
      starters += r["Status"] != "DNS1";
      if (r["Status"] != "QLF") {
        expected.insert(r["Fiscode"], QString::fromLatin1(kStatuses.at(r["Status"]).ours));
        continue;
      }
      QString racePoints;
      if (!r["Racepoints"].isEmpty() && !applied.isEmpty()) {
        racePoints = (*Currency::FromText(r["Racepoints"]) - *Currency::FromText(applied)).ToText(2);
        if (r["Position"].toInt() <= 10 && *Currency::FromText(racePoints) > Currency::FromInt(maxPoints)) rulesAgree = false;
      }
      topTen += r["Position"].toInt() <= 10;
      expected.insert(r["Fiscode"], r["Position"] + " " + racePoints);
    }
    for (const pugi::xpath_node& n : written.select_nodes("//AL_ranked")) {
      const pugi::xml_node e = n.node();
      const QString points = applied.isEmpty() ? QString() : QString::fromUtf8(e.child("AL_result").child("Racepoints").text().get());
      inFile.insert(QString::fromUtf8(e.child("Competitor").child("Fiscode").text().get()),
                    QString::fromUtf8(e.child("Rank").text().get()) + " " + points);
    }
    for (const pugi::xpath_node& n : written.select_nodes("//AL_notranked")) {
      inFile.insert(QString::fromUtf8(n.node().child("Competitor").child("Fiscode").text().get()),
                    QString::fromUtf8(n.node().attribute("Status").value()));
    }
    EXPECT_EQ(inFile, expected);
    ++racesChecked;

    // FIS counts a missing one of the five as the maximum, and caps the race points of the
    // five at the maximum; our scoring does neither. Where neither matters, the penalties agree.
    if (race["Calculatedpenalty"].isEmpty() || topTen < 5 || starters < 5 || !rulesAgree) continue;
    EXPECT_EQ(QString::fromUtf8(written.select_node("//Calculatedpenalty").node().text().get()),
              Currency::FromText(race["Calculatedpenalty"])->ToText(2));
    ++penaltiesChecked;
  }
  // Every race with results was written; the penalty compared wherever the rules agree.
  EXPECT_EQ(racesChecked, results.size());
  EXPECT_GT(penaltiesChecked, 0);
}

}  // namespace
