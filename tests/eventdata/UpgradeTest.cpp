#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

#include "EventFileTestUtil.h"
#include "OldFormatFixtures.h"
#include "common/Prompt.h"
#include "eventdata/EventFile.h"
#include "eventdata/Schema.h"

namespace {

// An older format as a test parameter, shown as its version text.
struct TFormat {
  TSkiFileVersion version;
};
void PrintTo(const TFormat& f, std::ostream* os) {
  *os << FileVersionText(f.version).toStdString();
}

std::vector<TFormat> OldFormatParams() {
  std::vector<TFormat> params;
  for (TSkiFileVersion v : OldFormats()) params.push_back({v});
  return params;
}

// The data of an event file, table by table, in the columns the file had before the
// upgrade (rows in rowid order; the upgrade keeps every key).
using TSnapshot = std::map<QString, TRows>;

TSnapshot DataOf(TSqliteConnection& db) {
  TSnapshot data;
  for (const char* t : {"RaceInfo", "Racers", "RaceData", "RunData", "Forerunners", "RacePodex", "MemVars",
                        "RacerStateMap", "TimingData"}) {
    const QString table = QString::fromUtf8(t);
    if (!db.HasTable(table)) continue;
    QStringList cols;
    for (const QString& c : ColumnsOf(db, table)) cols << c;
    data[table] = RowsOf(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(", "), table));
  }
  return data;
}

// The same tables of the upgraded file, read in the columns of the old one.
TSnapshot DataInColumnsOf(TSqliteConnection& db, TSqliteConnection& old) {
  TSnapshot data;
  for (const auto& [table, rows] : DataOf(old)) {
    QStringList cols;
    for (const QString& c : ColumnsOf(old, table)) cols << c;
    data[table] = RowsOf(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(", "), table));
  }
  return data;
}

class UpgradeTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return fDir.filePath(name); }

  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

class UpgradeEveryFormat : public UpgradeTest, public ::testing::WithParamInterface<TFormat> {};

