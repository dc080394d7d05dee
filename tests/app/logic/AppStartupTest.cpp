/*
 * Checks StartProgram end to end on a temporary folder: the global configuration it installs, the
 * settings store it makes, and the timer link settings it passes on. Each test builds its
 * environment with Env, with 4567 as the environment port. The destructor resets the process-wide
 * store and timer settings so they do not carry over into other tests. The last two tests show the
 * order of start-up: the command line is checked before any folder is made, and folders are made
 * before the settings store.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/logic/AppStartup.h"
#include "app/settings/PersistenceServer.h"
#include "eventdata/SkiRacerDB.h"
#include "timing/protocols/Timers.h"

namespace {

class AppStartupTest : public testing::Test {
 protected:
  TStartupEnvironment Env(const QStringList& args = {}) {
    TStartupEnvironment env;
    env.programFolder = fDir.filePath("bin");
    env.documentsFolder = fDir.filePath("Documents");
    env.settingsFolder = fDir.filePath("config/Gatelog");
    env.tcpPortText = "4567";
    env.args = args;
    return env;
  }
  // Undoes the global state StartProgram sets: the persistence server, training mode and network
  // port.
  ~AppStartupTest() override {
    SetPersistenceServer(nullptr);
    SetTimerTrainingMode(false);
    SetTimerNetworkPort(-1);
  }

  QTemporaryDir fDir;
};

TEST_F(AppStartupTest, MakesFoldersStartsTheStoreAndInstallsTheConfiguration) {
  // -t overrides the environment port 4567 with 2100.
  TStartedProgram p = StartProgram(Env({"-t", fDir.filePath("Race.db3")}));
  const TAppConfig& c = AppConfig();
  EXPECT_EQ(c.folders.dataFolder, fDir.filePath("Documents/Gatelog/"));
  EXPECT_TRUE(QFileInfo(c.folders.alpinePointsFolder).isDir());
  EXPECT_TRUE(QFileInfo(c.folders.crossCountryPointsFolder).isDir());
  EXPECT_TRUE(QFileInfo(c.folders.reportsFolder).isDir());
  EXPECT_EQ(c.settingsFile, fDir.filePath("config/Gatelog/Gatelog.ini"));
  EXPECT_EQ(c.reportSettingsFile, fDir.filePath("config/Gatelog/Report.ini"));
  EXPECT_EQ(c.blankTemplate, fDir.filePath("bin/Blank.db3"));
  EXPECT_EQ(TSkiRacerDB::TemplatePath(), c.blankTemplate);  // what new event files are made from
  EXPECT_EQ(c.networkTimer.port, 2100);
  EXPECT_TRUE(c.networkTimer.training);
  // The timing library is handed the training link: the timer's port reads "Training".
  EXPECT_EQ(TimerNetworkPort(), 2100);
  EXPECT_TRUE(TimerTrainingMode());
  EXPECT_EQ(GetTimerPort(QStringLiteral("COM1")), "Training");
  EXPECT_EQ(p.args.eventFile, fDir.filePath("Race.db3"));
  ASSERT_TRUE(HasPersistenceServer());
  // The process-wide store is the one owned by the returned program.
  EXPECT_EQ(&PersistenceServer(), p.store.get());
  EXPECT_EQ(p.store->FileName(), c.settingsFile);
}

TEST_F(AppStartupTest, TheEnvironmentPortWithoutTraining) {
  StartProgram(Env());
  EXPECT_EQ(AppConfig().networkTimer.port, 4567);
  EXPECT_FALSE(AppConfig().networkTimer.training);
  EXPECT_EQ(TimerNetworkPort(), 4567);
  EXPECT_FALSE(TimerTrainingMode());

  // A port beyond 65535 is no port: the link later says so.
  SetPersistenceServer(nullptr);
  TStartupEnvironment env = Env();
  env.tcpPortText = "70000";
  StartProgram(env);
  EXPECT_EQ(TimerNetworkPort(), -1);
}

TEST_F(AppStartupTest, AFolderThatCannotBeMadeStopsBeforeTheStore) {
  QFile blocker(fDir.filePath("Documents"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  try {
    StartProgram(Env());
    FAIL() << "no error";
  } catch (const EStartupError& e) {
    EXPECT_TRUE(e.Message().startsWith("FATAL ERROR: Unable to create directory\n\""));
  }
  EXPECT_FALSE(HasPersistenceServer());
  // The settings folder is never created when folder creation fails first.
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath("config/Gatelog")));
}

TEST_F(AppStartupTest, ABadCommandLineStopsFirst) {
  EXPECT_THROW(StartProgram(Env({"one.db3", "two.db3"})), EStartupError);
  // The command-line error comes before any folder is made.
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath("Documents")));
}

}  // namespace
