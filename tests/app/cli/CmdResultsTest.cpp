#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "EventFileTestUtil.h"
#include "OldFormatFixtures.h"
#include "CliRun.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// One run of a racer: a start at 10:00 and a finish the given seconds later ("DNF": started,
// did not finish; nullptr: did not start).
struct TRacerSpec {
  const char* bib;
  const char* name;
  double points;
  const char* run1;
  const char* run2;
  const char* ageClass = "U16";
  TGender gender = Women;
};

QString Finish(const char* seconds) {
  // 10:00:00 plus up to 59.99 s
  return QStringLiteral("10:00:") + QString::fromUtf8(seconds).rightJustified(5, u'0');
}

class CmdResultsTest : public ::testing::Test {
 protected:
  CmdResultsTest() { TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3)); }
  ~CmdResultsTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  // An event file with race 1, a two-run giant slalom at Nor Am level (FIS rules, F 1010,
  // adder 2, Z 0.50), timed through the event database as the timing console times it, and
  // an empty race 2 left as the file's current race.
  QString TwoRunRaceFile() {
    const QString path = fDir.filePath("Club GS.db3");
    TSkiRacerDB db(path, dmCreateBlank);
    TFISRaceInfoRecord info = db.GetRaceInfo(0);
    info.friRaceInfo.riRaceType = TwoRunGS;
    info.friRaceInfo.SetRaceLevel("Nor Am");
    info.friFValue = 1010;
    info.friCatAdder = 2;
    info.friZValue = *Currency::FromText(u"0.50");
    info.friMaxSeedPts = 80;  // the results use the table's 220
    db.SetRaceInfo(0, info);
    const std::vector<TRacerSpec> racers = {
        {"1", "ALPHA, Ann", 20, "30.00", "31.00"},
        {"2", "BRAVO, Bea", 35, "30.40", "31.10"},
        {"3", "CHARLIE, Cat", 50, "30.80", "30.70", "U14"},
        {"4", "DELTA, Dee", 250, "31.00", "32.00", "U16", Men},
        {"5", "ECHO, Eve", 15, "30.10", "DNF"},
        {"6", "FOXTROT, Fay", 40, nullptr, nullptr},
        {"7", "GOLF, Gil", 5, "29.00", "29.00", "U16", Men},
    };
    int start = 0;
    for (const TRacerSpec& s : racers) {
      TSkiRacerRecord r;
      r.SetBib(s.bib);
      r.SetName(s.name);
      r.SetAgeClass(s.ageClass);
      r.srGender = s.gender;
      r.srYearOfBirth = 2010;
      r.srStartNumber = static_cast<SkierRange>(++start);
      r.srFISPoints.fill(s.points);
      r.srUSSAPoints.fill(s.points);
      db.AddSkiRacer(r, true);
    }
    for (int run = 1; run <= 2; ++run) {
      for (const TRacerSpec& s : racers) {
        const char* t = run == 1 ? s.run1 : s.run2;
        if (!t) continue;
        db.SetStartTime(s.bib, false, QStringLiteral("10:00:00.00"), run);
        if (QByteArray(t) == "DNF") {
          db.PostDNF(s.bib, false, run);
        } else {
          db.SetFinishTime(s.bib, false, Finish(t), run);
          db.PostRunTime(s.bib, false, run);
        }
      }
    }
    // The fastest racer is deleted: neither listed nor scored.
    db.DeleteSkiRacer("7");
    db.DeleteCommit();
    const int second = db.AddRace();
    db.SetRaceID(second);
    return path;
  }

  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

#define EXPECT_CONTAINS(text, part) EXPECT_TRUE((text).contains(part)) << (text).toStdString()

}  // namespace

