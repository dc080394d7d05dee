/*
 * Drives gatelog-cli fisxml end to end against event files built in a temporary folder, and checks
 * the exported results file three ways: against CheckResultsFile, against the program's own
 * results --json output, and against the exact summary lines. The fixture's EventFile writes a
 * two-run race with a fixed field of racers through TSkiRacerDB, releases all connections before
 * the CLI runs, and returns the path. ResultsJson and Penalty read back the penalty of the results
 * command for comparison. Refusals and a failed write must leave the event file and any earlier
 * results file byte for byte as they were.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <vector>

#include "CliRun.h"
#include "EventFileTestUtil.h"
#include "OldFormatFixtures.h"
#include "ResultsFileChecker.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// The results of a racer: run 1 and run 2 as seconds after a 10:00 start, a state word
// ("DNF", "DSQ") or "" (did not start).
struct TRacerSpec {
  // The FIS number is built from the bib, and DeleteSkiRacer finds the racer by it.
  QString bib;
  QString name;
  QString run1;
  QString run2;
  // Filled into every FIS points slot; twice this value, capped at 990, goes into the national
  // points.
  double points;
  // Marked racers are added like the others and deleted only after every racer is in.
  bool deleted = false;
};

// Fills one run of t from a spec word. A started run begins at 10:00:00, and a timed finish is
// that start plus the given seconds, added in microseconds: "33.96" finishes at 10:00:33.96. DNS
// keeps no start time, while DNF and DSQ keep only the start.
void SetRun(TRunTime& t, int run, const QString& result) {
  const TDateTime start = StrToRunTime(QStringLiteral("10:00:00"));
  if (result.isEmpty()) {
    t.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
  } else if (result == QLatin1String("DNF") || result == QLatin1String("DSQ")) {
    t.Init(run, result == QLatin1String("DNF") ? TRacerState::DNF : TRacerState::DSQ, start, NoTime, NoTime);
  } else {
    t.Init(run, TRacerState::Timed, start, MicrosToTime(TimeToMicros(start) + TimeToMicros(StrToRunTime(result))), NoTime);
    // Recomputes this run's time from the start and finish set just above.
    t.RecalcRunTime(run, QString());
  }
}

// Twenty finishers (bibs 3 and 4 tied), one who did not finish run 2, one who did not start,
// one disqualified in run 1 and two deleted racers, one of them faster than everybody.
std::vector<TRacerSpec> Racers() {
  // Formats hundredths as seconds with two decimals: 3396 gives "33.96", and 3005 gives "30.05"
  // because of the zero padding.
  const auto seconds = [](int hundredths) { return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0')); };
  std::vector<TRacerSpec> racers;
  int tieTotal = 0;
  for (int i = 1; i <= 20; ++i) {
    // 37 and 20 share no factor, so spread takes each value from 0 to 19 once over the twenty
    // racers. Run 1 grows with spread and run 2 shrinks with it, so the two runs order the racers
    // differently.
    const int spread = i * 37 % 20;
    const int run1 = 3000 + 23 * spread + 5 * i;
    // Bib 4's run 2 makes its total equal to bib 3's: 32.68 + 32.53 = 65.21, and 32.04 + 33.17
    // gives the same. tieTotal is set at i == 3, before i == 4 reads it.
    const int run2 = i == 4 ? tieTotal - run1 : 3100 + 17 * (20 - spread);
    if (i == 3) tieTotal = run1 + run2;
    racers.push_back({QString::number(i), QStringLiteral("RACER, Number %1").arg(i), seconds(run1), seconds(run2),
                      10.0 + 13.5 * i});
  }
  // Finishes run 1 and does not finish run 2.
  racers.push_back({"21", "ECHO, Eve", "30.10", "DNF", 12.0});
  racers.push_back({"22", "FOXTROT, Fay", "", "", 8.0});
  // Disqualified in run 1 and not started in run 2; EventFile gives this bib a gate and a rule.
  racers.push_back({"23", "HOTEL, Hal", "DSQ", "", 300.0});
  // Deleted, and at 56.00 in total faster than every finisher (the best of the twenty is bib 6 at
  // 64.82), so it would stand out if it were ranked.
  racers.push_back({"24", "GOLF, Gil", "28.00", "28.00", 5.0, true});
  racers.push_back({"25", "INDIA, Ida", "45.00", "45.00", 500.0, true});
  return racers;
}

class CmdFisxmlTest : public ::testing::Test {
 protected:
  // Points TSkiRacerDB at the blank database before any EventFile call creates a file with
  // dmCreateBlank.
  CmdFisxmlTest() { TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3)); }
  // Releases every database, including any left open by a test that stopped early.
  ~CmdFisxmlTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  // An event file whose race 1 is a women's FIS giant slalom (juniors: adder 3) with the
  // racers above and the race information the results file needs, its national penalty
  // applied at 55.10; race 2, empty, is the file's current race. maxSeed: the race's maximum
  // seed points (the FIS table has 220).
  QString EventFile(const QString& name, int maxSeed = 220, TRaceLevel level = rlJuniors) {
    const QString path = fDir.filePath(name);
    {
      TSkiRacerDB db(path, dmCreateBlank);
      // Index 0 reads the file's current race, which is race 1 until AddRace at the end.
      TFISRaceInfoRecord info = db.GetRaceInfo(0);
      TSkiRaceInfoRecord& ri = info.friRaceInfo;
      ri.riRaceType = TwoRunGS;
      ri.riRaceGender = Women;
      ri.SetRaceLevel(RaceLevelName(level));
      ri.riScored = true;
      ri.riRaceDate = DateToDateTime(QDate(2026, 12, 12));
      ri.SetCountry(QStringLiteral("USA"));
      ri.SetFISCode(QStringLiteral("5125"));
      ri.SetUSSACode(QStringLiteral("U0412"));
      // The applied national penalty; the export echoes it as NAT_appliedpenalty 55.10.
      ri.SetUSSAOverride(QStringLiteral("55.10"));
      ri.SetSkiArea(QStringLiteral("COPPER MOUNTAIN"));
      info.friFValue = 1010;
      info.friCatAdder = 3;
      info.friMaxSeedPts = static_cast<SeedPtRange>(maxSeed);
      info.friTD.SetName(QStringLiteral("SMITH, John (USA)"));
      info.friTD.SetFISNum(QStringLiteral("U123"));
      db.SetRaceInfo(0, info);
      // Forerunners belong to a run, so the state is set to run 1 before the forerunner is stored,
      // and to loading run 1 before the racers are added.
      db.SetTempRaceState(rsRun1);
      TSkiRacerRecord fore;
      fore.SetBib(QStringLiteral("FA"));
      fore.SetName(QStringLiteral("FORE, Frank"));
      db.SetForerunnerEntry(0, fore);
      db.SetTempRaceState(rsLoadRun1);
      int start = 0;
      for (const TRacerSpec& s : Racers()) {
        TSkiRacerRecord r;
        r.SetBib(s.bib);
        r.SetName(s.name);
        r.srGender = Women;
        r.srYearOfBirth = 2008;
        // The FIS number is 6,535,000 plus the bib: bib 24 gives 6535024. The first test rebuilds
        // codes from the results' bibs the same way.
        r.SetFISNum(QString::number(6'535'000 + s.bib.toInt()));
        // Start numbers follow the order of Racers(), from 1 for bib 1 to 25 for bib 25.
        r.srStartNumber = static_cast<SkierRange>(++start);
        r.srFISPoints.fill(s.points);
        // National points are twice the FIS points but at most 990, so bib 25 gets 990 rather than
        // 1000.
        r.srUSSAPoints.fill(std::min(s.points * 2, 990.0));
        if (s.run1 == QLatin1String("DSQ")) {
          r.SetDSQGate(QStringLiteral("14"));
          r.SetDSQRule(QStringLiteral("614.3"));
        }
        TRunTime t;
        SetRun(t, 1, s.run1);
        SetRun(t, 2, s.run2);
        // t is local to this iteration; the record points at it while AddSkiRacer runs.
        r.srRunTime = &t;
        db.AddSkiRacer(r, true);
      }
      // Deletions run only after all racers are added, and DeleteCommit then commits them.
      for (const TRacerSpec& s : Racers()) {
        if (s.deleted) db.DeleteSkiRacer(s.bib);
      }
      db.DeleteCommit();
      // Adds race 2 and makes it current, so --race 1 in the tests never names the file's current
      // race.
      db.SetRaceID(db.AddRace());
    }
    TSkiRacerDB::ReleaseAllDBs();
    return path;
  }

  // The rounded penalty and every racer of gatelog-cli results --json.
  QJsonObject ResultsJson(const QString& path) {
    // EXPECT rather than ASSERT, so a failing run still returns; its output then parses to an
    // empty object.
    const TRun r = Cli({"results", path, "--race", "1", "--json"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
  }

  static QString Penalty(const QJsonObject& results) {
    // A missing key reads as 0 and gives "0.00"; a rounded 55.1 gives "55.10", matching the two
    // decimals of the summary line.
    return QString::number(results.value("penalty").toObject().value("rounded").toDouble(), 'f', 2);
  }

  // Holds every event file and results file; it is removed along with the fixture.
  QTemporaryDir fDir;
};

TEST_F(CmdFisxmlTest, ARaceIsExportedBesideTheEventAndAgreesWithItsResults) {
  const QString cup = EventFile("Cup.db3");
  // Kept to prove below that the export left the event file untouched.
  const QByteArray cupBytes = FileBytes(cup);
  // Without --out, the results file lands beside the event file, named as the expected path shows
  // from the race's country and FIS code.
  const TRun r = Cli({"fisxml", cup, "--race", "1"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(FileBytes(cup), cupBytes) << "the export wrote to the event file";

  // The FIS penalty is the one the results score with the table's maximum (the race has the
  // same); the national one that of the same race scored as a national race.
  const QJsonObject results = ResultsJson(cup);
  // The same race at national level; its results give the expected NAT_calculatedpenalty.
  const QString national = EventFile("National.db3", 220, rlUSSA);
  const QString file = fDir.filePath("USAF5125.xml");
  // 23 exported: 25 racers minus the two deleted, with 20 ranked finishers and 3 not ranked (bibs
  // 21, 22 and 23).
  EXPECT_EQ(r.out, "*** Export of results completed ***\n23 racers exported.\nfile: " + file +
                       "\nranked: 20  not ranked: 3\nAppliedpenalty " + Penalty(results) + "  Calculatedpenalty " +
                       Penalty(results) + "  NAT_appliedpenalty 55.10  NAT_calculatedpenalty " +
                       Penalty(ResultsJson(national)) + "\n");
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

  const QByteArray bytes = FileBytes(file);
  // An empty list of problems means the file passed every check.
  const QStringList problems = CheckResultsFile(bytes);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

  // Read back: the ranked racers with the places and race points of the results, then the
  // others in the results' order; the deleted racers in neither.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
  QStringList fromFile, fromResults;
  // Each ranked entry becomes "code rank racepoints", in file order.
  for (const pugi::xpath_node& n : doc.select_nodes("//AL_ranked")) {
    fromFile << QStringLiteral("%1 %2 %3")
                    .arg(QString::fromUtf8(n.node().child("Competitor").child("Fiscode").text().get()),
                         QString::fromUtf8(n.node().child("Rank").text().get()),
                         QString::fromUtf8(n.node().child("AL_result").child("Racepoints").text().get()));
  }
  // Each unranked entry becomes "code -", after the ranked ones.
  for (const pugi::xpath_node& n : doc.select_nodes("//AL_notranked")) {
    fromFile << QString::fromUtf8(n.node().child("Competitor").child("Fiscode").text().get()) + " -";
  }
  for (const QJsonValue& v : results.value("racers").toArray()) {
    const QJsonObject o = v.toObject();
    // Rebuilds the FIS code from the bib, as EventFile assigned it.
    const QString fisCode = QString::number(6'535'000 + o.value("bib").toString().toInt());
    const int place = o.value("place").toInt();
    // A place of 0 or a missing place marks an unranked racer, written like the file's unranked
    // lines. Race points get two decimals to match the file's text.
    fromResults << (place > 0 ? QStringLiteral("%1 %2 %3").arg(fisCode).arg(place).arg(o.value("race_points").toDouble(), 0, 'f', 2)
                              : fisCode + " -");
  }
  // Equal lists mean the same racers in the same order, with the same ranks and race points in
  // both.
  EXPECT_EQ(fromFile, fromResults);
  EXPECT_EQ(fromFile.size(), 23);
  // The deleted bibs 24 and 25 must appear nowhere, even though bib 24 is the fastest.
  EXPECT_FALSE(fromFile.join(u' ').contains(QLatin1String("6535024")));
  EXPECT_FALSE(fromFile.join(u' ').contains(QLatin1String("6535025")));
  // The tied bibs 3 and 4 share one rank.
  EXPECT_STREQ(doc.select_node("//AL_ranked[Bib='3']/Rank").node().text().get(),
               doc.select_node("//AL_ranked[Bib='4']/Rank").node().text().get());

  // The gate and rule come from the DSQ data EventFile set for bib 23.
  const pugi::xml_node dsq = doc.select_node("//AL_notranked[Bib='23']").node();
  EXPECT_STREQ(dsq.attribute("Status").value(), "DSQ");
  EXPECT_STREQ(dsq.child("AL_result").child("Gate").text().get(), "14");
  EXPECT_STREQ(dsq.child("AL_result").child("Rule").text().get(), "614.3");
  // Bib 21 finished run 1 and not run 2, which the file records as DNF2.
  EXPECT_STREQ(doc.select_node("//AL_notranked[Bib='21']").node().attribute("Status").value(), "DNF2");
  // The forerunner stored under run 1 appears first, with its last name split out.
  EXPECT_STREQ(doc.select_node("//Forerunner[@Order='1']/Lastname").node().text().get(), "FORE");
  // The ski area was stored in capitals; the file holds it in title case.
  EXPECT_STREQ(doc.select_node("//Raceheader/Place").node().text().get(), "Copper Mountain");
}

TEST_F(CmdFisxmlTest, TheRacesOwnMaximumGivesAnotherPenaltyThanThePrintedResults) {
  // The race's maximum seed points are lowered to 40, while the results command scores with the
  // table's 220.
  const QString cup = EventFile("Cup.db3", 40);
  const QString out = fDir.filePath("cup.xml");
  const TRun r = Cli({"fisxml", cup, "--race", "1", "--out", out});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_TRUE(CheckResultsFile(FileBytes(out)).isEmpty());
  const QString printed = Penalty(ResultsJson(cup));
  // Takes the first word after "Calculatedpenalty ": from "Calculatedpenalty 41.23  NAT_..." it
  // yields "41.23". The lower-case c of NAT_calculatedpenalty keeps that entry from matching.
  const QString inFile = r.out.section(QStringLiteral("Calculatedpenalty "), 1).section(u' ', 0, 0);
  // Guards against the inequality below passing only because the line was missing.
  EXPECT_FALSE(inFile.isEmpty());
  EXPECT_NE(inFile, printed);
  // With the table's maximum the two agree.
  const TRun same = Cli({"fisxml", EventFile("Same.db3", 220), "--race", "1", "--out", out});
  EXPECT_EQ(same.out.section(QStringLiteral("Calculatedpenalty "), 1).section(u' ', 0, 0), printed);
}

TEST_F(CmdFisxmlTest, RefusalsAndChecksWriteNothing) {
  const QString cup = EventFile("Cup.db3");
  const QByteArray cupBytes = FileBytes(cup);
  // A national race without its national code, a kinder kombi.
  const QString national = EventFile("National.db3", 530, rlUSSA);
  const QString kinder = EventFile("Kinder.db3");
  {
    // Race 1 is edited by its ID, since race 2 is each file's current race.
    TSkiRacerDB db(national, dmOpenReadWrite);
    TFISRaceInfoRecord info = db.GetRaceInfo(1);
    info.friRaceInfo.SetUSSACode(QStringLiteral("U04"));
    db.SetRaceInfo(1, info);
    TSkiRacerDB k(kinder, dmOpenReadWrite);
    info = k.GetRaceInfo(1);
    info.friRaceInfo.riRaceType = TwoRunKinderK;
    k.SetRaceInfo(1, info);
  }
  // Releases both connections before the CLI opens the files.
  TSkiRacerDB::ReleaseAllDBs();
  struct TCase {
    const char* name;
    QStringList args;
    int rc;
    QString error;
  };
  // Refusals exit with 1; the command without --race exits with 2.
  const std::vector<TCase> cases = {
      {"the event file as the results file", {"fisxml", cup, "--race", "1", "--out", cup}, 1,
       "gatelog-cli fisxml: Cannot save results to the same file\nas the currently open race file.  Save\nof "
       "results data as been aborted.\n"},
      {"only the extension", {"fisxml", cup, "--race", "1", "--out", fDir.filePath(".XML")}, 1,
       "gatelog-cli fisxml: A non-blank file name must be provided\nprior to the \".xml\" extension.\n"},
      {"missing codes", {"fisxml", national, "--race", "1"}, 1,
       "The following errors need to be corrected\nprior to exporting the results:\n\n - Invalid Nat number entered.\n"},
      {"no discipline code", {"fisxml", kinder, "--race", "1"}, 1,
       "gatelog-cli fisxml: A KINDER KOMBI race has no discipline code in the FIS\nresults file.  Export of results "
       "has been aborted.\n"},
      {"no such race", {"fisxml", cup, "--race", "7"}, 1, "Race 7 is not in"},
      {"no race given", {"fisxml", cup}, 2, "--race ID is needed"},
  };
  // Each case must fail with its code and message and print nothing to the standard output.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun r = Cli(c.args);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  // No case touched the event file or left any results file behind, including hidden ones and an
  // upper-case extension.
  EXPECT_EQ(FileBytes(cup), cupBytes);
  EXPECT_EQ(QDir(fDir.path()).entryList({"*.xml", "*.XML"}, QDir::Files | QDir::Hidden), QStringList());

  // An older event file is refused untouched.
  const QString old = fDir.filePath("old.db3");
  // Writes an event file in the older 2.40 format, which fisxml must refuse without changing it.
  WriteOldFormatFile(old, sfv2s40);
  const QByteArray oldBytes = FileBytes(old);
  const TRun r = Cli({"fisxml", old, "--race", "1"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.err.contains("older format 2.40")) << r.err.toStdString();
  EXPECT_EQ(FileBytes(old), oldBytes);
}

TEST_F(CmdFisxmlTest, AFailedWriteLeavesTheEarlierFileAsItWas) {
  const QString cup = EventFile("Cup.db3");
  const QString folder = fDir.filePath("sent");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString out = folder + "/USAF5125.xml";
  // The earlier results file, which the failed export must leave in place.
  WriteBytes(out, "earlier results");
  // The event file open to everybody, the folder of the results file not.
  ShutFolderForOthers(fDir.path(), folder, out);
  // The event file stays readable and writable by others, so the unprivileged run can fail only at
  // the results folder.
  QFile::setPermissions(cup, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
  // The lambda returns 0 for the expected failure, 10 plus the exit code for an unexpected code,
  // and 2 for a wrong message or a completion line.
  const int rc = AsUnprivileged([&] {
    const TRun r = Cli({"fisxml", cup, "--race", "1", "--out", out});
    if (r.rc != 1) return 10 + r.rc;
    return r.err.startsWith("gatelog-cli fisxml: Results file \"" + out + "\"\ncannot be written: ") &&
                   !r.out.contains("completed")
               ? 0
               : 2;
  });
  // Opens the folder again before the checks read it.
  OpenFolder(folder);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(FileBytes(out), "earlier results");
  // Only the earlier file remains: the failed write left no other file beside it, hidden ones
  // included.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"USAF5125.xml"}));
}

}  // namespace
