// The program ended from outside (log-out, shutdown, a closed terminal, Ctrl+C) closes as on
// Exit: the real gatelog program on the offscreen platform, in a home folder of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include "RaceFiles.h"

using namespace race_files;

namespace {

// Gives an empty string while the settings file is missing or cannot be opened, so the wait loop
// below simply keeps polling.
QString Text(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(ShutdownSignal, EndsTheProgramAsExitDoesWithoutQuestions) {
  // Each signal gets a fresh home folder, event file and process.
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    QTemporaryDir home;
    const QString data = home.filePath("Documents/Gatelog");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString event = data + "/Shutdown.db3";
    TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
    WriteRaceFile(event, TwoRunGS, rsLoadRun1, {{"1", 1, 0}, {"2", 2, 0}});
    TSkiRacerDB::ReleaseAllDBs();
    {
      // This connection is scoped so it is closed before the program opens the file.
      TSqliteConnection db(event, TSqliteOpenMode::ReadWrite);
      // An old fixed stamp, so the check after the program ends shows that closing wrote
      // LastUpdate.
      db.Exec(u"UPDATE MemVars SET MemVal = '01.01.2000 00:00:00' WHERE MemVar = 'LastUpdate'");
    }
    const QString settings = home.filePath("config/Gatelog/Gatelog.ini");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Pointing HOME and XDG_CONFIG_HOME at the temporary folder puts the settings at
    // config/Gatelog/Gatelog.ini under it.
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // With leak detection off, a sanitizer build's leak report cannot turn the exit code non-zero.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(GATELOG_PROGRAM), {event});
    ASSERT_TRUE(program.waitForStarted(30000));

    // Up once the event is open: it is then first among the recent files.
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms for up to 120 s, and stops early if the program exits.
    while (!Text(settings).contains(event) && waited.elapsed() < 120000 && program.state() == QProcess::Running)
      QThread::msleep(50);
    ASSERT_TRUE(Text(settings).contains(event)) << program.readAll().toStdString();
    EXPECT_FALSE(Text(settings).contains("SkiRacerForm=")) << "the window's place is stored when it closes";

    ::kill(static_cast<pid_t>(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAll().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    const QString stored = Text(settings);
    EXPECT_TRUE(stored.contains("[Form Positions - ")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("SkiRacerForm=")) << stored.toStdString();
    // No SQLite rollback journal is left, so no write was cut off mid-way.
    EXPECT_FALSE(QFile::exists(event + "-journal"));
    TSqliteConnection db(event, TSqliteOpenMode::ReadOnly);
    EXPECT_NE(db.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = 'LastUpdate'"), "01.01.2000 00:00:00");
    EXPECT_EQ(db.QueryText(u"PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RaceData"), 2);
  }
}
