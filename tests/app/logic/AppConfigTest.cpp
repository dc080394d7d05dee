/*
 * Tests the start-up helpers one by one. They cover folder paths derived from the program and
 * documents folders, creating those folders and the error when one cannot be made, the
 * network-timer port read from an environment text plus the -t switch, parsing of the command
 * line, and the mapping between stored style names and indexes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/logic/AppConfig.h"
#include "app/logic/AppStyles.h"

namespace {

// A missing trailing slash is added and an existing one is not doubled. The data, points and
// reports folders hang under Documents/Gatelog, while help sits under the program folder.
TEST(AppFolders, LinuxLayoutWithTrailingSlashes) {
  const TAppFolders f = ComputeAppFolders("/opt/gatelog/bin", "/home/anna/Documents/");
  EXPECT_EQ(f.programFolder, "/opt/gatelog/bin/");
  EXPECT_EQ(f.documentsFolder, "/home/anna/Documents/");
  EXPECT_EQ(f.dataFolder, "/home/anna/Documents/Gatelog/");
  EXPECT_EQ(f.pointsFolder, "/home/anna/Documents/Gatelog/Points/");
  EXPECT_EQ(f.alpinePointsFolder, "/home/anna/Documents/Gatelog/Points/Alpine/");
  EXPECT_EQ(f.crossCountryPointsFolder, "/home/anna/Documents/Gatelog/Points/CrossCountry/");
  EXPECT_EQ(f.reportsFolder, "/home/anna/Documents/Gatelog/Reports/");
  EXPECT_EQ(f.helpFolder, "/opt/gatelog/bin/help/");
}

TEST(AppFolders, CreatedWhenMissingAndKeptWhenPresent) {
  QTemporaryDir dir;
  const TAppFolders f = ComputeAppFolders("/opt/gatelog/bin", dir.path());
  CreateAppFolders(f);
  for (const QString& folder :
       {f.dataFolder, f.alpinePointsFolder, f.crossCountryPointsFolder, f.reportsFolder})
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  QFile keep(f.reportsFolder + "mine.txt");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  // A second run over existing folders succeeds and leaves their contents alone.
  CreateAppFolders(f);
  EXPECT_TRUE(keep.exists());
}

TEST(AppFolders, AFolderThatCannotBeMadeStopsStartUp) {
  QTemporaryDir dir;
  // A file where the data folder should be.
  QFile blocker(dir.filePath("Gatelog"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const TAppFolders f = ComputeAppFolders("/opt/gatelog/bin", dir.path());
  try {
    CreateAppFolders(f);
    FAIL() << "no error";
  } catch (const EStartupError& e) {
    // The path in the message uses the platform's native separators.
    EXPECT_EQ(e.Message(),
              "FATAL ERROR: Unable to create directory\n\"" + QDir::toNativeSeparators(f.dataFolder) + "\".");
  }
}

// The text is trimmed before parsing. Empty, non-numeric or above-65535 text gives -1. A -t
// anywhere in the arguments forces port 2100 and training, whatever the environment says.
TEST(NetworkTimer, PortFromEnvironmentAndTrainingSwitch) {
  struct TCase {
    const char* env;
    QStringList args;
    int port;
    bool training;
  };
  const TCase cases[] = {
      {"", {}, -1, false},          {"  ", {}, -1, false},
      {"abc", {}, -1, false},       {"4000", {}, 4000, false},
      {" 4000 ", {}, 4000, false},  {"70000", {}, -1, false},
      {"4000", {"-t"}, 2100, true}, {"", {"file.db3", "-t"}, 2100, true},
  };
  for (const auto& c : cases) {
    const TNetworkTimer t = ReadNetworkTimer(QString::fromLatin1(c.env), c.args);
    EXPECT_EQ(t.port, c.port) << c.env;
    EXPECT_EQ(t.training, c.training) << c.env;
  }
}

TEST(StartupArgs, TrainingAndOneEventFile) {
  TStartupArgs a = ParseStartupArgs({});
  EXPECT_FALSE(a.training);
  EXPECT_TRUE(a.eventFile.isEmpty());

  a = ParseStartupArgs({"-t", "/data/Race.db3"});
  EXPECT_TRUE(a.training);
  EXPECT_EQ(a.eventFile, "/data/Race.db3");

  a = ParseStartupArgs({"Race.db3"});
  // A relative file name is resolved against the current directory.
  EXPECT_EQ(a.eventFile, QDir::current().absoluteFilePath("Race.db3"));

  // More than one file, or an unknown switch, stops start-up.
  EXPECT_THROW(ParseStartupArgs({"a.db3", "b.db3"}), EStartupError);
  EXPECT_THROW(ParseStartupArgs({"--bogus"}), EStartupError);
}

TEST(StyleNames, StoredNamesAndFallback) {
  EXPECT_EQ(StyleIndexOfName("AquaLightSlate1"), 0);
  EXPECT_EQ(StyleIndexOfName("Sky1"), 1);
  EXPECT_EQ(StyleIndexOfName("Sky2"), 2);
  EXPECT_EQ(StyleIndexOfName("Windows101"), 3);
  // Unknown names and the empty name fall back to index 0.
  EXPECT_EQ(StyleIndexOfName("Carbon"), 0);
  EXPECT_EQ(StyleIndexOfName(""), 0);
  // The display name shown to users can differ from the stored name.
  EXPECT_EQ(StyleDisplayName(2), "Slate Classico");
  EXPECT_EQ(StyleName(3), "Windows101");
}

}  // namespace
