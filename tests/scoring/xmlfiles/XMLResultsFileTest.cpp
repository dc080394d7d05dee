/*
 * Tests the writer of FIS alpine results files, TXMLSkiFile::SaveXMLResultsFile, together with its
 * helpers and output step. The fixture turns a FISRace record and TRacerSpec racers into a file in
 * a temporary folder, runs CheckResultsFile on every file written, and loads the bytes into fDoc,
 * so At and CountOf can query them by XPath. The tests cover the values in each element, the
 * checker's own findings, penalties by level and override, the season, the reason for a racer
 * without a place, the names, genders and speed-event elements, the value helpers, and locale
 * independence. They also check that every refusal or failed write leaves an earlier file
 * unchanged.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <cstring>

#include <functional>
#include <vector>

#include "EventFileTestUtil.h"
#include "ResultsFileChecker.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"
#include "scoring/ScoreRace.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

// One racer: each run's result as seconds ("30.00"), a state word ("DNF", "DSQ", "DNQ",
// "NPS", "OnCourse") or "" (did not start).
struct TRacerSpec {
  // Bib text; bib "8" gets a DSQ gate and rule in Write.
  const char* bib;
  // Name in "LAST, First" or other forms that the writer splits.
  const char* name;
  // Empty means did not start.
  const char* run1 = "";
  const char* run2 = "";
  // The same value goes to every discipline's slot.
  double fisPoints = 999.99;
  double ussaPoints = 999.99;
  // A hidden racer is left out of the results entirely.
  bool hidden = false;
};

// Builds one run of t from a result text; every run starts at 10:00:00, so a time such as "30.00"
// finishes at 10:00:30.00.
void SetRun(TRunTime& t, int run, const QString& result) {
  const TDateTime start = StrToRunTime(QStringLiteral("10:00:00"));
  // An empty result is a DNS with no times.
  if (result.isEmpty()) {
    t.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
  } else if (result == QLatin1String("OnCourse")) {
    t.Init(run, TRacerState::OnCourse, start, NoTime, NoTime);
  } else if (!IsValidRunTime(result)) {
    for (TRacerState s : {TRacerState::DNF, TRacerState::DSQ, TRacerState::DNQ, TRacerState::NPS}) {
      if (result == RacerStateText(s)) t.Init(run, s, start, NoTime, NoTime);
    }
  } else {
    // Finish is start plus the result, added in microseconds; RecalcRunTime then derives the run
    // time from start and finish.
    t.Init(run, TRacerState::Timed, start, MicrosToTime(TimeToMicros(start) + TimeToMicros(StrToRunTime(result))), NoTime);
    t.RecalcRunTime(run, QString());
  }
}

// The record keeps a pointer to times, so times must outlive every use of the record; callers
// declare it next to the AddRacer call.
TSkiRacerRecord Racer(const TRacerSpec& s, TRunTime& times) {
  TSkiRacerRecord r;
  r.SetBib(QString::fromUtf8(s.bib));
  r.SetName(QString::fromUtf8(s.name));
  r.srGender = Women;
  // Fixed year, nation and club, which the expected Competitor values repeat.
  r.srYearOfBirth = 2008;
  r.SetNation(QStringLiteral("USA"));
  r.SetTeam(QStringLiteral("MMSC"));
  r.srFISPoints.fill(s.fisPoints);
  r.srUSSAPoints.fill(s.ussaPoints);
  r.srIsHidden = s.hidden;
  SetRun(times, 1, QString::fromUtf8(s.run1));
  SetRun(times, 2, QString::fromUtf8(s.run2));
  r.srRunTime = &times;
  return r;
}

// A FIS giant slalom (juniors: category "FIS", adder 3) at Big Sky, dated 9 January 2027.
TFISRaceInfoRecord FISRace(TRaceType type = TwoRunGS) {
  // Values deliberately in odd case or form, so the expected file shows how the writer reformats
  // them.
  TFISRaceInfoRecord info;
  TSkiRaceInfoRecord& ri = info.friRaceInfo;
  ri.riRaceType = type;
  // The juniors level gives Category "FIS" in the file.
  ri.SetRaceLevel(RaceLevelName(rlJuniors));
  ri.riScored = true;
  ri.riRaceGender = Women;
  ri.riRaceDate = DateToDateTime(QDate(2027, 1, 9));
  ri.SetFISCode(QStringLiteral("5125"));
  // Written uppercase as NAT_code "U0412"; the country "usa" likewise becomes "USA".
  ri.SetUSSACode(QStringLiteral("u0412"));
  ri.SetCountry(QStringLiteral("usa"));
  ri.SetRaceName(QStringLiteral("Spring Cup"));
  // Written capitalised by word, through CapitalisedPlace.
  ri.SetSkiArea(QStringLiteral("big SKY resort"));
  ri.SetTimer(QStringLiteral("Alge TdC 8001"));
  ri.SetCourseHomologation(QStringLiteral("12345/01/21"));
  ri.riStartElevation = 2300;
  ri.riFinishElevation = 2000;
  // F value, category adder and maximum feed the worked penalty 64.53 above kRacers.
  info.friFValue = 1010;
  info.friCatAdder = 3;
  info.friMaxSeedPts = 220;
  // The file shows these list names as 33 and 15, read by ResultsListNumber.
  info.SetFISList(QStringLiteral("FIS3312"));
  info.SetUSSAList(QStringLiteral("NAT1534"));
  // Split into last name, first name and nation, which is uppercased; the TD and national numbers
  // are written uppercase.
  info.friTD.SetName(QStringLiteral("SMITH, John (USA)"));
  info.friTD.SetFISNum(QStringLiteral("u123"));
  info.friTD.SetUSSANum(QStringLiteral("e1234567"));
  info.friRef.SetName(QStringLiteral("JONES, Mary"));
  // Too long for the course setter's name, so the file's first name comes out cut to "Alexan".
  info.friCourseSetter1.SetName(QStringLiteral("MEYER-LANDRUT, Alexandra (GER)"));
  // No comma: the last word becomes the last name, the rest the first name.
  info.friCourseSetter2.SetName(QStringLiteral("J. Doe"));
  info.friRunData[0].rrdStartTime = StrToRunTime(QStringLiteral("9:30:00"));
  info.friRunData[0].rrdGates = 45;
  info.friRunData[0].rrdTurns = 43;
  // Seconds are dropped, not rounded: "13:05".
  info.friRunData[1].rrdStartTime = StrToRunTime(QStringLiteral("13:05:59"));
  // An unknown temperature is written as an empty element.
  info.friTempStart = kNoTemperature;
  info.friTempFinish = -5;
  info.SetSnow(QStringLiteral("hard"));
  info.SetWeather(QStringLiteral("sunny"));
  return info;
}

// Worked by hand (F 1010): best 1:01.00; 1:01.50 gives 8.28, 1:03.00 33.11.
// FIS rules, maximum 220: B = 15 + 20 + 35 + 50 + 220 (bib 4's 250) = 340; A = 20 + 35 + 50 +
//   220 = 325; C = 0 + 8.28 + 8.28 + 33.11 = 49.67; (325 + 340 - 49.67) / 10 + 3 = 64.533.
// National rules, table maximum 530: B = 30 + 40 + 60 + 80 + 530 = 740; A = 40 + 60 + 80 +
//   530 = 710; (710 + 740 - 49.67) / 10 = 140.033.
const std::vector<TRacerSpec> kRacers = {
    {"1", "ALPHA, Ann", "30.00", "31.00", 20, 40},
    {"2", "BRAVO, Bea", "30.40", "31.10", 35, 60},
    {"3", "CHARLIE, Cat", "30.80", "30.70", 50, 80},
    {"4", "DELTA, Dee", "31.00", "32.00", 250, 600},
    {"5", "ECHO, Eve", "30.10", "DNF", 15, 30},
    {"6", "FOXTROT, Fay", "", "", 40, 45},
    {"7", "GOLF, Gil", "29.00", "29.00", 5, 5, true},
    {"8", "HOTEL, Hal", "DSQ", "", 300, 700},
};

class XMLResultsFileTest : public ::testing::Test {
 protected:
  // Files live in the fixture's temporary folder.
  QString Path(const QString& name) const { return fDir.filePath(name); }

  // Writes the results of the race and racers to path (removed first); the bytes written,
  // empty when nothing was. Every file written passes the checker.
  QByteArray Write(const TFISRaceInfoRecord& info, const std::vector<TRacerSpec>& racers,
                   const QString& name = QStringLiteral("results.xml")) {
    const QString path = Path(name);
    // Removed first, so empty bytes mean this call wrote nothing, rather than an earlier file
    // surviving.
    QFile::remove(path);
    pugi::xml_document doc;
    TXMLSkiFile file(doc);
    file.SetRaceInfo(info);
    for (const TRacerSpec& s : racers) {
      TRunTime times;
      // The racers in kRacers end like this: bibs 1 to 4 finish both runs, at 1:01.00, 1:01.50,
      // 1:01.50 and 1:03.00, so bibs 2 and 3 tie. Bib 5 fails run 2, bib 6 never starts, bib 7 is
      // hidden and bib 8 is disqualified in run 1.
      TSkiRacerRecord r = Racer(s, times);
      if (QLatin1String(s.bib) == QLatin1String("8")) {
        r.SetDSQGate(QStringLiteral("12"));
        r.SetDSQRule(QStringLiteral("614.3"));
      }
      file.AddRacer(r);
    }
    // The forerunner hook runs after the racers and before the save; by default it adds none.
    fForerunnerSetup(file);
    fWritten = file.SaveXMLResultsFile(path);
    // The summary is read even when nothing was written, so the refusal tests can check its
    // written flag.
    fSummary = file.ResultsSummary();
    const QByteArray bytes = QFile::exists(path) ? FileBytes(path) : QByteArray();
    if (!bytes.isEmpty()) {
      // Every file written anywhere through Write must pass the checker, so writer changes that
      // break the tree fail every test.
      const QStringList problems = CheckResultsFile(bytes);
      EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
    // Reset before loading, so At and CountOf read only this write; with empty bytes the document
    // stays empty and every At gives "(none)".
    fDoc.reset();
    fDoc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    return bytes;
  }

  // The text of the first node an XPath query finds; "(none)" when it finds none.
  QString At(const char* xpath) const {
    // "(none)" tells a missing node apart from an element that exists with empty text.
    const pugi::xpath_node n = fDoc.select_node(xpath);
    if (!n) return QStringLiteral("(none)");
    // An XPath ending in @name gives the attribute value; otherwise the element's text, which is
    // "" for an element holding only child elements.
    return QString::fromUtf8(n.attribute() ? n.attribute().value() : n.node().text().get());
  }
  // Number of nodes the XPath selects.
  int CountOf(const char* xpath) const { return static_cast<int>(fDoc.select_nodes(xpath).size()); }

  // Removed with the fixture, so each test starts in an empty folder.
  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  // Declared after fPrompt, so fPrompt already exists when fScope is built from it.
  TScopedPrompt fScope{fPrompt};
  // Tests that need forerunners replace it before calling Write.
  std::function<void(TXMLSkiFile&)> fForerunnerSetup = [](TXMLSkiFile&) {};
  // Return value of the last save.
  bool fWritten = false;
  TResultsSummary fSummary;
  pugi::xml_document fDoc;
};

struct TExpect {
  // XPath passed to At.
  const char* xpath;
  // Text At must return, "(none)" for no node.
  const char* value;
};

// Writes the standard race with three forerunners and compares more than ninety element and
// attribute values, then checks counts, layout bytes, summary and message.
TEST_F(XMLResultsFileTest, TheFileHoldsTheRaceInTheFederationsTree) {
  // Slots 0 and 3 of run 1 and slot 5 of run 2 are filled.
  fForerunnerSetup = [](TXMLSkiFile& f) {
    TSkiRacerRecord fore;
    fore.SetName(QStringLiteral("FORE, Frank (CAN)"));
    f.SetForerunner(0, 1, fore);
    fore.SetName(QStringLiteral("RUNNER, Rita"));
    // The file numbers forerunners 1 and 2 in run 1 and 1 in run 2, skipping the empty slots.
    f.SetForerunner(3, 1, fore);  // the slots between are empty
    fore.SetName(QStringLiteral("M. Second"));
    f.SetForerunner(5, 2, fore);
  };
  // The data sets up a tie for second place, one racer in each of the DNS, DSQ and DNF2 groups,
  // and one hidden racer.
  const QByteArray bytes = Write(FISRace(), kRacers);
  ASSERT_TRUE(fWritten);
  const std::vector<TExpect> expected = {
      {"/Fisresults/Raceheader/@Sector", "AL"},
      {"/Fisresults/Raceheader/@Gender", "L"},
      {"/Fisresults/Raceheader/Season", "2027"},
      {"/Fisresults/Raceheader/Codex", "5125"},
      {"/Fisresults/Raceheader/NAT_code", "U0412"},
      {"/Fisresults/Raceheader/Nation", "USA"},
      {"/Fisresults/Raceheader/Discipline", "GS"},
      {"/Fisresults/Raceheader/Category", "FIS"},
      {"/Fisresults/Raceheader/Racedate/Day", "9"},
      {"/Fisresults/Raceheader/Racedate/Month", "1"},
      {"/Fisresults/Raceheader/Racedate/Year", "2027"},
      {"/Fisresults/Raceheader/Eventname", "SPRING CUP"},
      {"/Fisresults/Raceheader/Place", "Big Sky Resort"},
      {"/Fisresults/Raceheader/Clubname", "(none)"},
      {"/Fisresults/Raceheader/TD/@Function", "Delegate"},
      {"/Fisresults/Raceheader/TD/Tdnumber", "U123"},
      {"/Fisresults/Raceheader/TD/Tdlastname", "SMITH"},
      {"/Fisresults/Raceheader/TD/Tdfirstname", "John"},
      {"/Fisresults/Raceheader/TD/Tdnation", "USA"},
      {"/Fisresults/Raceheader/TD/NAT_tdnum", "E1234567"},
      // Officials without a name are written, empty, with the "none" national number.
      {"/Fisresults/AL_race/Jury[@Function='Referee']/Jurylastname", "JONES"},
      {"/Fisresults/AL_race/Jury[@Function='Referee']/Juryfirstname", "Mary"},
      {"/Fisresults/AL_race/Jury[@Function='Referee']/Jurynation", "(none)"},
      {"/Fisresults/AL_race/Jury[@Function='ChiefRace']/Jurylastname", ""},
      {"/Fisresults/AL_race/Jury[@Function='ChiefRace']/NAT_num", "M0000000"},
      {"/Fisresults/AL_race/Jury[@Function='Assistantreferee']", "(none)"},
      // Course setters' names fitted to 26 characters, then split.
      {"/Fisresults/AL_race/Course[@Run='1']/Homologation", "12345/01/21"},
      {"/Fisresults/AL_race/Course[@Run='1']/Coursesetter/Lastname", "MEYER-LANDRUT"},
      {"/Fisresults/AL_race/Course[@Run='1']/Coursesetter/Firstname", "Alexan"},
      {"/Fisresults/AL_race/Course[@Run='1']/Coursesetter/Nation", "GER"},
      {"/Fisresults/AL_race/Course[@Run='2']/Coursesetter/Lastname", "Doe"},
      {"/Fisresults/AL_race/Course[@Run='2']/Coursesetter/Firstname", "J."},
      {"/Fisresults/AL_race/Course[@Run='1']/Starttime", "9:30"},
      {"/Fisresults/AL_race/Course[@Run='2']/Starttime", "13:05"},
      {"/Fisresults/AL_race/Course[@Run='1']/Gates", "45"},
      {"/Fisresults/AL_race/Course[@Run='1']/Turninggates", "43"},
      {"/Fisresults/AL_race/Course[@Run='2']/Gates", "(none)"},
      {"/Fisresults/AL_race/Course[@Run='1']/Startelev", "2300"},
      {"/Fisresults/AL_race/Course[@Run='1']/Finishelev", "2000"},
      {"/Fisresults/AL_race/Course[@Run='1']/Length", "0"},  // not a speed event
      {"/Fisresults/AL_race/Course[@Run='1']/Forerunner[@Order='1']/Lastname", "FORE"},
      {"/Fisresults/AL_race/Course[@Run='1']/Forerunner[@Order='1']/Nation", "CAN"},
      {"/Fisresults/AL_race/Course[@Run='1']/Forerunner[@Order='2']/Firstname", "Rita"},
      {"/Fisresults/AL_race/Course[@Run='2']/Forerunner[@Order='1']/Lastname", "Second"},
      {"/Fisresults/AL_race/AL_raceinfo/Snow", "HARD"},
      {"/Fisresults/AL_race/AL_raceinfo/Weather/Weather", "SUNNY"},
      {"/Fisresults/AL_race/AL_raceinfo/Temperaturestart", ""},  // unknown
      {"/Fisresults/AL_race/AL_raceinfo/Temperaturefinish", "-5"},
      {"/Fisresults/AL_race/AL_raceinfo/Timingby", "ALGE TDC 8001"},
      {"/Fisresults/AL_race/AL_raceinfo/Dataprocessingby", "Gatelog Race Software"},
      {"/Fisresults/AL_race/AL_raceinfo/Softwarecompany", "The Gatelog Project"},
      {"/Fisresults/AL_race/AL_raceinfo/Softwarename", "Alpine"},
      {"/Fisresults/AL_race/AL_raceinfo/Version", "3.3.7"},
      {"/Fisresults/AL_race/AL_raceinfo/Usednatlist", "NAT1534"},
      {"/Fisresults/AL_race/AL_raceinfo/Usedfislist", "33"},
      {"/Fisresults/AL_race/AL_raceinfo/NAT_list", "15"},
      {"/Fisresults/AL_race/AL_raceinfo/Appliedpenalty", "64.53"},
      {"/Fisresults/AL_race/AL_raceinfo/Calculatedpenalty", "64.53"},
      {"/Fisresults/AL_race/AL_raceinfo/NAT_appliedpenalty", "140.03"},
      {"/Fisresults/AL_race/AL_raceinfo/NAT_calculatedpenalty", "140.03"},
      {"/Fisresults/AL_race/AL_raceinfo/Fvalue", "1010"},
      {"/Fisresults/AL_race/AL_raceinfo/State", "(none)"},
      {"/Fisresults/AL_race/AL_raceinfo/Vertical", "300"},
      // Ranked: places with the tie, race points, the winner's 0.00.
      {"//AL_ranked[1]/Rank", "1"},
      {"//AL_ranked[1]/Bib", "1"},
      {"//AL_ranked[1]/AL_result/Timerun1", "30.00"},
      {"//AL_ranked[1]/AL_result/Timerun2", "31.00"},
      {"//AL_ranked[1]/AL_result/Totaltime", "1:01.00"},
      {"//AL_ranked[1]/AL_result/Racepoints", "0.00"},
      {"//AL_ranked[2]/Rank", "2"},
      {"//AL_ranked[2]/Bib", "2"},
      {"//AL_ranked[3]/Rank", "2"},
      {"//AL_ranked[3]/Bib", "3"},
      {"//AL_ranked[3]/AL_result/Racepoints", "8.28"},
      {"//AL_ranked[4]/Rank", "4"},
      {"//AL_ranked[4]/AL_result/Racepoints", "33.11"},
      {"//AL_ranked[1]/Competitor/Fiscode", "999999"},
      {"//AL_ranked[1]/Competitor/Lastname", "ALPHA"},
      {"//AL_ranked[1]/Competitor/Firstname", "Ann"},
      {"//AL_ranked[1]/Competitor/Gender", "L"},
      {"//AL_ranked[1]/Competitor/Nation", "USA"},
      {"//AL_ranked[1]/Competitor/Clubname", "MMSC"},
      {"//AL_ranked[1]/Competitor/Yearofbirth", "2008"},
      {"//AL_ranked[1]/Competitor/NAT_code", "M0000000"},
      // Not ranked in result order: did not start run 1, disqualified in run 1, then the
      // finisher of run 1 who did not finish run 2. The hidden racer is nowhere.
      {"//AL_notranked[1]/@Status", "DNS"},
      {"//AL_notranked[1]/Run", "1"},
      {"//AL_notranked[1]/Bib", "6"},
      {"//AL_notranked[2]/@Status", "DSQ"},
      {"//AL_notranked[2]/Bib", "8"},
      {"//AL_notranked[2]/AL_result/Gate", "12"},
      {"//AL_notranked[2]/AL_result/Rule", "614.3"},
      {"//AL_notranked[3]/@Status", "DNF2"},
      {"//AL_notranked[3]/Run", "2"},
      {"//AL_notranked[3]/AL_result/Timerun1", "30.10"},
      {"//AL_notranked[3]/AL_result/Timerun2", "(none)"},
      {"//Bib[text()='7']", "(none)"},
  };
  // The XPath is streamed on failure, so a mismatch names the element.
  for (const TExpect& e : expected) EXPECT_EQ(At(e.xpath), QString::fromUtf8(e.value)) << e.xpath;
  // Four ranked (bibs 1 to 4), three not ranked (6, 8, 5) and no entry for hidden bib 7.
  EXPECT_EQ(CountOf("//AL_ranked"), 4);
  EXPECT_EQ(CountOf("//AL_notranked"), 3);
  EXPECT_EQ(CountOf("//Forerunner"), 3);

  // Written with four blanks per level; an empty result keeps its close tag on a line of its own.
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Fisresults>\r\n    <Raceheader "));
  // The DNS racer's AL_result has no children and sits at level four, sixteen blanks; its close
  // tag still gets its own line.
  EXPECT_TRUE(bytes.contains("\r\n                <AL_result>\r\n                </AL_result>\r\n"));
  // An empty leaf is written as an open and close pair on one line, not as a self-closing tag.
  EXPECT_TRUE(bytes.contains("\r\n            <Temperaturestart></Temperaturestart>\r\n"));

  // Seven exported: the eight racers less the hidden one, split 4 ranked and 3 not.
  EXPECT_EQ(fSummary.exported, 7);
  EXPECT_EQ(fSummary.ranked, 4);
  EXPECT_EQ(fSummary.notRanked, 3);
  // One Information message reports the export.
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Information);
  EXPECT_EQ(fPrompt.Log()[0].text, "*** Export of results completed ***\n7 racers exported.");
}

// The checker every test runs on the files written finds what a faulty writer would write.
TEST_F(XMLResultsFileTest, TheCheckerFindsWhatIsWrong) {
  // The unchanged file must pass, so each problem below comes from its one edit.
  const QByteArray good = Write(FISRace(), kRacers);
  ASSERT_TRUE(CheckResultsFile(good).isEmpty());
  struct TCase {
    const char* from;
    const char* to;
    const char* problem;
  };
  const TCase cases[] = {
      {"<Season>2027</Season>", "<Season>2026</Season>", "Raceheader/Season: 2026 is not the season"},
      {"<Month>1</Month>", "<Month>13</Month>", "Racedate: not a date"},
      {"<Starttime>9:30</Starttime>", "<Starttime>9.30</Starttime>", "is not a start time h:mm"},
      {"<Starttime>9:30</Starttime>", "<Starttime>09:30</Starttime>", "is not a start time h:mm"},
      {"<Appliedpenalty>64.53</Appliedpenalty>", "<Appliedpenalty>64,53</Appliedpenalty>", "two decimals"},
      {"<Racepoints>8.28</Racepoints>", "<Racepoints>8.3</Racepoints>", "two decimals"},
      {"<Temperaturefinish>-5</Temperaturefinish>", "<Temperaturefinish>-100</Temperaturefinish>", "a temperature"},
      {"<Timerun1>30.00</Timerun1>", "<Timerun1>30,00</Timerun1>", "is not a time text"},
      {"<Totaltime>1:01.00</Totaltime>", "<Totaltime>1:01.10</Totaltime>", "not the sum of the runs"},
      {"Status=\"DNF2\"", "Status=\"DNF1\"", "Status \"DNF1\" is not one of"},
      {"<Run>2</Run>", "<Run>1</Run>", "Run 1 with status DNF2"},
      {"<Rank>4</Rank>", "<Rank>3</Rank>", "rank 3 at position 4"},
      {"<Rank>1</Rank>", "<Rank>0</Rank>", "rank 0 at position 1"},
      {"<Gender>L</Gender>", "<Gender>F</Gender>", "Gender \"F\" is not one of"},
      {"Gender=\"L\"", "Gender=\"F\"", "Gender \"F\" is not one of"},
      {"<Discipline>GS</Discipline>", "<Discipline>KK</Discipline>", "Discipline \"KK\" is not one of"},
      {"<Category>FIS</Category>", "<Category>NJC</Category>", "Category \"NJC\" is not one of"},
      {"<Codex>5125</Codex>", "", "Codex missing or out of order"},
      {"<Racepoints>0.00</Racepoints>", "", "Racepoints missing or out of order"},
      {"<Softwarename>Alpine</Softwarename>", "<Softwarename>Alpine</Softwarename><Extra/>", "unexpected Extra"},
      {"<Gate>12</Gate>", "<Gate>12</Gate><Gate>13</Gate>", "unexpected Gate"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.from);
    QByteArray bad = good;
    // Each edit replaces the first occurrence of its text; the assertion makes a case fail
    // outright if the writer stops producing that text.
    const qsizetype at = bad.indexOf(c.from);
    ASSERT_GE(at, 0);
    bad.replace(at, qsizetype(strlen(c.from)), c.to);
    const QString problems = CheckResultsFile(bad).join(u'\n');
    // A substring of the problem is enough, since the full text also carries the element's path.
    EXPECT_TRUE(problems.contains(QString::fromUtf8(c.problem))) << problems.toStdString();
  }
  // The jury of a speed event has its assistant referee; swapped elements are out of order.
  QByteArray speed = good;
  speed.replace("<Discipline>GS</Discipline>", "<Discipline>DH</Discipline>");
  EXPECT_TRUE(CheckResultsFile(speed).join(u'\n').contains("jury functions")) << CheckResultsFile(speed).join(u'\n').toStdString();
  QByteArray swapped = good;
  // The from text includes the CRLF and eight blanks written between the two elements; EXPECT_NE
  // proves the replacement actually happened.
  swapped.replace("<Codex>5125</Codex>\r\n        <NAT_code>U0412</NAT_code>", "<NAT_code>U0412</NAT_code><Codex>5125</Codex>");
  EXPECT_NE(swapped, good);
  EXPECT_FALSE(CheckResultsFile(swapped).isEmpty());
}

// FIS and national penalties, applied and calculated, for each level, override and maximum,
// checked in the file and in the summary.
TEST_F(XMLResultsFileTest, PenaltiesFollowTheLevelTheOverridesAndTheRacesMaximum) {
  struct TCase {
    const char* name;
    TRaceLevel level;
    int maxSeed;
    const char* fisOverride;
    const char* natOverride;
    const char* applied;
    const char* calculated;
    const char* natApplied;
    const char* natCalculated;
  };
  // A national race writes 999.99 as the applied FIS penalty and 0.00 as the calculated one, and
  // ignores a typed FIS override. A valid override replaces only the applied value, and zero
  // counts as valid. A negative or unreadable override is ignored, so applied equals calculated.
  const TCase cases[] = {
      // A national race has no FIS penalty; its own is computed with the race's maximum.
      {"national", rlUSSA, 530, "", "", "999.99", "0.00", "140.03", "140.03"},
      {"national, applied penalty typed", rlUSSA, 530, "12.34", "99.50", "999.99", "0.00", "99.50", "140.03"},
      {"FIS, no override", rlJuniors, 220, "", "", "64.53", "64.53", "140.03", "140.03"},
      {"FIS, override", rlJuniors, 220, "12.34", "55.10", "12.34", "64.53", "55.10", "140.03"},
      {"FIS, a zero override is applied", rlJuniors, 220, "0", "", "0.00", "64.53", "140.03", "140.03"},
      {"FIS, negative override", rlJuniors, 220, "-5.00", "-1", "64.53", "64.53", "140.03", "140.03"},
      {"FIS, an override that is no number", rlJuniors, 220, "12,34", "abc", "64.53", "64.53", "140.03", "140.03"},
      // The race's own maximum (80) instead of the table's 220: B = 15 + 20 + 35 + 50 + 80,
      // A = 20 + 35 + 50 + 80, (185 + 200 - 49.67) / 10 + 3 = 36.533. The national penalty keeps
      // the national table's maximum.
      {"FIS, the race's maximum below the table's", rlJuniors, 80, "", "", "36.53", "36.53", "140.03", "140.03"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same FISRace, with only the fields below changed.
    TFISRaceInfoRecord info = FISRace();
    info.friRaceInfo.SetRaceLevel(RaceLevelName(c.level));
    info.friRaceInfo.SetUSSACode(QStringLiteral("U0412"));
    info.friMaxSeedPts = static_cast<SeedPtRange>(c.maxSeed);
    info.friRaceInfo.SetFISOverride(QString::fromUtf8(c.fisOverride));
    info.friRaceInfo.SetUSSAOverride(QString::fromUtf8(c.natOverride));
    Write(info, kRacers);
    EXPECT_EQ(At("//AL_raceinfo/Appliedpenalty"), c.applied);
    EXPECT_EQ(At("//AL_raceinfo/Calculatedpenalty"), c.calculated);
    EXPECT_EQ(At("//AL_raceinfo/NAT_appliedpenalty"), c.natApplied);
    EXPECT_EQ(At("//AL_raceinfo/NAT_calculatedpenalty"), c.natCalculated);
    // The summary reports the same texts as the file.
    EXPECT_EQ(fSummary.appliedPenalty, c.applied);
    EXPECT_EQ(fSummary.natCalculatedPenalty, c.natCalculated);
  }
}

// The same race, scored once for the file with the race's maximum of 80 and once for print with
// the FIS table's 220.
TEST_F(XMLResultsFileTest, ThePrintedPenaltyKeepsTheTablesMaximumTheFileTheRaces) {
  TFISRaceInfoRecord info = FISRace();
  info.friMaxSeedPts = 80;
  Write(info, kRacers);
  // The printed results score the same racers with the FIS table's 220.
  TRaceEntries entries(info);
  for (const TRacerSpec& s : kRacers) {
    TRunTime times;
    entries.Add(Racer(s, times));
  }
  // Kept in a local because SetRacerList takes its address, which must stay valid through
  // CalculatePoints.
  const TRacerRefList visible = entries.Visible();
  TScoreRace printed;
  printed.SetRacerList(&visible);
  ConfigureForReport(printed, info);
  printed.CalculatePoints();
  // 64.53 is the worked value with 220; the file's 36.53 is the worked value with 80.
  EXPECT_EQ(printed.RoundedPenalty().ToText(2), "64.53");
  EXPECT_EQ(At("//AL_raceinfo/Calculatedpenalty"), "36.53");
}

TEST_F(XMLResultsFileTest, TheSeasonTurnsAfterJune) {
  struct TCase {
    QDate date;
    const char* season;
  };
  // Dates on each side of the June/July edge and of the year end: months 7 to 12 count for the
  // next year's season, months 1 to 6 for their own year's.
  const TCase cases[] = {
      {QDate(2026, 11, 14), "2027"}, {QDate(2027, 6, 30), "2027"}, {QDate(2027, 7, 1), "2028"},
      {QDate(2027, 1, 9), "2027"},   {QDate(2026, 12, 31), "2027"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
    TFISRaceInfoRecord info = FISRace();
    info.friRaceInfo.riRaceDate = DateToDateTime(c.date);
    Write(info, kRacers);
    EXPECT_EQ(At("//Raceheader/Season"), c.season);
    // Day and month are written without leading zeros.
    EXPECT_EQ(At("//Racedate/Day"), QString::number(c.date.day()));
    EXPECT_EQ(At("//Racedate/Month"), QString::number(c.date.month()));
    EXPECT_EQ(At("//Racedate/Year"), QString::number(c.date.year()));
  }
}

TEST_F(XMLResultsFileTest, ARacerWithoutAPlaceHasTheReasonOfTheFirstRunOfTheRaceThatGivesOne) {
  struct TCase {
    TRaceType type;
    const char* run1;
    const char* run2;
    const char* status;
    const char* run;
    bool run1Time;
  };
  // The reason comes from the first run of the race that gives one. DNF, DNQ or DSQ in run 2 after
  // a timed run 1 gives the "2" status, with the run 1 time kept. A run 1 reason wins over
  // anything in run 2 and carries no time. A start in run 1 and none in run 2 gives DNS2. Still on
  // course in run 1 falls through to run 2's DNF.
  const TCase cases[] = {
      {TwoRunGS, "30.00", "DNF", "DNF2", "2", true},
      {TwoRunGS, "", "", "DNS", "1", false},
      {TwoRunGS, "30.00", "DNQ", "DNQ2", "2", true},
      {TwoRunGS, "NPS", "", "NPS", "1", false},
      {TwoRunGS, "DSQ", "30.00", "DSQ", "1", false},
      {TwoRunGS, "30.00", "DSQ", "DSQ2", "2", true},
      {TwoRunGS, "30.00", "", "DNS2", "2", true},
      // Still on course in run 1: the reason is run 2's.
      {TwoRunGS, "OnCourse", "DNF", "DNF2", "2", false},
      {OneRunSL, "DNF", "", "DNF", "1", false},
      // A one-run race looks at run 1 only: run 2's state is no reason.
      {OneRunSL, "DSQ", "DNF", "DSQ", "1", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.run1) + " / " + c.run2 + " in " + RaceTypeDisciplineName(c.type).toStdString());
    // ALPHA finishes both runs, so ZULU is the only racer without a place.
    Write(FISRace(c.type), {{"1", "ALPHA, Ann", "30.00", "30.00", 20}, {"9", "ZULU, Zoe", c.run1, c.run2, 10}});
    ASSERT_EQ(CountOf("//AL_notranked"), 1);
    EXPECT_EQ(At("//AL_notranked/@Status"), c.status);
    EXPECT_EQ(At("//AL_notranked/Run"), c.run);
    // Only a timed run 1 produces a Timerun1 element.
    EXPECT_EQ(At("//AL_notranked/AL_result/Timerun1") != "(none)", c.run1Time);
  }
}

TEST_F(XMLResultsFileTest, ARacerWithoutAPlaceOrAReasonEndsTheExportWithNothingWritten) {
  // Still on course in the one run of the race: run 2 (DNS) is no run of this race.
  const QString path = Path(QStringLiteral("results.xml"));
  // Existing bytes show the failed export neither truncates nor replaces the file.
  WriteBytes(path, "earlier results");
  pugi::xml_document doc;
  TXMLSkiFile file(doc);
  file.SetRaceInfo(FISRace(OneRunGS));
  TRunTime a, b;
  file.AddRacer(Racer({"1", "ALPHA, Ann", "30.00"}, a));
  // OnCourse in the only run gives no reason, and run 2's DNS is not considered in a one-run race.
  file.AddRacer(Racer({"19", "ZULU, Zoe", "OnCourse"}, b));
  EXPECT_EQ(FailureOf([&] { file.SaveXMLResultsFile(path); }),
            "INTERNAL ERROR: No reason found for racer\nwith bib \"19\" not being qualified.");
  // The old bytes are intact, and no prompt is shown besides the failure itself.
  EXPECT_EQ(FileBytes(path), "earlier results");
  EXPECT_TRUE(fPrompt.Log().empty());
}

TEST_F(XMLResultsFileTest, NamesAreWrittenAsTheirParts) {
  struct TCase {
    const char* td;
    const char* racer;
    const char* last;
    const char* first;
    const char* nation;
    const char* racerLast;
    const char* racerFirst;
  };
  // "LAST, First (NAT)" splits into three parts. Without a comma, the last word is the last name
  // and the rest the first name. A missing part leaves its optional element out. An empty TD name
  // still writes an empty Tdlastname, while an empty racer name leaves out both Lastname and
  // Firstname.
  const TCase cases[] = {
      {"SMITH, John (USA)", "SMITH, John (USA)", "SMITH", "John", "USA", "SMITH", "John"},
      {"SMITH, John", "SMITH", "SMITH", "John", "(none)", "SMITH", "(none)"},
      {"J. Smith (can)", "J. Smith", "Smith", "J.", "CAN", "Smith", "J."},
      {"", "", "", "(none)", "(none)", "(none)", "(none)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.td);
    TFISRaceInfoRecord info = FISRace();
    info.friTD.SetName(QString::fromUtf8(c.td));
    // The chief of race gets the same name, to show jury names split the same way as the TD's.
    info.friChiefOfRace.SetName(QString::fromUtf8(c.td));
    Write(info, {{"1", c.racer, "30.00", "30.00", 20}});
    EXPECT_EQ(At("//TD/Tdlastname"), c.last);
    EXPECT_EQ(At("//TD/Tdfirstname"), c.first);
    EXPECT_EQ(At("//TD/Tdnation"), c.nation);
    EXPECT_EQ(At("//Jury[@Function='ChiefRace']/Jurylastname"), c.last);
    EXPECT_EQ(At("//Jury[@Function='ChiefRace']/Juryfirstname"), c.first);
    EXPECT_EQ(At("//Jury[@Function='ChiefRace']/Jurynation"), c.nation);
    EXPECT_EQ(At("//AL_ranked/Competitor/Lastname"), c.racerLast);
    EXPECT_EQ(At("//AL_ranked/Competitor/Firstname"), c.racerFirst);
  }
}

TEST_F(XMLResultsFileTest, GendersAreWrittenWithTheFederationsLetters) {
  struct TCase {
    TGender race;
    const char* letter;
  };
  // Women is written as L, men as M, both as B, in the header attribute and in each competitor's
  // Gender.
  for (const TCase& c : {TCase{Women, "L"}, TCase{Men, "M"}, TCase{Both, "B"}}) {
    TFISRaceInfoRecord info = FISRace();
    info.friRaceInfo.riRaceGender = c.race;
    pugi::xml_document doc;
    TXMLSkiFile file(doc);
    // Its own document instead of Write, because the racer's gender is set after Racer, which
    // makes every racer Women.
    file.SetRaceInfo(info);
    TRunTime times;
    TSkiRacerRecord racer = Racer({"1", "ALPHA, Ann", "30.00", "30.00", 20}, times);
    racer.srGender = c.race;
    file.AddRacer(racer);
    const QString path = Path(QStringLiteral("genders.xml"));
    ASSERT_TRUE(file.SaveXMLResultsFile(path));
    const QByteArray bytes = FileBytes(path);
    EXPECT_TRUE(CheckResultsFile(bytes).isEmpty()) << CheckResultsFile(bytes).join(u'\n').toStdString();
    EXPECT_TRUE(bytes.contains(QByteArray("<Raceheader Sector=\"AL\" Gender=\"") + c.letter + "\">")) << c.letter;
    EXPECT_TRUE(bytes.contains(QByteArray("<Gender>") + c.letter + "</Gender>")) << c.letter;
  }
}

TEST_F(XMLResultsFileTest, TheAssistantRefereeAndTheCourseLengthBelongToSpeedEvents) {
  struct TCase {
    TRaceType type;
    bool speed;
    int courses;
  };
  // Downhill, super-G and combined count as speed events; the number of Course elements follows
  // the runs of the race type.
  const TCase cases[] = {
      {OneRunDownhill, true, 1}, {TwoRunDownhill, true, 2}, {OneRunSG, true, 1}, {AlpineCombined, true, 2},
      {TwoRunGS, false, 2},      {OneRunGS, false, 1},      {TwoRunSL, false, 2}, {OneRunSL, false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(RaceTypeDisciplineName(c.type).toStdString() + " " + std::to_string(RaceTypeRuns(c.type)));
    TFISRaceInfoRecord info = FISRace(c.type);
    info.friAsstRef.SetName(QStringLiteral("HELPER, Hank"));
    // A length is set for every type, but only speed events write it; the others write 0.
    info.friCrsLength = 2450;
    Write(info, kRacers);
    EXPECT_EQ(At("//Jury[@Function='Assistantreferee']/Jurylastname"), c.speed ? "HELPER" : "(none)");
    // The assistant referee makes the eighth Jury in speed events and is left out elsewhere.
    EXPECT_EQ(CountOf("//Jury"), c.speed ? 8 : 7);
    EXPECT_EQ(At("//Course[@Run='1']/Length"), c.speed ? "2450" : "0");
    EXPECT_EQ(CountOf("//Course"), c.courses);
  }
}

TEST_F(XMLResultsFileTest, ValueRulesOfTheFile) {
  struct TList {
    const char* name;
    int number;
  };
  // Surrounding blanks are ignored; the cases giving 33 and 15 show the accepted shape, and every
  // other shape gives 0.
  for (const TList& c : std::vector<TList>{{"", 0},
                                          {"FIS33", 0},
                                          {"  NAT12 ", 0},
                                          {"FIS3312", 33},
                                          {" NAT1534 ", 15},
                                          {"FIS331.CSV", 0},  // "331.C"
                                          {"ABCxyXY", 0},
                                          {"ABC1 2XY", 0}}) {
    EXPECT_EQ(ResultsListNumber(QString::fromUtf8(c.name)), c.number) << c.name;
  }
  struct TText {
    const char* in;
    const char* out;
  };
  // Each word starts with a capital and the rest goes to lower case; blanks and tabs start words,
  // hyphens and apostrophes do not, and È keeps its case.
  for (const TText& c : std::vector<TText>{{"big sky", "Big Sky"},
                                          {"MAMMOTH MOUNTAIN", "Mammoth Mountain"},
                                          {"st.\tMORITZ", "St.\tMoritz"},
                                          {"VAL-D'ISÈRE", "Val-d'isÈre"},
                                          {"3 VALLEES", "3 Vallees"},
                                          {"", ""}}) {
    EXPECT_EQ(CapitalisedPlace(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
  // Hours without a leading zero and minutes only; the seconds are dropped, so 9:05:59.99 stays
  // 9:05.
  for (const TText& c : std::vector<TText>{{"10:00:00", "10:00"}, {"9:05:59.99", "9:05"}, {"0:00:00", "0:00"},
                                          {"23:59:59", "23:59"}}) {
    EXPECT_EQ(ResultsStartTime(StrToRunTime(QString::fromUtf8(c.in))), QString::fromUtf8(c.out)) << c.in;
  }
  // No start time gives an empty text, which the checker accepts.
  EXPECT_EQ(ResultsStartTime(NoTime), "");
}

TEST_F(XMLResultsFileTest, EachMissingCodeIsListedAndNothingIsWritten) {
  const QString head = "The following errors need to be corrected\nprior to exporting the results:\n";
  struct TCase {
    const char* name;
    TRaceLevel level;
    const char* fisCode;
    const char* country;
    const char* tdNumber;
    const char* natCode;
    QString lines;
  };
  // Codes are trimmed before checking, so a blank-only value counts as missing and " 512 " as too
  // short. Every problem of a race is listed together, in a fixed order, under one heading.
  const TCase cases[] = {
      {"FIS code short", rlJuniors, " 512 ", "USA", "U123", "", "\n - Invalid FIS number entered."},
      {"no country", rlWorldCup, "5125", "  ", "U123", "", "\n - No country for race entered."},
      {"no TD number", rlNorAm, "5125", "USA", " ", "", "\n - No FIS number entered for the TD."},
      {"everything missing", rlEntryLevel, "", "", "", "",
       "\n - Invalid FIS number entered.\n - No country for race entered.\n - No FIS number entered for the TD."},
      {"national code short", rlUSSA, "", "", "", " U041 ", "\n - Invalid Nat number entered."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fPrompt.ClearLog();
    TFISRaceInfoRecord info = FISRace();
    info.friRaceInfo.SetRaceLevel(RaceLevelName(c.level));
    info.friRaceInfo.SetFISCode(QString::fromUtf8(c.fisCode));
    info.friRaceInfo.SetCountry(QString::fromUtf8(c.country));
    info.friTD.SetFISNum(QString::fromUtf8(c.tdNumber));
    info.friRaceInfo.SetUSSACode(QString::fromUtf8(c.natCode));
    // Nothing is written, and Write therefore returns empty bytes.
    EXPECT_EQ(Write(info, kRacers), QByteArray());
    EXPECT_FALSE(fWritten);
    EXPECT_FALSE(fSummary.written);
    // One Error message holds all the lines.
    ASSERT_EQ(fPrompt.Log().size(), 1u);
    EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
    EXPECT_EQ(fPrompt.Log()[0].text, head + c.lines);
  }
  // What a national race does not need: a FIS code, a country, a TD number.
  TFISRaceInfoRecord national = FISRace();
  national.friRaceInfo.SetRaceLevel(RaceLevelName(rlUSSA));
  national.friRaceInfo.SetFISCode({});
  national.friRaceInfo.SetCountry({});
  national.friTD.SetFISNum({});
  EXPECT_FALSE(Write(national, kRacers).isEmpty());
  EXPECT_EQ(At("//Raceheader/Codex"), "");
  EXPECT_EQ(At("//Raceheader/Category"), "NAT");
}

TEST_F(XMLResultsFileTest, RaceTypesWithoutADisciplineCodeAreRefused) {
  const QString path = Path(QStringLiteral("results.xml"));
  WriteBytes(path, "earlier results");
  struct TCase {
    TRaceType type;
    const char* message;
  };
  // Kinder kombi, cross-country and jump race types are refused with their own name in the
  // message.
  const TCase cases[] = {
      {OneRunKinderK, "A KINDER KOMBI race has no discipline code in the FIS\nresults file.  Export of results has been aborted."},
      {TwoRunKinderK, "A KINDER KOMBI race has no discipline code in the FIS\nresults file.  Export of results has been aborted."},
      {CrossCountry, "A CROSS COUNTRY race has no discipline code in the FIS\nresults file.  Export of results has been aborted."},
      {Jump, "A JUMP race has no discipline code in the FIS\nresults file.  Export of results has been aborted."},
  };
  for (const TCase& c : cases) {
    pugi::xml_document doc;
    TXMLSkiFile file(doc);
    file.SetRaceInfo(FISRace(c.type));
    TRunTime times;
    file.AddRacer(Racer({"1", "ALPHA, Ann", "30.00", "30.00"}, times));
    // The refusal comes before anything is written; the earlier file stays and nothing is logged
    // through the prompt.
    EXPECT_EQ(FailureOf([&] { file.SaveXMLResultsFile(path); }), c.message);
    EXPECT_EQ(FileBytes(path), "earlier results");
  }
  EXPECT_TRUE(fPrompt.Log().empty());
}

TEST_F(XMLResultsFileTest, TheBytesDoNotFollowTheUsersLocale) {
  TFISRaceInfoRecord info = FISRace();
  info.friRaceInfo.SetFISOverride(QStringLiteral("12.34"));
  // Writes under a given default locale and puts the C locale back before returning, so later
  // writes are not affected.
  const auto bytes = [&](const QLocale& locale) {
    QLocale::setDefault(locale);
    const QByteArray written = Write(info, kRacers);
    QLocale::setDefault(QLocale::c());
    return written;
  };
  const QByteArray c = bytes(QLocale::c());
  // Locales whose decimal and time separators differ from C must still produce byte-identical
  // files.
  EXPECT_EQ(bytes(QLocale(QLocale::German, QLocale::Germany)), c);
  EXPECT_EQ(bytes(QLocale(QLocale::Finnish, QLocale::Finland)), c);
  EXPECT_TRUE(c.contains("<Starttime>9:30</Starttime>"));
  EXPECT_TRUE(c.contains("<Appliedpenalty>12.34</Appliedpenalty>"));
  EXPECT_TRUE(c.contains("<NAT_calculatedpenalty>140.03</NAT_calculatedpenalty>"));
  // Bib 2's total, 30.40 plus 31.10, written with ":" and ".".
  EXPECT_TRUE(c.contains("<Totaltime>1:01.50</Totaltime>"));
}

TEST_F(XMLResultsFileTest, AFailedWriteLeavesTheFileAsItWas) {
  // A folder of its own that others may not write to, holding an earlier results file.
  const QString folder = Path(QStringLiteral("readonly"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/USAF5125.xml");
  WriteBytes(path, "earlier results");
  ShutFolderForOthers(fDir.path(), folder, path);
  // The save runs unprivileged, so the closed folder really refuses it; the lambda returns 0 only
  // when the failure message has the expected start.
  const int rc = AsUnprivileged([&] {
    pugi::xml_document doc;
    TXMLSkiFile file(doc);
    file.SetRaceInfo(FISRace());
    TRunTime times;
    file.AddRacer(Racer({"1", "ALPHA, Ann", "30.00", "30.00"}, times));
    const QString failure = FailureOf([&] { file.SaveXMLResultsFile(path); });
    return failure.startsWith("Results file \"" + path + "\"\ncannot be written: ") ? 0 : 1;
  });
  // The folder is opened again before the checks read it.
  OpenFolder(folder);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(FileBytes(path), "earlier results");
  // Only the original file remains, hidden files included, so the failed write leaves no partial
  // or temporary file behind.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"USAF5125.xml"}));
}

// The output step prints a document in pieces and writes the file in pieces: lines that the
// pieces cut and empty block elements anywhere come out whole.
TEST(ResultsOutputStep, ALargeDocumentComesOutWholeInTheFileAndInMemory) {
  // Builds 4000 name leaves and 4000 empty AL_result elements, well over 256 KiB of text, so the
  // piece boundaries fall inside lines and inside empty elements.
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Fisresults");
  QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Fisresults>\r\n";
  for (int i = 0; i < 4000; ++i) {
    const QByteArray name = "Competitor number " + QByteArray::number(i) + " with a long name";
    root.append_child("Lastname").text().set(name.constData());
    root.append_child("AL_result");
    // Each empty AL_result gets its close tag on a line of its own, at the same four-blank indent.
    expected += "    <Lastname>" + name + "</Lastname>\r\n    <AL_result>\r\n    </AL_result>\r\n";
  }
  expected += "</Fisresults>\r\n";
  ASSERT_GT(expected.size(), 256 * 1024);
  // The text built in memory must match the expected text exactly.
  EXPECT_EQ(XMLDocumentText(doc, 4), expected);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("large.xml"));
  // The file written with the same indent must hold exactly the same bytes.
  SaveXMLDocument(doc, path, 4);
  EXPECT_EQ(FileBytes(path), expected);
}

}  // namespace
