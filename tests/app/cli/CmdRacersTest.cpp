// gatelog-cli racers and marklosers on real event files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "RaceFiles.h"
#include "app/cli/Cli.h"
#include "common/Prompt.h"

using namespace race_files;

namespace {

struct TRun {
  int rc;
  QString out, err;
  // Empty parts are dropped, so the trailing newline adds no empty last line.
  QStringList Lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

TRun Cli(const QStringList& args, const std::optional<QString>& typed = std::nullopt) {
  QString out, err, input = typed.value_or(QString());
  QTextStream o(&out), e(&err), in(&input);
  // Without typed text, nullptr is passed as the input stream: the command has nobody to answer a
  // prompt.
  const int rc = RunCli(args, o, e, typed ? &in : nullptr);
  o.flush();
  e.flush();
  return {rc, out, err};
}

// The bibs (second field) of the racer lines.
QString BibsOf(const TRun& r) {
  QStringList bibs;
  const QStringList lines = r.Lines();
  // Starts at 1 to skip the header line; value(1) gives an empty bib for a line without a tab.
  for (int i = 1; i < lines.size(); ++i) bibs << lines[i].split(u'\t').value(1);
  return bibs.join(u' ');
}

class CmdRacersTest : public ::testing::Test {
 protected:
  CmdRacersTest() { TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3)); }
  ~CmdRacersTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  // Each call writes a new file, race1.db3, race2.db3 and so on, so tests never share an event
  // file.
  QString File(TRaceType type, TRaceState state, const std::vector<TRacerSpec>& racers) {
    const QString path = fDir.filePath(QStringLiteral("race%1.db3").arg(++fFiles));
    WriteRaceFile(path, type, state, racers, 2);
    // Releases the databases after writing, so the command opens the file itself.
    TSkiRacerDB::ReleaseAllDBs();
    return path;
  }

  QTemporaryDir fDir;
  int fFiles = 0;
  TScriptedPrompt fPrompt;
  // Declared after fPrompt, so the prompt already exists when the scope is built from it.
  TScopedPrompt fScope{fPrompt};
};

std::vector<TRacerSpec> Six() {
  // Each entry gives a bib, its run-1 and run-2 start numbers and its run-1 time: run 1 orders by
  // time as 5, 2, 21, 40, 13, then 8 (DNF).
  return {{"21", 1, 6, "30.00"}, {"5", 2, 5, "29.00"}, {"13", 3, 4, "31.00"},
          {"8", 4, 3, "DNF"},    {"40", 5, 2, "30.50"}, {"2", 6, 1, "29.50"}};
}

// Puts the whole text in the failure message when the part is missing.
#define EXPECT_CONTAINS(text, part) EXPECT_TRUE((text).contains(part)) << (text).toStdString()

}  // namespace

TEST_F(CmdRacersTest, RacersListsTheGridInItsOrders) {
  const QString path = File(TwoRunGS, rsLoadRun2, Six());
  const QByteArray before = FileBytes(path);
  TRun r = Cli({"racers", path});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QStringList lines = r.Lines();
  // A header line plus one line for each of the six racers.
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], "St #\tBib\tID #\tYOB\tClass\tGender\tNation\tTeam\tName\tSeed Pts\tRun 1\tRun 2\tComb.\tRace Pts");
  const QStringList first = lines[1].split(u'\t');
  ASSERT_EQ(first.size(), 14);
  // The start number of the run shown (run 2), and the cells as the grid writes them.
  EXPECT_EQ(first.mid(0, 11), (QStringList{"6", "21", "", "2008", "U16", "F", "", "", "RACER, Bib 21", "999.99",
                                           "30.00"}));
  // With no --sort, the racers come in run-1 start order.
  EXPECT_EQ(BibsOf(r), "21 5 13 8 40 2");

  struct TCase {
    QStringList options;
    const char* bibs;
  };
  const TCase cases[] = {
      {{"--sort", "bib"}, "2 5 8 13 21 40"},
      {{"--sort", "bib", "--descending"}, "40 21 13 8 5 2"},
      {{"--sort", "start"}, "2 40 8 13 5 21"},
      {{"--sort", "run1"}, "5 2 21 40 13 8"},
      {{"--sort", "run1", "--descending"}, "8 13 40 21 2 5"},
      // Two seeds: 5 and 2 reversed, ordered on the run-1 start numbers.
      {{"--sort", "bibbo"}, "2 5 21 40 13 8"},
  };
  for (const TCase& c : cases) {
    // Each case runs the same unchanged file, so only the options differ.
    r = Cli(QStringList{"racers", path} + c.options);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(BibsOf(r), c.bibs) << c.options.join(' ').toStdString();
  }

  const TRun a = Cli({"racers", path, "--sort", "random", "--seed", "7"});
  const TRun b = Cli({"racers", path, "--sort", "random", "--seed", "7"});
  ASSERT_EQ(a.rc, 0) << a.err.toStdString();
  // The same seed on the same file gives byte-for-byte the same listing.
  EXPECT_EQ(a.out, b.out);
  QStringList shuffled = BibsOf(a).split(u' ');
  shuffled.sort();
  // Sorting compares strings, so the bibs come out as 13, 2, 21, 40, 5, 8, not in numeric order.
  EXPECT_EQ(shuffled, QString("13 2 21 40 5 8").split(u' '));
  // Every listing above ran on this file, so none of them may have written to it.
  EXPECT_EQ(FileBytes(path), before) << "listing racers wrote to the event file";
}

