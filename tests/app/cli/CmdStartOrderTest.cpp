// gatelog-cli startorder on real event files: both output shapes, the seed, the dry run, the
// refusal and the option checks.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliRun.h"
#include "RaceFiles.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"

using namespace race_files;

namespace {

class CmdStartOrderTest : public ::testing::Test {
 protected:
  CmdStartOrderTest() { TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3)); }
  ~CmdStartOrderTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  // Each call writes a new numbered file; edit changes the race info before writing, and type
  // defaults to a two-run giant slalom.
  QString File(TRaceState state, const std::vector<TRacerSpec>& racers,
               const std::function<void(TFISRaceInfoRecord&)>& edit = {}, TRaceType type = TwoRunGS) {
    const QString path = fDir.filePath(QStringLiteral("race%1.db3").arg(++fFiles));
    WriteRaceFile(path, type, state, racers, 30, edit);
    TSkiRacerDB::ReleaseAllDBs();
    return path;
  }
  // Drops empty parts, so a trailing newline adds no empty line.
  static QStringList Lines(const TRun& r) { return r.out.split(u'\n', Qt::SkipEmptyParts); }

  QTemporaryDir fDir;
  int fFiles = 0;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

// Only marks the race scored.
const auto kScored = [](TFISRaceInfoRecord& info) { info.friRaceInfo.riScored = true; };
// Scored at Nor Am level; the tests treat such a race as FIS, since it takes --qualifiers, which a
// race marked only scored refuses.
const auto kFIS = [](TFISRaceInfoRecord& info) {
  info.friRaceInfo.riScored = true;
  info.friRaceInfo.SetRaceLevel(RaceLevelName(rlNorAm));
};

// Eight racers numbered 1..8 in run 1 with points 10.00, 20.00, ... and run-1 times; bib 4 is
// a snow seed.
std::vector<TRacerSpec> Eight() {
  static const char* bibs[] = {"11", "12", "13", "14", "15", "16", "17", "18"};
  // Bib 13 has DNF and bib 17 has no run-1 time; of the others, 16 is fastest at 28.00 and 18
  // slowest at 33.00.
  static const char* times[] = {"31.00", "30.00", "DNF", "29.00", "32.00", "28.00", "", "33.00"};
  std::vector<TRacerSpec> r;
  for (int i = 0; i < 8; ++i) {
    // Bibs 11 to 18 start 1 to 8 in run 1 and 8 down to 1 in run 2.
    TRacerSpec s{bibs[i], i + 1, 8 - i, times[i]};
    // Points run 10.50, 20.50, up to 80.50; for example i = 7 gives 80.50 for bib 18.
    s.points = 10.0 * (i + 1) + 0.5;
    // Index 3 is bib 14.
    s.snowSeed = i == 3;
    r.push_back(s);
  }
  return r;
}

#define EXPECT_CONTAINS(text, part) EXPECT_TRUE((text).contains(part)) << (text).toStdString()

}  // namespace

