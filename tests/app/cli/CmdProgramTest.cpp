#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/cli/Cli.h"

namespace {

// HOME and XDG_CONFIG_HOME pointed at a folder of the test's own.
class CmdProgramTest : public testing::Test {
 protected:
  CmdProgramTest() {
    fOldHome = qgetenv("HOME");
    fOldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", fDir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", fDir.filePath("config").toUtf8());
  }
  ~CmdProgramTest() override {
    qputenv("HOME", fOldHome);
    if (fOldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", fOldConfig);
  }
  QString Run(const QStringList& args, int expectedRc = 0) {
    QString out, err;
    QTextStream o(&out), e(&err);
    EXPECT_EQ(RunCli(args, o, e), expectedRc) << err.toStdString();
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
  EXPECT_FALSE(out.contains("recent-file"));
  EXPECT_FALSE(QFile::exists(fDir.filePath("config/Gatelog")));  // nothing made

  ASSERT_TRUE(QDir().mkpath(fDir.filePath("config/Gatelog")));
  QFile ini(fDir.filePath("config/Gatelog/Gatelog.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Recent Files]\n0=/races/Cup.db3\n1=/races/Old.db3\n");
  ini.close();
  out = Run({"paths"});
  EXPECT_TRUE(out.contains("recent-file /races/Cup.db3\n")) << out.toStdString();
  Run({"paths", "extra"}, 2);
}

}  // namespace