TEST_F(CmdRacersTest, RacersRefusesWhatItCannotSort) {
  const QString path = File(OneRunSL, rsLoadRun1, Six());
  struct TCase {
    QStringList args;
    int rc;
    const char* message;
  };
  const TCase cases[] = {
      {{"--sort", "height"}, 2, "unknown sort key \"height\""},
      {{"--descending"}, 2, "--descending goes with --sort"},
      {{"--sort", "bibbo", "--descending"}, 2, "--sort bibbo has no --descending form"},
      {{"--sort", "bib", "--seed", "3"}, 2, "--seed goes with --sort random"},
      {{"--sort", "run2"}, 2, "--sort run2: a one-run race has no such column"},
      {{"--race", "9"}, 1, "Race 9 is not in"},
  };
  for (const TCase& c : cases) {
    const TRun r = Cli(QStringList{"racers", path} + c.args);
    // Option errors return 2; a race missing from the file returns 1.
    EXPECT_EQ(r.rc, c.rc) << c.message;
    EXPECT_CONTAINS(r.err, c.message);
    // A refused run prints nothing to standard output.
    EXPECT_TRUE(r.out.isEmpty());
  }
  // Race points: column 11 of a one-run race.
  EXPECT_EQ(Cli({"racers", path, "--sort", "race-points"}).rc, 0);
}

TEST_F(CmdRacersTest, MarkLosersPrintsThePairsAndWritesOnlyWithYes) {
  const std::vector<TRacerSpec> round = {{"1", 1, 1, "30.00", "30.00"},
                                         {"2", 2, 2, "30.00", "30.50"},
                                         {"3", 3, 3, "30.00", "DNS"},
                                         {"4", 4, 4, "29.00", "29.00"},
                                         {"5", 5, 5, "29.00", "29.00"},
                                         {"6", 6, 6, "31.00", "31.00"}};
  // Totals: 1 has 60.00 and 2 has 60.50, 4 and 5 both have 58.00, and 3 has no run-2 time; the
  // plan gives 1 advances, 2 DNQ, 3 skipped, 4 and 5 tied, 6 unpaired.
  const QString path = File(TwoRunGS, rsRun2, round);
  const QByteArray before = FileBytes(path);
  const QString plan = "1\t1\tadvances\n2\t2\tDNQ\n3\t3\tskipped\n4\t4\ttied\n5\t5\ttied\n6\t6\tunpaired\n";

  TRun r = Cli({"marklosers", path, "--dry-run"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, plan);
  EXPECT_CONTAINS(r.err, "Racers \"4\" and \"5\" are tied.");
  // A dry run prints the plan and the tie warning but leaves the file unchanged.
  EXPECT_EQ(FileBytes(path), before);

  // Nobody to type YES, or something else typed: nothing is written.
  r = Cli({"marklosers", path});
  // With no input stream, the confirmation fails with return code 1.
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "--yes types it");
  r = Cli({"marklosers", path}, QString("yes please\n"));
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "Enter YES to confirm:");
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(FileBytes(path), before);

  // A lowercase "yes" on its own confirms; "yes please" did not.
  r = Cli({"marklosers", path}, QString("yes\n"));
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, plan);
  EXPECT_EQ(Cli({"racers", path, "--sort", "bib"}).Lines().at(2).split(u'\t').mid(10, 2),
            (QStringList{"DNS", "DNQ"}));

  // The race is in run 1 now: refused.
  r = Cli({"marklosers", path, "--yes"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "The race does not appear to be from a\nprevious round");

  const QString other = File(TwoRunGS, rsRun2, round);
  // --yes confirms without typed input, and a fresh file gives the same plan.
  r = Cli({"marklosers", other, "--yes"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, plan);
}