TEST_P(UpgradeEveryFormat, EndsInTheCurrentSchemaWithEveryRowIntact) {
  const TSkiFileVersion from = GetParam().version;
  const QString path = PathOf("Cup " + FileVersionText(from) + ".db3");
  WriteOldFormatFile(path, from);
  const QString original = PathOf("original.db3");
  QFile::copy(path, original);

  TSqliteConnection db = OpenEventFile(path);
  EXPECT_EQ(ReadEventFileFormat(db).version, from);
  ASSERT_EQ(UpgradeEventFile(db), TUpgradeResult::Upgraded);

  ASSERT_FALSE(fPrompt.Log().empty());
  EXPECT_EQ(fPrompt.Log().back().text,
            "Gatelog file \"" + path + "\" was successfully\nupgraded to the latest version.");
  EXPECT_EQ(fPrompt.Log().back().type, TMsgType::Information);
  const TEventFileFormat f = ReadEventFileFormat(db);
  EXPECT_EQ(f.versionText, "3.20");
  EXPECT_EQ(f.version, sfv3s20);

  // The same tables, columns, constraints, indexes, triggers and views as a new file.
  TSqliteConnection blank(BlankTemplate(), TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(SchemaOf(db), SchemaOf(blank));
  EXPECT_TRUE(db.ForeignKeysEnabled());
  EXPECT_EQ(db.QueryInt(u"PRAGMA legacy_alter_table"), 0);

  // Every row as it was, apart from what the upgrade is meant to change.
  TSqliteConnection old(original, TSqliteOpenMode::ReadOnly);
  TSnapshot expected = DataOf(old);
  for (auto& row : expected["MemVars"]) {
    if (row[0] == "Version") row[1] = "3.20";
  }
  if (from < sfv2s20) {
    // Unknown numbers and years: from blank text and 1899 to NULL.
    for (auto& row : expected["Racers"]) {
      for (int c : {5, 6}) {
        if (row[c] == "") row[c] = QVariant();
      }
      if (row[7] == 1899LL) row[7] = QVariant();
    }
  }
  if (from < sfv2s80) expected["RacerStateMap"].push_back({8LL, 7LL, "NPS"});
  expected.erase("TimingData");  // below
  TSnapshot actual = DataInColumnsOf(db, old);
  for (const auto& [table, rows] : expected) {
    EXPECT_EQ(
        table == "RacerStateMap" ? RowsOf(db, "SELECT * FROM RacerStateMap ORDER BY rowid") : actual[table],
        rows)
        << table.toStdString();
  }
  if (from < sfv2s10) {
    EXPECT_EQ(
        RowsOf(db, "SELECT rowid, * FROM RacePodex"),
        (TRows{{1LL, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}));
  }

  // Timer log: a file from before 2.80 gets a start and a finish of timer A for every
  // timed run; a later file keeps the log it has.
  TRows log = RowsOf(db, "SELECT RaceID, RacerID, RunNumber, Timer, TimerEvent, TimeOfDay FROM TimingData");
  if (from < sfv2s80) {
    TRows seeded;
    for (const auto& r : RowsOf(old,
                                "SELECT RaceID, RacerID, RunNumber, StartTime, FinishTime FROM RunData "
                                "WHERE RacerState = 4")) {
      seeded.push_back({r[0], r[1], r[2], "A", 0LL, r[3]});
      seeded.push_back({r[0], r[1], r[2], "A", 1LL, r[4]});
    }
    ASSERT_FALSE(seeded.empty());
    const auto byValue = [](const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                          [](const QVariant& x, const QVariant& y) {
                                            return QVariant::compare(x, y) == QPartialOrdering::Less;
                                          });
    };
    std::sort(seeded.begin(), seeded.end(), byValue);
    TRows sortedLog = log;
    std::sort(sortedLog.begin(), sortedLog.end(), byValue);
    EXPECT_EQ(sortedLog, seeded);
    // Logged in time order within each race and run.
    TRows ordered =
        RowsOf(db, "SELECT TimingID FROM TimingData ORDER BY RaceID, RunNumber, TimeOfDay, TimerEvent");
    EXPECT_EQ(ordered, RowsOf(db, "SELECT TimingID FROM TimingData ORDER BY TimingID"));
  } else {
    EXPECT_EQ(log,
              RowsOf(old, "SELECT RaceID, RacerID, RunNumber, Timer, TimerEvent, TimeOfDay FROM TimingData"));
  }

  // The grid leaves deleted entries out; the racer list shows them all.
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RacerGrid"),
            db.QueryInt(u"SELECT count(*) FROM RaceData WHERE Deleted = 0"));
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RacerView"), db.QueryInt(u"SELECT count(*) FROM RaceData"));
  // Keys handed out before are not handed out again.
  EXPECT_EQ(RowsOf(db,
                   "SELECT name, seq FROM sqlite_sequence WHERE name IN ('Racers', 'RaceData', 'RunData') "
                   "ORDER BY name"),
            RowsOf(old,
                   "SELECT name, seq FROM sqlite_sequence WHERE name IN ('Racers', 'RaceData', 'RunData') "
                   "ORDER BY name"));
  // What the new rules allow now works.
  db.Exec(u"UPDATE RunData SET RacerState = ? WHERE RunDataID = ?", 7, 1);
  db.Exec(u"UPDATE RaceInfo SET Event = ? WHERE RaceID = ?", static_cast<int>(Jump), 1);

  // The copy taken first is the file as it was.
  TSqliteConnection backup = OpenEventFile(BackupFilePath(path), TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(ReadEventFileFormat(backup).version, from);
  EXPECT_EQ(DataOf(backup), DataOf(old));
  EXPECT_EQ(SchemaOf(backup), SchemaOf(old));
}

INSTANTIATE_TEST_SUITE_P(Formats, UpgradeEveryFormat, ::testing::ValuesIn(OldFormatParams()),
                         [](const auto& info) {
                           return FileVersionText(info.param.version).remove('.').toStdString();
                         });

TEST_F(UpgradeTest, FailureHalfwayLeavesTheFileAsItWas) {
  // Two people with one FIS number: fine in a 2.00 file, refused by the 2.20 Racers table,
  // after the 2.10 step has already changed the file.
  const QString path = PathOf("dup.db3");
  TFixtureContent content;
  content.duplicateFisNumber = true;
  WriteOldFormatFile(path, sfv2s00, content);
  const QByteArray bytes = FileBytes(path);

  TSqliteConnection db = OpenEventFile(path);
  const QString message = FailureOf<ESkiRaceDB>([&] { UpgradeEventFile(db); });
  EXPECT_TRUE(message.startsWith("Upgrade of race file\n\"" + path +
                                 "\"\nto format 3.20 failed; the file was left as it was.\n"))
      << message.toStdString();
  EXPECT_TRUE(message.contains("UNIQUE constraint failed")) << message.toStdString();
  EXPECT_FALSE(db.InTransaction());
  EXPECT_TRUE(db.ForeignKeysEnabled());
  EXPECT_EQ(ReadEventFileFormat(db).version, sfv2s00);
  EXPECT_FALSE(db.HasTable("RacePodex"));
  db.Close();
  EXPECT_EQ(FileBytes(path), bytes);
  EXPECT_FALSE(QFile::exists(path + "-journal"));
  // The backup written before the steps stays.
  TSqliteConnection backup = OpenEventFile(BackupFilePath(path), TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(ReadEventFileFormat(backup).version, sfv2s00);
  // No success message.
  EXPECT_TRUE(fPrompt.Log().empty());
}

TEST_F(UpgradeTest, TheFinalChecksCanStillUndoEverything) {
  // A timer impulse of a race that no longer exists: every step succeeds, the foreign key
  // check before the commit does not.
  const QString path = PathOf("dangling.db3");
  TFixtureContent content;
  content.danglingTimingRow = true;
  WriteOldFormatFile(path, sfv3s00, content);
  const QByteArray bytes = FileBytes(path);
  TSqliteConnection db = OpenEventFile(path);
  const QString message = FailureOf<ESkiRaceDB>([&] { UpgradeEventFile(db); });
  EXPECT_TRUE(message.endsWith("Foreign key check failed: row " +
                               QString::number(*db.QueryInt(u"SELECT max(TimingID) FROM TimingData")) +
                               " of table TimingData\nrefers to a missing row of table RaceInfo."))
      << message.toStdString();
  db.Close();
  EXPECT_EQ(FileBytes(path), bytes);
}

TEST_F(UpgradeTest, AStoredDefinitionCarryingAnotherStatementIsRefused) {
  struct TCase {
    TSkiFileVersion version;
    const char* object;
  };
  for (const TCase& c :
       {TCase{sfv2s80, "RacerGrid"}, TCase{sfv2s31, "RaceInfo"}, TCase{sfv2s40, "RunData"}}) {
    SCOPED_TRACE(c.object);
    const QString path = PathOf(QStringLiteral("tampered-%1.db3").arg(c.object));
    WriteOldFormatFile(path, c.version);
    {
      TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
      db.ExecScript(u"PRAGMA writable_schema = ON");
      db.Exec(u"UPDATE sqlite_master SET sql = sql || ? WHERE name = ?", "\n; DELETE FROM Racers", c.object);
    }
    const QByteArray bytes = FileBytes(path);
    TSqliteConnection db = OpenEventFile(path);
    const QString message = FailureOf<ESkiRaceDB>([&] { UpgradeEventFile(db); });
    EXPECT_TRUE(message.endsWith(
        QStringLiteral("The stored definition of %1 cannot be\nupgraded safely.").arg(c.object)))
        << message.toStdString();
    EXPECT_GT(db.QueryInt(u"SELECT count(*) FROM Racers"), 0);
    db.Close();
    EXPECT_EQ(FileBytes(path), bytes);
  }
}

TEST_F(UpgradeTest, AnExistingBackupIsReplacedOnlyWhenTheOperatorAgrees) {
  const QString path = PathOf("race.db3");
  WriteOldFormatFile(path, sfv2s40);
  const QString backup = BackupFilePath(path);
  const QByteArray keep = "an older backup";
  WriteBytes(backup, keep);
  const QByteArray bytes = FileBytes(path);

  TSqliteConnection db = OpenEventFile(path);
  fPrompt.QueueAnswer(TAnswer::Cancel);
  EXPECT_EQ(UpgradeEventFile(db), TUpgradeResult::Cancelled);
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_TRUE(fPrompt.Log()[0].question);
  EXPECT_EQ(fPrompt.Log()[0].text,
            "Race file \"" + backup + "\" exists.\nDo you want to replace the existing file?");
  EXPECT_EQ(FileBytes(backup), keep);
  EXPECT_EQ(FileBytes(path), bytes);
  EXPECT_EQ(ReadEventFileFormat(db).version, sfv2s40);

  fPrompt.QueueAnswer(TAnswer::OK);
  EXPECT_EQ(UpgradeEventFile(db), TUpgradeResult::Upgraded);
  TSqliteConnection b = OpenEventFile(backup, TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(ReadEventFileFormat(b).version, sfv2s40);
  EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary files left

  // Nothing to do the second time, and no backup is taken.
  b.Close();
  QFile::remove(backup);
  EXPECT_EQ(UpgradeEventFile(db), TUpgradeResult::AlreadyCurrent);
  EXPECT_FALSE(QFile::exists(backup));
}

TEST_F(UpgradeTest, AVersionNoFormatUsesTakesEveryStep) {
  // Already in the 3.00 layout but labelled with an unknown version: every step runs again
  // and each one finds its work done or does it once more without harm.
  const QString path = PathOf("odd.db3");
  WriteOldFormatFile(path, sfv3s00);
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    db.Exec(u"UPDATE MemVars SET MemVal = ? WHERE MemVar = ?", "2.50", "Version");
  }
  const QString original = PathOf("original.db3");
  QFile::copy(path, original);
  TSqliteConnection db = OpenEventFile(path);
  ASSERT_EQ(ReadEventFileFormat(db).version, sfvInvalid);
  EXPECT_EQ(UpgradeEventFile(db), TUpgradeResult::Upgraded);
  TSqliteConnection blank(BlankTemplate(), TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(SchemaOf(db), SchemaOf(blank));
  TSqliteConnection old(original, TSqliteOpenMode::ReadOnly);
  for (const char* t : {"Racers", "RaceData", "RunData", "TimingData", "RacerStateMap", "RacePodex"}) {
    EXPECT_EQ(RowsOf(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(t)),
              RowsOf(old, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(t)))
        << t;
  }
}

}  // namespace
