/*
 * Tests the command-line tool's paths and demo commands against a temporary folder that stands in
 * for the user's home. The fixture saves HOME and XDG_CONFIG_HOME, points them into that folder
 * for the test, and restores them afterwards. The expected data-folder and settings-file paths are
 * therefore built from fDir. Run feeds arguments to RunCli, checks the return code and hands back
 * what was written to standard output.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/cli/Cli.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// HOME and XDG_CONFIG_HOME pointed at a folder of the test's own.
class CmdProgramTest : public testing::Test {
 protected:
  CmdProgramTest() {
    fOldHome = qgetenv("HOME");
    fOldConfig = qgetenv("XDG_CONFIG_HOME");
    // fDir is a member, so it is built before this body runs and its path is usable here; each
    // test gets a fresh folder.
    qputenv("HOME", fDir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", fDir.filePath("config").toUtf8());
  }
  ~CmdProgramTest() override {
    qputenv("HOME", fOldHome);
    // An empty saved value is treated as never set, so the variable is removed rather than left
    // pointing into the deleted temporary folder.
    if (fOldConfig.isEmpty())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", fOldConfig);
  }
  QString Run(const QStringList& args, int expectedRc = 0) {
    QString out, err;
    QTextStream o(&out), e(&err);
    // The error text goes into the failure message, so a wrong return code shows what the command
    // complained about.
    EXPECT_EQ(RunCli(args, o, e), expectedRc) << err.toStdString();
    // Flushes the stream so everything written through o is in out before it is returned.
    o.flush();
    return out;
  }

  QTemporaryDir fDir;
  QByteArray fOldHome, fOldConfig;
};

TEST_F(CmdProgramTest, PathsShowsTheFoldersAndTheMostRecentEvent) {
  QString out = Run({"paths"});
  EXPECT_TRUE(out.contains("data-folder " + fDir.filePath("Documents/Gatelog/") + "\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("settings-file " + fDir.filePath("config/Gatelog/Gatelog.ini") + "\n"));
  // With no settings file, no recent-file line is printed.
  EXPECT_FALSE(out.contains("recent-file"));
  EXPECT_FALSE(QFile::exists(fDir.filePath("config/Gatelog")));  // nothing made

  ASSERT_TRUE(QDir().mkpath(fDir.filePath("config/Gatelog")));
  QFile ini(fDir.filePath("config/Gatelog/Gatelog.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // Two recent entries are written, but only the one under key 0 is expected as the recent-file
  // line.
  ini.write("[Recent Files]\n0=/races/Cup.db3\n1=/races/Old.db3\n");
  ini.close();
  out = Run({"paths"});
  EXPECT_TRUE(out.contains("recent-file /races/Cup.db3\n")) << out.toStdString();
  // An extra argument is an option error, return code 2.
  Run({"paths", "extra"}, 2);
}

}  // namespace

namespace {

TEST_F(CmdProgramTest, DemoWritesASampleEventThroughTheEventDatabase) {
  const QString file = fDir.filePath("Demo.db3");
  // The summary counts racers over all races: 2 races of 25 racers each give "50 racers".
  const QString out = Run({"demo", file, "--races", "2", "--racers", "25", "--template", GATELOG_BLANK_DB3});
  EXPECT_EQ(out, "created " + file + ": 2 races, 50 racers\n");
  {
    // The database is opened in its own block, so it is destroyed before ReleaseAllDBs runs.
    TSkiRacerDB db(file, dmOpenReadWrite);
    ASSERT_EQ(db.RaceCount(), 2);
    EXPECT_EQ(db.RaceID(), db.GetRaceID(0));
    EXPECT_EQ(db.NumberOfRacers(), 25);
    EXPECT_EQ(db.RaceState(), rsRun2);
    EXPECT_EQ(db.FValue(), 1010);
    int timedBoth = 0, notTimed = 0;
    for (int i = 1; i <= 25; ++i) {
      const TSkiRacerRecord r = db.GetRaceEntry(i);
      EXPECT_FALSE(r.GetName().isEmpty());
      // srStartNums[0] is the run-1 start number, which runs 1 to 25 in entry order.
      EXPECT_EQ(r.srStartNums[0], i);
      if (!r.srRunTime->Total().isEmpty()) ++timedBoth;
      if (r.srRunTime->GetRacerState(1) != TRacerState::Timed) ++notTimed;
    }
    EXPECT_GT(timedBoth, 15);
    db.SetRaceID(db.GetRaceID(1));
    EXPECT_EQ(db.RaceGender(), Men);
    EXPECT_EQ(db.NumberOfRacers(), 25);
  }
  TSkiRacerDB::ReleaseAllDBs();
}

// Return code 1 for refusing to overwrite, 2 for bad or missing arguments; none of the refused
// runs may create a.db3.
TEST_F(CmdProgramTest, DemoNeverReplacesAFileAndChecksItsCounts) {
  const QString file = fDir.filePath("Mine.db3");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("mine");
  f.close();
  Run({"demo", file, "--template", GATELOG_BLANK_DB3}, 1);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "mine");
  Run({"demo", fDir.filePath("a.db3"), "--races", "0"}, 2);
  Run({"demo", fDir.filePath("a.db3"), "--racers", "x"}, 2);
  Run({"demo"}, 2);
  EXPECT_FALSE(QFile::exists(fDir.filePath("a.db3")));
}

}  // namespace