TEST_F(CmdStartOrderTest, TextListsTheNewOrderAndASeedRepeatsIt) {
  const QString path = File(rsLoadRun1, Eight(), kScored);
  const QStringList args = {"startorder", path, "--run", "1", "--randomize", "--top-seed", "3", "--bibs", "101",
                            "--exclude", "103-104", "--snow-seed", "1", "--yes"};
  // The seed is passed separately, so later runs can swap it.
  const TRun r = Cli(args + QStringList{"--seed", "41725"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QStringList lines = Lines(r);
  // One header line carrying race, run and seed, then one line for each of the eight racers.
  ASSERT_EQ(lines.size(), 9);
  EXPECT_EQ(lines[0], "race 1 run 1 seed 41725");
  // Start number, new bib, name, seed points, run 1, snow: points ascending, the top three drawn.
  QStringList bibs, names;
  int snow = 0;
  for (int i = 1; i <= 8; ++i) {
    const QStringList f = lines[i].split(u'\t');
    ASSERT_EQ(f.size(), 6) << lines[i].toStdString();
    EXPECT_EQ(f[0], QString::number(i));
    bibs << f[1];
    names << f[2];
    // The first three places are drawn at random; after them the order is by ascending points, so
    // start i has 10 × i + .50, for example start 4 has 40.50.
    if (i > 3) {
      EXPECT_EQ(f[3], QString::number(10 * i) + ".50");
    }
    snow += f[5] == "snow";
    // Exactly one racer is marked snow, and only on the last start line.
    EXPECT_TRUE(f[5] == "snow" ? i >= 8 : f[5].isEmpty()) << lines[i].toStdString();
  }
  EXPECT_EQ(bibs.join(u' '), "101 102 105 106 107 108 109 110");
  EXPECT_EQ(snow, 1);
  EXPECT_EQ(names.mid(3).join(u';'), "RACER, Bib 14;RACER, Bib 15;RACER, Bib 16;RACER, Bib 17;RACER, Bib 18");
  // Start 4 is bib 14, whose run-1 time is 29.00.
  EXPECT_EQ(lines[4].split(u'\t')[4], "29.00");
  // The warning before writing goes to standard error even when --yes answers it.
  EXPECT_CONTAINS(r.err, "Continuing will\n");

  // The same seed on the same file repeats the draw; another seed draws otherwise.
  const QString again = File(rsLoadRun1, Eight(), kScored);
  QStringList same = args;
  same[1] = again;
  EXPECT_EQ(Cli(same + QStringList{"--seed", "41725"}).out, r.out);
  bool differs = false;
  // Each try uses a new file and compares only the racer lines, since the header line holds the
  // seed.
  for (int seed = 1; seed <= 6 && !differs; ++seed) {
    const QString other = File(rsLoadRun1, Eight(), kScored);
    QStringList a = args;
    a[1] = other;
    differs = Lines(Cli(a + QStringList{"--seed", QString::number(seed)})).mid(1) != lines.mid(1);
  }
  EXPECT_TRUE(differs);
}

TEST_F(CmdStartOrderTest, JsonAndTheDryRun) {
  const QString path = File(rsRun1, Eight(), kFIS);
  const QByteArray before = FileBytes(path);
  const TRun r = Cli({"startorder", path, "--run", "2", "--order", "bibbo", "--bibbo", "3", "--qualifiers", "4",
                      "--dry-run", "--json", "--seed", "8"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  // --dry-run leaves the file byte-for-byte unchanged.
  EXPECT_EQ(FileBytes(path), before) << "a dry run wrote to the event file";
  QJsonParseError error;
  const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
  EXPECT_EQ(o["race_id"].toInt(), 1);
  EXPECT_EQ(o["run"].toInt(), 2);
  EXPECT_EQ(o["seed"].toInt(), 8);
  // "written" is false because of --dry-run.
  EXPECT_FALSE(o["written"].toBool());
  EXPECT_EQ(o["messages"].toArray().size(), 0);
  const QJsonArray racers = o["racers"].toArray();
  ASSERT_EQ(racers.size(), 8);
  // Bibbo 3: 16, 14, 12 reversed, then 11, 15, 18; the racer without a run-1 time, then DNF.
  QStringList bibs, dnq;
  for (const QJsonValue& v : racers) {
    bibs << v["bib"].toString();
    if (v["dnq"].toBool()) dnq << v["bib"].toString();
  }
  EXPECT_EQ(bibs.join(u' '), "12 14 16 11 15 18 17 13");
  // Run-1 places are 16, 14, 12, 11, 15, 18; with 4 qualifiers, places 5 and 6 are DNQ.
  EXPECT_EQ(dnq.join(u' '), "15 18");  // places 5 and 6 of run 1; 4 qualify
  const QJsonObject first = racers[0].toObject();
  EXPECT_EQ(first["start"].toInt(), 1);
  EXPECT_EQ(first["bib"].toString(), "12");
  EXPECT_EQ(first["old_bib"].toString(), "12");
  EXPECT_EQ(first["name"].toString(), "RACER, Bib 12");
  EXPECT_EQ(first["run1"].toString(), "30.00");
  // Bib 12 is index 1, so 10 × 2 + .5 = 20.5.
  EXPECT_DOUBLE_EQ(first["seed_points"].toDouble(), 20.5);
  EXPECT_FALSE(first["snow_seed"].toBool());
  // The JSON text writes seed points with two decimals.
  EXPECT_CONTAINS(r.out, "\"seed_points\": 20.50");

  // Written: the same order, and a Bibbo tie told in the messages.
  std::vector<TRacerSpec> tied = Eight();
  tied[1].run1 = "28.00";  // 12 ties 16 at place 1
  tied[0].run1 = "29.00";  // 11 ties 14 at place 3: four seeds
  const QString written = File(rsRun1, tied, kFIS);
  // With no dry run and --yes, the new order is written to the file.
  const TRun w = Cli({"startorder", written, "--run", "2", "--order", "bibbo", "--bibbo", "3", "--json", "--yes"});
  ASSERT_EQ(w.rc, 0) << w.err.toStdString();
  const QJsonObject ow = QJsonDocument::fromJson(w.out.toUtf8()).object();
  EXPECT_TRUE(ow["written"].toBool());
  EXPECT_EQ(ow["messages"].toArray().at(0).toString(), "Place 3 is tied.  Number of Top Seeds increased to 4.");
  // Equal times: the higher run-1 number first (16 before 12, 14 before 11), four reversed.
  TSkiRacerDB db(written, dmOpenReadWrite, TConnectionScope::Reader);
  EXPECT_EQ(db.RaceState(), rsLoadRun2);
  for (const auto& [bib, start] : std::vector<std::pair<QString, int>>{{"11", 1}, {"14", 2}, {"12", 3}, {"16", 4}}) {
    // srStartNums[1] is the run-2 start number stored in the file, and it must match the position
    // in the JSON list.
    EXPECT_EQ(db.GetSkiRacer(bib).srStartNums[1], start) << bib.toStdString();
    EXPECT_EQ(ow["racers"].toArray().at(start - 1).toObject()["bib"].toString(), bib);
  }
}

TEST_F(CmdStartOrderTest, ARefusalWritesNothing) {
  const QString path = File(rsLoadRun1, Eight(), kScored);
  const QByteArray before = FileBytes(path);
  // Nobody at a terminal: the confirmation is refused.
  TRun r = Cli({"startorder", path, "--run", "1", "--randomize", "--seed", "3"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_CONTAINS(r.err, "not confirmed; \"" + path + "\" was left as it was (seed 3)");
  // No typed at the terminal.
  r = Cli({"startorder", path, "--run", "1", "--randomize"}, QString("no\n"));
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(FileBytes(path), before);

  // A tied top seed kept: nothing written either (the window keeps the run settings).
  std::vector<TRacerSpec> tied = Eight();
  // Bibs 13 and 14 both get 30.5, tying places 3 and 4 of the seed points.
  tied[2].points = tied[3].points = 30.5;  // places 3 and 4
  const QString top = File(rsLoadRun1, tied, kScored);
  const QByteArray topBefore = FileBytes(top);
  // Two lines are typed, one for each prompt the command shows; the run still ends with return
  // code 1 and nothing written.
  r = Cli({"startorder", top, "--run", "1", "--top-seed", "3"}, QString("yes\nno\n"));
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "There is a tie for Seed Points from place 3 to\nplace 4.");
  EXPECT_CONTAINS(r.err, "The Top Seed was not increased, so the top 3 racers");
  EXPECT_EQ(FileBytes(top), topBefore);
}

TEST_F(CmdStartOrderTest, OptionsAreCheckedAsTheDialogChecksItsFields) {
  const QString scored = File(rsLoadRun1, Eight(), kScored);
  const QString unscored = File(rsLoadRun1, Eight());
  // The same racers in a one-run race, used to check that run 2 is refused.
  const QString oneRun = File(rsLoadRun1, Eight(), kScored, OneRunGS);
  struct TCase {
    QString path;
    QStringList args;
    const char* message;
  };
  const std::vector<TCase> cases = {
      {scored, {}, "--run 1 or --run 2 is needed"},
      {scored, {"--run", "3"}, "--run 1 or --run 2 is needed"},
      {scored, {"--run", "1", "--by-class"}, "--by-class is for a race that is not scored"},
      {unscored, {"--run", "1", "--top-seed", "15"}, "--top-seed is for a scored race"},
      {scored, {"--run", "1", "--order", "reverse"}, "--order goes with --run 2"},
      {scored, {"--run", "2", "--snow-seed", "3"}, "--snow-seed goes with --run 1"},
      {scored, {"--run", "1", "--exclude", "5"}, "--exclude goes with --bibs"},
      {scored, {"--run", "1", "--bibs", "0"}, "First Bib must be an integer \nvalue that is greater than 0."},
      {scored, {"--run", "1", "--bibs", "5", "--exclude", "5"}, "First Bib can not be one of\nthe bibs that is excluded."},
      {scored, {"--run", "1", "--bibs", "1", "--exclude", "5 6"}, "A comma is expected between each bib or range"},
      {scored, {"--run", "1", "--snow-seed", "100"}, "Snow Seed must contain an\ninteger between 0 and 99."},
      {scored, {"--run", "1", "--top-seed", "100"}, "Top Seed must contain an\ninteger between 1 and 99."},
      {scored, {"--run", "2", "--bibbo", "0"}, "Bibbo must contain an\ninteger between 1 and 99."},
      {scored, {"--run", "2", "--bibbo", "100"}, "Bibbo must contain an\ninteger between 1 and 99."},
      {scored, {"--run", "2", "--qualifiers", "3"}, "--qualifiers is for a FIS race"},
      {unscored, {"--run", "2", "--order", "bibbo"}, "a race that is not scored has no Bibbo order"},
      {scored, {"--run", "2", "--order", "sideways"}, "unknown second-run order \"sideways\""},
      {oneRun, {"--run", "2"}, "the race has one run: there is no run 2"},
  };
  for (const TCase& c : cases) {
    const QByteArray before = FileBytes(c.path);
    // --yes is always passed, so a refusal here comes from the option checks, not the
    // confirmation; each must return 2, print nothing to standard output and leave the file
    // unchanged.
    const TRun r = Cli(QStringList{"startorder", c.path, "--yes"} + c.args);
    EXPECT_EQ(r.rc, 2) << c.message;
    EXPECT_CONTAINS(r.err, QString::fromUtf8(c.message));
    EXPECT_TRUE(r.out.isEmpty()) << c.message;
    EXPECT_EQ(FileBytes(c.path), before) << c.message;
  }
  // A FIS race may set its qualifiers; the stored count is the default.
  const QString fis = File(rsRun1, Eight(), [](TFISRaceInfoRecord& info) {
    kFIS(info);
    // The stored run-2 count is 4, so without --qualifiers four of the six run-1 finishers
    // qualify.
    info.friRaceInfo.riRun2Count = 4;
  });
  const TRun r = Cli({"startorder", fis, "--run", "2", "--order", "reverse", "--yes"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_CONTAINS(r.err, " - Set non-qualifiers to DNQ status\n");
  // Run 1 reversed; the two slowest finishers of run 1 (15 and 18) did not qualify.
  EXPECT_EQ(Lines(r).mid(1).join(u'|').count("DNQ"), 2);
  // Reverse order puts the slowest run-1 finisher first: bib 18, 80.50 points, 33.00, and DNQ.
  EXPECT_CONTAINS(r.out, "1\t18\tRACER, Bib 18\t80.50\t33.00\tDNQ\n");
}

TEST_F(CmdStartOrderTest, TheRacersAreTakenInTheRunsCurrentStartOrder) {
  // Run 2 numbered 8..1: "as displayed" keeps that order and writes it again.
  const QString path = File(rsLoadRun2, Eight(), kScored);
  const TRun r = Cli({"startorder", path, "--run", "2", "--order", "as-displayed", "--yes"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  QStringList bibs;
  for (const QString& line : Lines(r).mid(1)) bibs << line.split(u'\t')[1];
  EXPECT_EQ(bibs.join(u' '), "18 17 16 15 14 13 12 11");
  // A race the file does not have is refused; another race is assigned with the file's
  // current race left as it was.
  EXPECT_EQ(Cli({"startorder", path, "--run", "1", "--race", "2", "--yes"}).rc, 1);
  {
    TSkiRacerDB db(path, dmOpenReadWrite);
    // Opened in a block so the database is destroyed before ReleaseAllDBs, leaving the file free
    // for the command.
    db.AddRace();
  }
  TSkiRacerDB::ReleaseAllDBs();
  const TRun other = Cli({"startorder", path, "--run", "1", "--race", "2", "--yes"});
  ASSERT_EQ(other.rc, 0) << other.err.toStdString();
  // Race 2 has no racers, so only the header is printed; field 5 of "race 2 run 1 seed N" is N,
  // the seed the command chose.
  EXPECT_EQ(Lines(other), QStringList{"race 2 run 1 seed " + Lines(other).value(0).section(u' ', 5)});
  TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
  // The file's current race is still race 1 after race 2 was assigned.
  EXPECT_EQ(db.RaceID(), 1);
}
