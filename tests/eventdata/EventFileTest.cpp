/*
 * Tests how event files are made from a template, copied, opened and checked for their format, all
 * inside a temporary directory. The fixture builds paths in fDir and lists the files there.
 * FileWithMemVar makes a current file from the blank template and changes a single MemVars row.
 * Errors are compared as exact messages taken through FailureOf. Several tests also check that a
 * failed creation leaves the replaced file's bytes, and the set of files in the directory,
 * unchanged. A scripted prompt is installed for the whole lifetime of each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "EventFileTestUtil.h"
#include "common/Prompt.h"
#include "eventdata/EventFile.h"
#include "eventdata/Schema.h"

namespace {

class EventFileTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return fDir.filePath(name); }

  // Hidden files are listed too, so a leftover from a creation cannot escape the comparison.
  QStringList FilesInDir() const {
    return QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // A current event file with one change to its MemVars.
  QString FileWithMemVar(const QString& name, const char* memVar, const QVariant& value) {
    const QString path = PathOf(name);
    CreateEventFile(path, BlankTemplate());
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    // An invalid QVariant means the variable is deleted. A valid one is updated, or inserted when
    // no row has that name.
    if (value.isValid()) {
      db.Exec(u"UPDATE MemVars SET MemVal = ? WHERE MemVar = ?", value, memVar);
      // Changes() == 0 after the UPDATE means no row carried that name, so it is inserted.
      if (db.Changes() == 0) db.Exec(u"INSERT INTO MemVars (MemVar, MemVal) VALUES (?, ?)", memVar, value);
    } else {
      db.Exec(u"DELETE FROM MemVars WHERE MemVar = ?", memVar);
    }
    return path;
  }

  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  // Declared after fPrompt, so it is built after the prompt it refers to and destroyed before it.
  TScopedPrompt fScope{fPrompt};
};

TEST_F(EventFileTest, NewFileIsTheTemplateWithItsFirstRace) {
  const QString path = PathOf("Spring Cup.db3");
  CreateEventFile(path, BlankTemplate());
  EXPECT_EQ(FilesInDir(), QStringList{"Spring Cup.db3"});  // nothing left behind

  TSqliteConnection db = OpenEventFile(path);
  const TEventFileFormat f = ReadEventFileFormat(db);
  // A fresh file carries the current format 3.20, the program name, and LastRaceID 1, so no
  // upgrade is due.
  EXPECT_EQ(f.versionText, "3.20");
  EXPECT_EQ(f.version, sfv3s20);
  EXPECT_EQ(f.programName, "Gatelog");
  EXPECT_EQ(f.lastRaceID, 1);
  EXPECT_FALSE(f.NeedsUpgrade());

  const QDate tomorrow = QDate::currentDate().addDays(1);
  const auto races = ReadRaceList(db);
  ASSERT_EQ(races.size(), 1u);
  EXPECT_EQ(races[0].raceID, 1);
  // The first race's description is a space followed by tomorrow's date in ISO form, for example "
  // 2025-01-02".
  EXPECT_EQ(races[0].description, " " + tomorrow.toString(Qt::ISODate));
  EXPECT_EQ(races[0].gender, Both);
  // Scored must come back as an integer 0 and RaceName as NULL; the comparison covers the type as
  // well as the value.
  EXPECT_EQ(RowsOf(db, "SELECT RaceLevel, Scored, RaceName FROM RaceInfo"),
            (TRows{{"USSA", 0LL, QVariant()}}));

  TSqliteConnection blank(BlankTemplate(), TSqliteOpenMode::ReadOnly);
  // The new file's schema equals the template's in every object, once layout and quoting are
  // normalized.
  EXPECT_EQ(SchemaOf(db), SchemaOf(blank));
  EXPECT_EQ(db.QueryText(u"PRAGMA journal_mode"), "delete");
  EXPECT_TRUE(db.ForeignKeysEnabled());
}

TEST_F(EventFileTest, TemplateProblemsAreReportedAndTheOldFileSurvives) {
  const QString path = PathOf("race.db3");
  const QByteArray old = "the race file that was here";
  WriteBytes(path, old);
  const QString missing = PathOf("nowhere/Blank.db3");
  EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { CreateEventFile(path, missing); }),
            "The blank race file used to create the\nnew race file is missing.  Please\n"
            "reinstall Gatelog to fix the problem.");
  const QString junk = PathOf("Junk.db3");
  WriteBytes(junk, QByteArray(4096, 'x'));
  EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { CreateEventFile(path, junk); }),
            "Could not open the blank race file used\nto create the new race file.  Please\n"
            "reinstall Gatelog to fix the problem.");
  // Neither failure touched the file that was there, and no temporary file remains beside it.
  EXPECT_EQ(FileBytes(path), old);
  EXPECT_EQ(FilesInDir(), (QStringList{"Junk.db3", "race.db3"}));

  // Unreadable for the user (not for an administrator, who reads everything).
  const QString locked = PathOf("Locked.db3");
  QFile::copy(BlankTemplate(), locked);
  // Write-only for the owner, so an ordinary user cannot open it for reading.
  QFile::setPermissions(locked, QFileDevice::WriteOwner);
  // When the file still opens, as it does for an administrator, there is no failure to test and
  // the check is skipped.
  if (QFile f(locked); !f.open(QIODevice::ReadOnly)) {
    EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { CreateEventFile(path, locked); }),
              "Could not open the blank race file used\nto create the new race file.  Please\n"
              "reinstall Gatelog to fix the problem.");
    EXPECT_EQ(FileBytes(path), old);
  }

  CreateEventFile(path, BlankTemplate());
  TSqliteConnection db = OpenEventFile(path);
  EXPECT_EQ(ReadEventFileFormat(db).version, sfv3s20);
}

TEST_F(EventFileTest, AStaleJournalOfTheReplacedFileIsNotPlayedIntoTheNewOne) {
  // An interrupted write leaves a journal beside the file it belonged to.
  const QString path = PathOf("race.db3");
  CreateEventFile(path, BlankTemplate());
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    // 98 rows of 200-character text spread the table over many pages, so the DELETE below changes
    // enough of them to fill a journal.
    for (int i = 2; i < 100; ++i) {
      db.Exec(u"INSERT INTO RaceInfo (RaceID, RaceDate, SSLink) VALUES (?, ?, ?)", i, QDate(2024, 1, 1),
              QString(200, QLatin1Char('x')));
    }
    // With a cache of one page, changed pages spill to the file while the journal keeps their old
    // contents.
    db.ExecScript(u"PRAGMA cache_size = 1");  // changed pages go to disk, the journal holds the old ones
    TSqliteTransaction tx(db);
    db.Exec(u"DELETE FROM RaceInfo WHERE RaceID > ?", 1);
    db.Exec(u"UPDATE MemVars SET MemVal = ? WHERE MemVar = ?", "2.00", "Version");
    // The journal is copied while the transaction is still open, so the copy is a hot journal of
    // an unfinished write.
    ASSERT_TRUE(QFile::copy(path + "-journal", PathOf("saved-journal")));
  }
  // In delete journal mode the journal disappears once the transaction ends.
  ASSERT_FALSE(QFile::exists(path + "-journal"));
  // Putting the saved journal back makes it look as though the write was interrupted.
  QFile::rename(PathOf("saved-journal"), path + "-journal");

  // The creation must remove the journal. If it stayed, opening the new file would roll the old
  // file's pages into it.
  CreateEventFile(path, BlankTemplate());
  EXPECT_FALSE(QFile::exists(path + "-journal"));
  TSqliteConnection db = OpenEventFile(path);
  EXPECT_EQ(db.QueryText(u"PRAGMA integrity_check"), "ok");
  EXPECT_EQ(ReadEventFileFormat(db).version, sfv3s20);
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RaceInfo"), 1);
}

TEST_F(EventFileTest, NeverReplacesTheSourceOrAnOpenFile) {
  const QString blank = PathOf("Blank.db3");
  QFile::copy(BlankTemplate(), blank);
  const QByteArray blankBytes = FileBytes(blank);
  // The "/./" spelling still names the template, so the creation is refused and the template bytes
  // stay as they were.
  EXPECT_EQ(
      FailureOf<ESkiRaceDB>([&] { CreateEventFile(fDir.path() + "/./Blank.db3", blank); }),
      "The race file\n\"" + fDir.path() + "/./Blank.db3\"\nis the file being copied and cannot be replaced.");
  EXPECT_EQ(FileBytes(blank), blankBytes);

  const QString path = PathOf("open.db3");
  CreateEventFile(path, blank);
  TSqliteConnection db = OpenEventFile(path);
  const QByteArray bytes = FileBytes(path);
  // While a connection holds the file, creation refuses to replace it; once the connection is
  // closed, the same call succeeds.
  EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { CreateEventFile(path, blank); }),
            "The race file\n\"" + path + "\"\nis open and cannot be replaced.");
  EXPECT_EQ(FileBytes(path), bytes);
  db.Close();
  CreateEventFile(path, blank);
}

TEST_F(EventFileTest, AFolderThatCannotTakeTheFileIsReported) {
  const QString inMissingFolder = PathOf("gone/race.db3");
  EXPECT_TRUE(FailureOf<ESkiRaceDB>([&] {
                CreateEventFile(inMissingFolder, BlankTemplate());
              }).startsWith("Unable to create new race file:\n\"" + inMissingFolder + "\"\nError: "));

  const QString folder = PathOf("readonly");
  QDir().mkdir(folder);
  // Read and search only, with no write, so a new file cannot be made inside this folder.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString path = folder + "/race.db3";
  // An administrator can still write here, so the probe file is removed and the check is skipped.
  if (QFile probe(folder + "/probe"); probe.open(QIODevice::WriteOnly)) {
    probe.remove();  // an administrator writes anywhere: nothing to see here
  } else {
    EXPECT_TRUE(FailureOf<ESkiRaceDB>([&] {
                  CreateEventFile(path, BlankTemplate());
                }).startsWith("Unable to create new race file:\n\"" + path + "\"\nError: "));
    EXPECT_FALSE(QFile::exists(path));
  }
  // Write access is given back so the temporary directory can delete the folder.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(EventFileTest, CopyOfAnOriginalFileNamesIt) {
  // The target is a fresh database that the original file is copied into.
  TSqliteConnection target(PathOf("copy.db3"), TSqliteOpenMode::ReadWriteCreate);
  const QString missing = PathOf("missing.db3");
  EXPECT_EQ(
      FailureOf<ESkiRaceDB>(
          [&] { CopyDatabaseFile(target, "copy.db3", missing, TCopySource::OriginalFile); }),
      "The original race file to create thenew race file is missing.\nOriginal file: \"" + missing + "\"");
  const QString junk = PathOf("junk.db3");
  WriteBytes(junk, QByteArray(5000, '\x7f'));
  EXPECT_EQ(
      FailureOf<ESkiRaceDB>([&] { CopyDatabaseFile(target, "copy.db3", junk, TCopySource::OriginalFile); }),
      "Could not open the original race fileto create the new race file.\nOriginal file: \"" + junk + "\"");
  const QString original = PathOf("original.db3");
  CreateEventFile(original, BlankTemplate());
  // A proper original copies in with its single race.
  CopyDatabaseFile(target, "copy.db3", original, TCopySource::OriginalFile);
  EXPECT_EQ(ReadRaceList(target).size(), 1u);
}

TEST_F(EventFileTest, OpeningRefusesFilesThatAreNotEventFiles) {
  struct TCase {
    const char* name;
    const char* memVar;
    QVariant value;  // invalid: the variable is removed
    QString message;
  };
  // %1 is filled with the file's path. The messages in the table without it are compared as they
  // stand.
  const QString notValid = "\"%1\"\nis not a valid Gatelog file.";
  // Each case breaks one MemVars row of an otherwise current file. A missing Version has its own
  // message, while an old, non-numeric or foreign value is reported as not valid.
  const TCase cases[] = {
      {"noversion.db3", "Version", QVariant(), "MemVar \"Version\" not found."},
      {"old.db3", "Version", "1.90", notValid},
      {"text.db3", "Version", "three", notValid},
      {"other.db3", "ProgramName", "SkiRace", notValid},
      {"noprogram.db3", "ProgramName", QVariant(), notValid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = FileWithMemVar(c.name, c.memVar, c.value);
    TSqliteConnection db = OpenEventFile(path);
    EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { ReadEventFileFormat(db); }),
              c.message.contains("%1") ? c.message.arg(path) : c.message);
  }

  const QString junk = PathOf("junk.db3");
  WriteBytes(junk, QByteArray(3000, 'j'));
  // Opening read-only succeeds even on junk; the failure only shows when the format is read.
  TSqliteConnection junkDb = OpenEventFile(junk, TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { ReadEventFileFormat(junkDb); }), notValid.arg(junk));

  const QString other = PathOf("other-app.db3");
  // A real SQLite database without the event tables still counts as not valid.
  TSqliteConnection otherDb(other, TSqliteOpenMode::ReadWriteCreate);
  otherDb.ExecScript(u"CREATE TABLE Settings (k, v)");
  EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { ReadEventFileFormat(otherDb); }), notValid.arg(other));

  const QString missing = PathOf("missing.db3");
  EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { OpenEventFile(missing); }),
            "Race file does not exist.  Unable to open file\n\"" + missing + "\".");
  // A failed open of a missing file must not create it.
  EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(EventFileTest, AFileOfANewerProgramIsRefusedAndLeftAlone) {
  for (const char* version : {"3.21", "4.00"}) {
    SCOPED_TRACE(version);
    const QString path = FileWithMemVar(QStringLiteral("newer-%1.db3").arg(version), "Version", version);
    const QByteArray bytes = FileBytes(path);
    TSqliteConnection db = OpenEventFile(path);
    const QString message = FailureOf<ESkiRaceDB>([&] { ReadEventFileFormat(db); });
    EXPECT_EQ(message, "\"" + path + "\"\nwas written by a newer version of Gatelog (file format " + version +
                           ").\nThis version reads formats up to 3.20; the file was not opened.");
    // Upgrading refuses with the same message as reading the format.
    EXPECT_EQ(FailureOf<ESkiRaceDB>([&] { UpgradeEventFile(db); }), message);
    db.Close();
    // The refused file keeps its bytes, and no backup was written beside it.
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_FALSE(QFile::exists(BackupFilePath(path)));
  }
}

TEST_F(EventFileTest, FormatVersionAndLastRace) {
  for (TSkiFileVersion v :
       {sfv2s00, sfv2s10, sfv2s20, sfv2s30, sfv2s31, sfv2s40, sfv2s80, sfv3s00, sfv3s20}) {
    // Each known format's text reads back to the same version.
    EXPECT_EQ(FileVersionFromText(FileVersionText(v)), v);
  }
  EXPECT_EQ(FileVersionText(sfvInvalid), QString());
  // Only the exact two-decimal text is accepted: "3.2", a leading space, an empty string and
  // "2.50" all give sfvInvalid.
  for (const char* text : {"2.5", "2.50", "3.2", " 3.20", ""})
    EXPECT_EQ(FileVersionFromText(text), sfvInvalid) << text;

  struct TCase {
    const char* memVar;
    QVariant value;
    TSkiFileVersion version;
    int lastRace;
  };
  // LastRaceID that is not a number, or is negative, reads as 1.
  const TCase cases[] = {
      {"Version", "2.50", sfvInvalid, 1},  // a number no format uses: upgraded from the start
      {"Version", "2.80", sfv2s80, 1},    {"LastRaceID", "3", sfv3s20, 3},
      {"LastRaceID", "x", sfv3s20, 1},    {"LastRaceID", "-4", sfv3s20, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    // ++n names the files f1.db3 to f5.db3, one per case.
    TSqliteConnection db =
        OpenEventFile(FileWithMemVar(QStringLiteral("f%1.db3").arg(++n), c.memVar, c.value));
    const TEventFileFormat f = ReadEventFileFormat(db);
    EXPECT_EQ(f.version, c.version) << n;
    // Every version other than 3.20 needs an upgrade, including sfvInvalid.
    EXPECT_EQ(f.NeedsUpgrade(), c.version != sfv3s20) << n;
    EXPECT_EQ(f.lastRaceID, c.lastRace) << n;
  }
}

TEST_F(EventFileTest, BackupNameCarriesTheSuffixBeforeTheExtension) {
  // "_backup" goes before the last extension, the extension keeps its case, and a name without an
  // extension gets the suffix at its end.
  EXPECT_EQ(BackupFilePath("/races/Spring Cup.db3"), "/races/Spring Cup_backup.db3");
  EXPECT_EQ(BackupFilePath("C:/Races/CUP.DB3"), "C:/Races/CUP_backup.DB3");
  EXPECT_EQ(BackupFilePath("/races/cup.2024.db3"), "/races/cup.2024_backup.db3");
  EXPECT_EQ(BackupFilePath("/races/cup"), "/races/cup_backup");
}

}  // namespace
