/*
 * Runs the new, info and upgrade commands in-process on files in a temporary folder, checking
 * their printed text, exit codes and the bytes left on disk. New files come from the
 * GATELOG_BLANK_DB3 template, and files in old formats are written by WriteOldFormatFile.
 * Questions about replacing a file are answered through Cli's optional input, or left unanswered
 * when it is absent. Exit code 1 marks a failed operation and 2 a usage error.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "OldFormatFixtures.h"
#include "CliRun.h"
#include "eventdata/EventFile.h"

namespace {

// A file that cannot be opened reads as an empty array.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CmdEventFileTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return fDir.filePath(name); }
  TRun New(const QString& path, QStringList more = {}, const std::optional<QString>& input = std::nullopt) {
    // Always names the blank template; extra options such as --yes follow it.
    return Cli(QStringList{"new", path, "--template", GATELOG_BLANK_DB3} + more, input);
  }
  QTemporaryDir fDir;
};

#define EXPECT_CONTAINS(text, part) EXPECT_TRUE((text).contains(part)) << (text).toStdString()

TEST_F(CmdEventFileTest, NewInfoAndUpgradeOnRealFiles) {
  const QString path = PathOf("Club Race.db3");
  TRun r = New(path);
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_CONTAINS(r.out, "created " + path);

  r = Cli({"info", path});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_CONTAINS(r.out, "format:    3.20\n");
  EXPECT_CONTAINS(r.out, "program:   Gatelog\n");
  EXPECT_CONTAINS(r.out, "races:     1\n");
  // The new race's listed date is tomorrow's, worked out when the check runs.
  EXPECT_CONTAINS(r.out, "     1       0        0  B       GS 2 runs     " +
                             QDate::currentDate().addDays(1).toString(Qt::ISODate) + "\n");

  const QString old = PathOf("Series 2.40.db3");
  WriteOldFormatFile(old, sfv2s40);
  r = Cli({"info", old});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_CONTAINS(r.out, "format:    2.40 (older than 3.20: gatelog-cli upgrade converts it)\n");
  EXPECT_CONTAINS(r.out, "last race: 2\n");
  // 24 entries per race, one of them deleted.
  EXPECT_CONTAINS(r.out, "     1      23        1  B       SL 2 runs     U1001 2019-01-11\n");
  EXPECT_CONTAINS(r.out, "     2      23        1  B       XC 1 run      U1002 2019-01-12\n");

  // --yes answers the upgrade's question; the old file is kept at BackupFilePath, still in format
  // 2.40, as checked below.
  r = Cli({"upgrade", old, "--yes"});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_CONTAINS(r.out, "Gatelog file \"" + old + "\" was successfully\nupgraded to the latest version.\n");
  EXPECT_TRUE(QFile::exists(BackupFilePath(old)));
  EXPECT_CONTAINS(Cli({"info", old}).out, "format:    3.20\n");
  EXPECT_CONTAINS(Cli({"info", BackupFilePath(old)}).out, "format:    2.40 ");

  // A second upgrade of a current file is no error: it exits 0 and only says so.
  r = Cli({"upgrade", old});
  EXPECT_EQ(r.rc, 0);
  EXPECT_CONTAINS(r.out, "is already in the current format 3.20");
}

TEST_F(CmdEventFileTest, QuestionsAreAnsweredOnTheTerminalOrByYes) {
  const QString old = PathOf("race.db3");
  WriteOldFormatFile(old, sfv3s00);
  const QString backup = BackupFilePath(old);
  // With a backup already present, upgrade must ask before replacing it.
  QFile::copy(old, backup);
  const QByteArray bytes = Bytes(old);
  const QString question =
      "Race file \"" + backup + "\" exists.\nDo you want to replace the existing file?\n";

  // Nobody at a terminal: the cautious answer, and the file stays as it was.
  TRun r = Cli({"upgrade", old});
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.out, question);
  EXPECT_CONTAINS(r.err, "cancelled");
  EXPECT_EQ(Bytes(old), bytes);

  // "maybe" is no known answer, so the question is asked again; "cancel" then ends the run with 1.
  r = Cli({"upgrade", old}, "maybe\ncancel\n");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out.count("[ok/cancel]"), 2);  // asked again after an answer it did not know
  EXPECT_EQ(Bytes(old), bytes);

  // Agreeing replaces the backup and upgrades the file.
  r = Cli({"upgrade", old}, "ok\n");
  EXPECT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_CONTAINS(Cli({"info", old}).out, "format:    3.20\n");

  // An existing file is replaced by a new one only when the operator agrees.
  const QByteArray upgraded = Bytes(old);
  // new on an existing path, with nobody to answer, leaves the file as the upgrade wrote it.
  r = New(old);
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.out, "Race file \"" + old + "\" exists.");
  EXPECT_EQ(Bytes(old), upgraded);
  r = New(old, {"--yes"});
  EXPECT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_CONTAINS(Cli({"info", old}).out, "races:     1\n");
}

TEST_F(CmdEventFileTest, FailuresAreClearAndExitNonZero) {
  const QString missing = PathOf("missing.db3");
  TRun r = Cli({"info", missing});
  EXPECT_EQ(r.rc, 1);
  // The message names the missing path on its own line.
  EXPECT_CONTAINS(r.err, "Race file does not exist.  Unable to open file\n\"" + missing + "\".");
  EXPECT_EQ(Cli({"upgrade", missing}).rc, 1);

  const QString junk = PathOf("notes.db3");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("these are my notes, not a race file\n");
  f.close();
  // Both commands reject a file that is not a Gatelog file in the same words.
  for (const char* command : {"info", "upgrade"}) {
    r = Cli({command, junk});
    EXPECT_EQ(r.rc, 1) << command;
    EXPECT_CONTAINS(r.err, "\"" + junk + "\"\nis not a valid Gatelog file.");
  }

  r = New(PathOf("no/such/folder/race.db3"));
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "Unable to create new race file:");

  // A template path that does not exist fails before any new file is made.
  r = Cli({"new", PathOf("race.db3"), "--template", PathOf("Blank.db3")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_CONTAINS(r.err, "The blank race file used to create the\nnew race file is missing.");
  EXPECT_FALSE(QFile::exists(PathOf("race.db3")));

  const QString folder = PathOf("readonly");
  QDir().mkdir(folder);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // If the probe can be written, the process ignores folder permissions, so this check is skipped.
  if (QFile probe(folder + "/probe"); !probe.open(QIODevice::WriteOnly)) {  // not for an administrator
    r = New(folder + "/race.db3");
    EXPECT_EQ(r.rc, 1);
    EXPECT_CONTAINS(r.err, "Unable to create new race file:\n\"" + folder + "/race.db3\"");
  }
  // Write permission is restored so the temporary folder can be removed.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // Usage errors exit 2: no path, two paths, or an unknown option.
  EXPECT_EQ(Cli({"new"}).rc, 2);
  EXPECT_EQ(Cli({"info", junk, missing}).rc, 2);
  EXPECT_EQ(Cli({"upgrade", junk, "--force"}).rc, 2);
}

}  // namespace