// Worked by hand. Best time 1:01.00 (61.00 s), F 1010:
//   1:01.50: 0.50 / 61 * 1010 = 8.2787 -> 8.28    1:03.00: 2.00 / 61 * 1010 = 33.1148 -> 33.11
// Places: 1 bib 1; 2 and 3 tied at 1:01.50 (start number 2 first); 4 bib 4; then without a
// place 6 (did not start run 1) before 5 (run 1 a time, run 2 DNF). 7 is deleted, 8 hidden.
// B: the starters 5 (15), 1 (20), 2 (35), 3 (50), 4 (250 capped at 220) = 340.00; 6, who did
//   not start, is not among them although 40 would count.
// A: the finishers 1, 2, 3, 4 all among the five best-seeded: 20 + 35 + 50 + 220 = 325.00.
// C: 0 + 8.28 + 8.28 + 33.11 = 49.67.
// Penalty (325 + 340 - 49.67) / 10 = 61.533, + 2 - 0.50 = 63.033.
TEST_F(CmdResultsTest, TwoRunRaceScoredEndToEndAsJson) {
  const QString path = TwoRunRaceFile();
  TSkiRacerDB::ReleaseAllDBs();
  const QByteArray before = FileBytes(path);
  const TRun r = Cli({"results", path, "--race", "1", "--json"});
  EXPECT_EQ(FileBytes(path), before) << "listing results wrote to the event file";
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QString expected = QStringLiteral(
      "{\"race_id\": 1, \"fvalue\": 1010, \"ussa_race\": false, \"max_seed\": 220.0, \"cat_adder\": 2, "
      "\"z_value\": 0.5, \"best_time\": \"1:01.00\", \"penalty\": {\"a\": 325.0, \"b\": 340.0, \"c\": 49.67, "
      "\"penalty\": 63.033, \"rounded\": 63.03, \"calculated\": 61.53}, \"top10_count\": 4, \"racers\": ["
      "{\"bib\": \"1\", \"name\": \"ALPHA, Ann\", \"place\": 1, \"tie\": false, \"race_time\": \"1:01.00\", "
      "\"race_points\": 0.0, \"racer_points\": 20.0, \"seed_points\": 20.0, \"in_best_five\": true, "
      "\"top_finish\": true}, "
      "{\"bib\": \"2\", \"name\": \"BRAVO, Bea\", \"place\": 2, \"tie\": true, \"race_time\": \"1:01.50\", "
      "\"race_points\": 8.28, \"racer_points\": 35.0, \"seed_points\": 35.0, \"in_best_five\": true, "
      "\"top_finish\": true}, "
      "{\"bib\": \"3\", \"name\": \"CHARLIE, Cat\", \"place\": 2, \"tie\": true, \"race_time\": \"1:01.50\", "
      "\"race_points\": 8.28, \"racer_points\": 50.0, \"seed_points\": 50.0, \"in_best_five\": true, "
      "\"top_finish\": true}, "
      "{\"bib\": \"4\", \"name\": \"DELTA, Dee\", \"place\": 4, \"tie\": false, \"race_time\": \"1:03.00\", "
      "\"race_points\": 33.11, \"racer_points\": 250.0, \"seed_points\": 220.0, \"in_best_five\": true, "
      "\"top_finish\": true}, "
      "{\"bib\": \"6\", \"name\": \"FOXTROT, Fay\", \"place\": 0, \"tie\": false, \"race_time\": \"\", "
      "\"race_points\": 0.0, \"racer_points\": 0.0, \"seed_points\": 0.0, \"in_best_five\": false, "
      "\"top_finish\": false}, "
      "{\"bib\": \"5\", \"name\": \"ECHO, Eve\", \"place\": 0, \"tie\": false, \"race_time\": \"\", "
      "\"race_points\": 0.0, \"racer_points\": 15.0, \"seed_points\": 15.0, \"in_best_five\": true, "
      "\"top_finish\": false}]}\n");
  EXPECT_EQ(r.out, expected);
  QJsonParseError error;
  QJsonDocument::fromJson(r.out.toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();

  // The listing leaves race 2 the file's current race, so without --race it lists race 2.
  const TRun current = Cli({"results", path, "--json"});
  ASSERT_EQ(current.rc, 0) << current.err.toStdString();
  const QJsonObject race2 = QJsonDocument::fromJson(current.out.toUtf8()).object();
  EXPECT_EQ(race2.value("race_id").toInt(), 2);
  EXPECT_TRUE(race2.value("racers").toArray().isEmpty());
}

TEST_F(CmdResultsTest, TextListsRacersThenTheTotals) {
  const TRun r = Cli({"results", TwoRunRaceFile(), "--race", "1"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QStringList expected = {
      "    1     1  ALPHA, Ann                         1:01.00    0.00",
      "   2T     2  BRAVO, Bea                         1:01.50    8.28",
      "   2T     3  CHARLIE, Cat                       1:01.50    8.28",
      "    4     4  DELTA, Dee                         1:03.00   33.11",
      "          6  FOXTROT, Fay",
      "          5  ECHO, Eve",
      "A                       325.00",
      "B                       340.00",
      "C                        49.67",
      "Penalty                63.0330",
      "Rounded penalty          63.03",
      "Calculated penalty       61.53",
      "",
  };
  EXPECT_EQ(r.out.split(u'\n'), expected);
}

TEST_F(CmdResultsTest, MissingFileRaceOrEventFileFailWithAMessage) {
  const QString path = TwoRunRaceFile();
  TRun r = Cli({"results", path, "--race", "9"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "Race 9 is not in \"" + path + "\" (its races: 1, 2).");
  EXPECT_TRUE(r.out.isEmpty());

  r = Cli({"results", fDir.filePath("none.db3")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "none.db3");

  const QString text = fDir.filePath("notes.db3");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("start list, not an event file\n");
  }
  r = Cli({"results", text});
  EXPECT_EQ(r.rc, 1);
  EXPECT_FALSE(r.err.isEmpty());
  EXPECT_TRUE(r.out.isEmpty());

  // An older file is left exactly as it was.
  const QString old = fDir.filePath("old.db3");
  WriteOldFormatFile(old, sfv2s40);
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  r = Cli({"results", old});
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "older format 2.40");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);

  EXPECT_EQ(Cli({"results", path, "--race", "x"}).rc, 2);
  EXPECT_EQ(Cli({"results", path, "--by-class"}).rc, 2);
  EXPECT_EQ(Cli({"results", path, "--list", "--json"}).rc, 2);
}

// The list as the printed results order it: overall with the places of the scored race and
// every section heading, a racer under the heading of the run where the racer dropped out;
// by class the places restart in each class and a tie across classes is none within them.
TEST_F(CmdResultsTest, ResultListOverallAndByClass) {
  const QString path = TwoRunRaceFile();
  TRun r = Cli({"results", path, "--race", "1", "--list"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QStringList overall = {
      "1         1  ALPHA, Ann                     U16  F     30.00     31.00   1:01.00",
      "2T        2  BRAVO, Bea                     U16  F     30.40     31.10   1:01.50",
      "2T        3  CHARLIE, Cat                   U14  F     30.80     30.70   1:01.50",
      "4         4  DELTA, Dee                     U16  M     31.00     32.00   1:03.00",
      "",
      "NOT PERMITTED TO START 1st RUN",
      "",
      "DID NOT START 1st RUN",
      "          6  FOXTROT, Fay                   U16  F       DNS       DNS          ",
      "",
      "DID NOT FINISH 1st RUN",
      "",
      "DISQUALIFIED 1st RUN",
      "",
      "NOT PERMITTED TO START 2nd RUN",
      "",
      "DID NOT START 2nd RUN",
      "",
      "DID NOT FINISH 2nd RUN",
      "          5  ECHO, Eve                      U16  F     30.10       DNF          ",
      "",
      "DISQUALIFIED 2nd RUN",
      "",
  };
  EXPECT_EQ(r.out.split(u'\n'), overall);

  r = Cli({"results", path, "--race", "1", "--list", "--by-class"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QStringList byClass = {
      "CLASS: U14/Ladies",
      "1         3  CHARLIE, Cat                   U14  F     30.80     30.70   1:01.50",
      "",
      "CLASS: U16/Ladies",
      "1         1  ALPHA, Ann                     U16  F     30.00     31.00   1:01.00",
      "2         2  BRAVO, Bea                     U16  F     30.40     31.10   1:01.50",
      "          6  FOXTROT, Fay                   U16  F       DNS       DNS          ",
      "          5  ECHO, Eve                      U16  F     30.10       DNF          ",
      "",
      "CLASS: U16/Men",
      "1         4  DELTA, Dee                     U16  M     31.00     32.00   1:03.00",
      "",
  };
  EXPECT_EQ(r.out.split(u'\n'), byClass);
}
