/*
 * Opens, creates, copies and upgrades the SQLite event files. Reading the format checks the
 * MemVars table for the version and the program name. UpgradeEventFile first writes a backup. It
 * then switches off foreign keys and turns on legacy renames through TUpgradeSettings. Inside one
 * immediate transaction it runs each upgrade step newer than the file's version, recreates the
 * indexes, stamps the current version, and runs the foreign-key and integrity checks before
 * committing. New files, backups included, are built in a temporary file beside the target. That
 * file is renamed over the target only after the build and the close succeed and stale journal
 * files are gone.
 */
#include "eventdata/EventFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <filesystem>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/Schema.h"

namespace {

struct TVersionName {
  TSkiFileVersion version;
  const char* text;
};

// Only formats from 2.00 on have a name here; any other text maps to sfvInvalid.
constexpr TVersionName kVersions[] = {
    {sfv2s00, "2.00"}, {sfv2s10, "2.10"}, {sfv2s20, "2.20"}, {sfv2s30, "2.30"}, {sfv2s31, "2.31"},
    {sfv2s40, "2.40"}, {sfv2s80, "2.80"}, {sfv3s00, "3.00"}, {sfv3s20, "3.20"},
};

// Numeric bounds for the version text, compared with a 1e-9 tolerance because the parsed text is a
// binary double.
constexpr double kOldestFormat = 2.00;
constexpr double kNewestFormat = 3.20;

// std::filesystem needs a native path: wide text on Windows, and Qt's local file-name encoding
// elsewhere.
std::filesystem::path FsPath(const QString& path) {
#ifdef Q_OS_WIN
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// None when the variable has no row.
std::optional<QString> MemVar(TSqliteConnection& db, const char* name) {
  return db.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = ?", name);
}

[[noreturn]] void ThrowNotValid(const TSqliteConnection& db) {
  throw ESkiRaceDB(TMsg::SchemaNotValidFile, {db.Path(), kEventFileProgram});
}

// ---- the upgrade

// Foreign keys off (they cannot be switched inside a transaction) and the legacy rename,
// which leaves the views alone while a table they read is rebuilt; both put back after.
class TUpgradeSettings {
 public:
  // The current foreign-key setting is read before it is switched off, so the destructor restores
  // it only when it was on.
  explicit TUpgradeSettings(TSqliteConnection& db) : fDb(db), fForeignKeys(db.ForeignKeysEnabled()) {
    fDb.SetForeignKeys(false);
    fDb.ExecScript(u"PRAGMA legacy_alter_table = ON");
  }
  ~TUpgradeSettings() {
    try {
      fDb.ExecScript(u"PRAGMA legacy_alter_table = OFF");
      if (fForeignKeys && !fDb.InTransaction()) fDb.SetForeignKeys(true);
    } catch (...) {
      // The connection stays usable; nothing more to do in a destructor.
    }
  }
  TUpgradeSettings(const TUpgradeSettings&) = delete;
  TUpgradeSettings& operator=(const TUpgradeSettings&) = delete;

 private:
  TSqliteConnection& fDb;
  bool fForeignKeys;
};

// A statement whose failure the upgrade tolerates. The failed statement is undone by
// SQLite; should SQLite have dropped the whole transaction, the upgrade cannot go on.
void ExecIgnoringErrors(TSqliteConnection& db, const QString& sql) {
  try {
    db.ExecScript(sql);
  } catch (const ESqliteError&) {
    // A failure that also ended the transaction leaves nothing to roll back to, so it is rethrown.
    if (!db.InTransaction()) throw;
  }
}

// Runs a CREATE statement built from a stored definition, but only when it is one single
// CREATE <kind> statement of the expected name: a definition read from the file must not
// smuggle in anything else.
void ExecCreateStatement(TSqliteConnection& db, const QString& sql, const QString& kind, const QString& name,
                         const QString& shownName) {
  // The name is escaped so that it matches literally within the pattern.
  const QString n = QRegularExpression::escape(name);
  // A TABLE name must be followed by "(" and a VIEW name by AS; for example, 'CREATE TABLE
  // "RaceInfo_temp" (' matches.
  const QString after =
      kind == QLatin1String("TABLE") ? QStringLiteral("\\s*\\(") : QStringLiteral("\\s+AS\\b");
  const QRegularExpression head(
      QStringLiteral("^\\s*CREATE\\s+%1\\s+(?:\"%2\"|`%2`|\\[%2\\]|%2)%3").arg(kind, n, after),
      QRegularExpression::CaseInsensitiveOption);
  if (!head.match(sql).hasMatch()) throw ESkiRaceDB(TMsg::SchemaUpgradeBadDefinition, {shownName});
  TSqliteStatement st = db.Prepare(sql);
  // The tail is the text after the first compiled statement. Semicolons are removed so that a
  // trailing ";" alone leaves it empty, while any further statement is rejected.
  QString tail = st.Tail();
  tail.remove(QLatin1Char(';'));
  if (!st.IsValid() || !tail.trimmed().isEmpty()) {
    throw ESkiRaceDB(TMsg::SchemaUpgradeBadDefinition, {shownName});
  }
  st.Execute();
  // The object must really exist in the schema afterwards under the expected kind and name.
  if (db.StoredDefinition(kind.toLower(), name).isEmpty()) {
    throw ESkiRaceDB(TMsg::SchemaUpgradeBadDefinition, {shownName});
  }
}

// An AUTOINCREMENT table rebuilt by copying would restart its sequence at the highest key
// left; ids of deleted rows must not come back.
void CarrySequence(TSqliteConnection& db, const QString& from, const QString& to) {
  if (!db.HasTable(QStringLiteral("sqlite_sequence"))) return;
  const auto seq = db.QueryInt(u"SELECT seq FROM sqlite_sequence WHERE name = ?", from);
  if (!seq) return;
  // max keeps the higher counter. If the copy left 95 for the new table and the old table had 120,
  // the new table keeps 120. When the new table has no row yet, one is inserted.
  db.Exec(u"UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?", *seq, to);
  if (db.Changes() == 0) db.Exec(u"INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", to, *seq);
}

void ReplaceTable(TSqliteConnection& db, const QString& table, const QString& newTable) {
  // The sequence is carried while the old table's row still exists, before the DROP.
  CarrySequence(db, table, newTable);
  db.ExecScript(QStringLiteral("DROP TABLE %1").arg(table));
  db.ExecScript(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(newTable, table));
}

struct TRewrite {
  const char* pattern;
  const char* replacement;
};

// Rebuilds a table from its stored definition with the rewrites applied; a table without a
// stored definition is left alone.
void RebuildTable(TSqliteConnection& db, const QString& table, const TRewrite& rewrite) {
  QString sql = db.StoredDefinition(QStringLiteral("table"), table);
  if (sql.isEmpty()) return;
  sql.replace(
      QRegularExpression(QString::fromUtf8(rewrite.pattern), QRegularExpression::CaseInsensitiveOption),
      QString::fromUtf8(rewrite.replacement));
  const QString temp = table + QStringLiteral("_temp");
  // The first occurrence of the table name is expected to be the one after CREATE TABLE.
  // ExecCreateStatement then verifies that the renamed head is a single CREATE TABLE of the temp
  // name.
  const qsizetype at = sql.indexOf(table, 0, Qt::CaseInsensitive);
  if (at < 0) throw ESkiRaceDB(TMsg::SchemaUpgradeBadDefinition, {table});
  sql.replace(at, table.size(), temp);
  ExecCreateStatement(db, sql, QStringLiteral("TABLE"), temp, table);
  // SELECT * copies columns by position, which relies on the rewrite changing only a constraint
  // and not the column list.
  db.ExecScript(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(temp, table));
  ReplaceTable(db, table, temp);
}

void AddColumnIfMissing(TSqliteConnection& db, const QString& table, const QString& column,
                        const char* type) {
  // A missing table or an existing column makes the call a no-op, so a step can run again on a
  // partly upgraded file.
  if (!db.HasTable(table) || db.HasColumn(table, column)) return;
  db.ExecScript(
      QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, QString::fromUtf8(type)));
  if (!db.HasColumn(table, column)) throw ESkiRaceDB(TMsg::SchemaUpgradeCreateColumn, {column, table});
}

QString WithoutText(QString sql, const QString& text) {
  // If the current definition no longer contains the text, the assertion stops the run instead of
  // creating the table with the wrong columns.
  GL_ASSERT(sql.contains(text));
  return sql.remove(text);
}

void UpgradeTo210(TSqliteConnection& db) {
  const QString podex = QStringLiteral("RacePodex");
  if (!db.HasTable(podex)) {
    // As the table was before it had its Country column (added on the way to 2.30).
    db.ExecScript(WithoutText(TableSql(podex), QStringLiteral(", Country CHAR(3)")));
    if (!db.HasTable(podex)) throw ESkiRaceDB(TMsg::SchemaUpgradeCreateTable, {podex});
  }
  // The table must hold at least one row; value_or(0) treats a missing count as empty.
  if (db.QueryInt(u"SELECT count(*) FROM RacePodex").value_or(0) == 0) {
    db.Exec(u"INSERT INTO RacePodex DEFAULT VALUES");
  }
  AddColumnIfMissing(db, QStringLiteral("RaceInfo"), QStringLiteral("RacePodexID"), "INTEGER");
  AddColumnIfMissing(db, QStringLiteral("Racers"), QStringLiteral("RacerRPID"), "INTEGER");
}

void UpgradeTo220(TSqliteConnection& db) {
  CreateGuardTriggers(db, QStringLiteral("RaceData"));
  if (db.HasTable(QStringLiteral("Racers"))) {
    QString sql = TableSql(QStringLiteral("Racers"));
    // The copy is created under a second name from the current definition, filled, and then put in
    // place of the old table by ReplaceTable.
    sql.replace(QStringLiteral("CREATE TABLE Racers"), QStringLiteral("CREATE TABLE Racers2"));
    db.ExecScript(sql);
    // Blank numbers and years below 1900 mean "unknown" and become NULL, which the new
    // UNIQUE and CHECK constraints accept; every other value is copied as it is.
    db.ExecScript(
        u"INSERT INTO Racers2 (RacerID, Name, Team, AgeClass, Gender, FISNum, USSANum, YOB, Nation, "
        u"Disabled, "
        u"Note, RacerRPID) "
        u"SELECT RacerID, Name, Team, AgeClass, Gender, "
        u"CASE WHEN trim(FISNum) = '' THEN NULL ELSE FISNum END, "
        u"CASE WHEN trim(USSANum) = '' THEN NULL ELSE USSANum END, "
        u"CASE WHEN YOB < 1900 THEN NULL ELSE YOB END, "
        u"Nation, coalesce(Disabled, 0), Note, RacerRPID FROM Racers");
    ReplaceTable(db, QStringLiteral("Racers"), QStringLiteral("Racers2"));
  }
  // Dropping this leftover table may fail without stopping the upgrade.
  ExecIgnoringErrors(db, QStringLiteral("DROP TABLE IF EXISTS SQLitePass__DbSettings"));
}

void UpgradeTo230(TSqliteConnection& db) {
  AddColumnIfMissing(db, QStringLiteral("RacePodex"), QStringLiteral("Country"), "CHAR(3)");
  // An old file that holds a variable twice cannot get the unique index; that failure is
  // tolerated.
  ExecIgnoringErrors(
      db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS MemVars_MemVar_UQ ON MemVars (MemVar)"));
}

void UpgradeTo240(TSqliteConnection& db) {
  // Widens the CHECK so that race types up to 11 (Jump) are accepted.
  RebuildTable(db, QStringLiteral("RaceInfo"), {"Event[\\s]*<=[\\s]*9", "Event <= 11"});
  CreateGuardTriggers(db, QStringLiteral("RaceInfo"));
}

void UpgradeTo280(TSqliteConnection& db) {
  // Allows racer state 7, which is NPS.
  const TRewrite widenStates{"RacerState[\\s]*<=[\\s]*6", "RacerState <= 7"};
  RebuildTable(db, QStringLiteral("RunData"), widenStates);
  RebuildTable(db, QStringLiteral("RacerStateMap"), widenStates);
  CreateGuardTriggers(db, QStringLiteral("RunData"));
  InsertRacerStateRows(db);  // the new NPS row; the others are there already

  if (!db.HasTable(QStringLiteral("TimingEventMap"))) {
    db.ExecScript(TableSql(QStringLiteral("TimingEventMap")));
  }
  InsertTimingEventRows(db);
  // A TimingData table that already exists is not rebuilt and gets no rows from the run data.
  if (db.HasTable(QStringLiteral("TimingData"))) return;  // a log that exists is kept as it is
  db.ExecScript(TableSql(QStringLiteral("TimingData")));
  CreateGuardTriggers(db, QStringLiteral("TimingData"));
  // One start and one finish impulse of timer A for every timed run, in time order. Runs
  // without that time, or of a race or racer that no longer exists, have nothing to log.
  db.Exec(
      u"INSERT INTO TimingData (RaceID, RacerID, RunNumber, Timer, TimerEvent, TimeOfDay) "
      u"SELECT RaceID, RacerID, RunNumber, ?1, TimerEvent, TimeOfDay FROM ("
      u"  SELECT R.RaceID, R.RacerID, R.RunNumber, ?3 AS TimerEvent, R.StartTime AS TimeOfDay FROM RunData R"
      u"  WHERE R.RacerState = ?2 AND R.StartTime >= 0"
      u"  AND EXISTS (SELECT 1 FROM RaceInfo I WHERE I.RaceID = R.RaceID)"
      u"  AND EXISTS (SELECT 1 FROM Racers P WHERE P.RacerID = R.RacerID)"
      u"  UNION ALL"
      u"  SELECT R.RaceID, R.RacerID, R.RunNumber, ?4, R.FinishTime FROM RunData R"
      u"  WHERE R.RacerState = ?2 AND R.FinishTime >= 0"
      u"  AND EXISTS (SELECT 1 FROM RaceInfo I WHERE I.RaceID = R.RaceID)"
      u"  AND EXISTS (SELECT 1 FROM Racers P WHERE P.RacerID = R.RacerID)"
      u") ORDER BY RaceID, RunNumber, TimeOfDay, TimerEvent",
      "A", static_cast<int>(TRacerState::Timed), static_cast<int>(tdeStart), static_cast<int>(tdeFinish));
}

void UpgradeTo300(TSqliteConnection& db) {
  const QString view = QStringLiteral("RacerGrid");
  QString sql = db.StoredDefinition(QStringLiteral("view"), view);
  // A file without the view gets the current definition, which needs no rewrite.
  if (sql.isEmpty()) {
    db.ExecScript(ViewSql(view));
    return;
  }
  // Without DotMatchesEverythingOption, ".*" stops at a line break, so only the rest of the join
  // line is replaced by the new condition.
  sql.replace(QRegularExpression(QStringLiteral("ON T1.RacerID = T2.RacerID.*"),
                                 QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("ON T1.RacerID = T2.RacerID AND T2.Deleted = 0"));
  // The view is dropped before its rewritten definition is created under the same name.
  db.ExecScript(u"DROP VIEW RacerGrid");
  ExecCreateStatement(db, sql, QStringLiteral("VIEW"), view, view);
}

void UpgradeTo320(TSqliteConnection& db) {
  // Widens the CHECK on Event from 10 to 11 for files that reached 2.40 with the limit at 10.
  RebuildTable(db, QStringLiteral("RaceInfo"), {"Event[\\s]*<=[\\s]*10", "Event <= 11"});
  CreateGuardTriggers(db, QStringLiteral("RaceInfo"));
}

void CheckUpgradedFile(TSqliteConnection& db) {
  {
    TSqliteStatement st = db.Prepare(u"PRAGMA foreign_key_check");
    // Only the first violation is reported. Its columns are the table (0), the rowid (1) and the
    // parent table (2).
    if (st.Step()) {
      throw ESkiRaceDB(TMsg::SchemaUpgradeForeignKey,
                       {static_cast<long long>(st.ColumnInt64(1)), st.ColumnText(0), st.ColumnText(2)});
    }
  }
  TSqliteStatement st = db.Prepare(u"PRAGMA integrity_check");
  QStringList problems;
  while (st.Step()) {
    const QString line = st.ColumnText(0);
    // A sound file yields the single line "ok"; every other line is collected.
    if (line != QLatin1String("ok")) problems << line;
  }
  if (!problems.isEmpty()) throw ESkiRaceDB(TMsg::SchemaUpgradeIntegrity, {problems.join(QLatin1Char('\n'))});
}

void RunUpgradeSteps(TSqliteConnection& db, TSkiFileVersion from) {
  // sfvInvalid (0) is older than every step, so such a file takes them all.
  if (from < sfv2s10) UpgradeTo210(db);
  // Each step runs when the file is older than it, so the steps apply cumulatively and in order.
  if (from < sfv2s20) UpgradeTo220(db);
  if (from < sfv2s30) UpgradeTo230(db);
  if (from < sfv2s40) UpgradeTo240(db);
  if (from < sfv2s80) UpgradeTo280(db);
  if (from < sfv3s00) UpgradeTo300(db);
  if (from < sfv3s20) UpgradeTo320(db);
  // Rebuilt tables lost their indexes; MemVars keeps going without its unique index when
  // an old file holds a variable twice.
  for (const QString& s : IndexStatements()) {
    if (s.contains(QLatin1String("MemVars_MemVar_UQ"))) {
      ExecIgnoringErrors(db, s);
    } else {
      db.ExecScript(s);
    }
  }
  // The version is stamped inside the same transaction, so a failed upgrade leaves the old version
  // text.
  db.Exec(u"UPDATE MemVars SET MemVal = ? WHERE MemVar = ?", kCurrentFileVersion, "Version");
}

// The copy taken before anything changes; false when the operator keeps the old backup
// and with it ends the upgrade.
bool WriteBackup(TSqliteConnection& db) {
  const QString path = db.Path();
  const QString backup = BackupFilePath(path);
  // An existing backup is replaced only after the operator confirms.
  if (QFileInfo::exists(backup)) {
    const TAnswer a = Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::SchemaReplaceExisting, {backup}),
                                   TButtons::OKCancel);
    if (a != TAnswer::OK) return false;
  }
  // The backup goes through the temporary-file route, so an interrupted copy never replaces an
  // earlier backup.
  WriteNewDatabaseFile(
      backup, path,
      [&](TSqliteConnection& target) {
        TBackupEnd end = TBackupEnd::Done;
        try {
          end = SqliteBackup(target, db, 10);
        } catch (const ESqliteError& e) {
          throw ESkiRaceDB(TMsg::SchemaCreateFailed, {backup, e.Message()});
        }
        if (end != TBackupEnd::Done) {
          // An incomplete backup and any other unfinished end are reported with different codes.
          throw ESkiRaceDB(TMsg::SchemaOriginalCopyFailed, {end == TBackupEnd::Incomplete ? -2 : -3, path});
        }
      },
      TMsg::SchemaBackupDeleteFailed);
  return true;
}

}  // namespace

QString BlankTemplatePath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Blank.db3"));
}

QString BackupFilePath(const QString& path) {
  const QFileInfo fi(path);
  // "Race.db3" gives "Race_backup.db3", keeping the suffix's case. Any other name gets "_backup"
  // appended: "Race.sqlite" gives "Race.sqlite_backup".
  if (fi.suffix().compare(QLatin1String("db3"), Qt::CaseInsensitive) == 0) {
    return path.left(path.size() - fi.suffix().size() - 1) + QStringLiteral("_backup.") + fi.suffix();
  }
  return path + QStringLiteral("_backup");
}

// The match is on exact text, so "3.2" gives sfvInvalid even though it equals 3.20 as a number.
TSkiFileVersion FileVersionFromText(const QString& text) {
  for (const auto& v : kVersions) {
    if (text == QLatin1String(v.text)) return v.version;
  }
  return sfvInvalid;
}

QString FileVersionText(TSkiFileVersion version) {
  for (const auto& v : kVersions) {
    if (v.version == version) return QString::fromUtf8(v.text);
  }
  return {};
}

TSqliteConnection OpenEventFile(const QString& path, TSqliteOpenMode mode) {
  // Creation is excluded so that a missing path is reported as missing instead of becoming an
  // empty database.
  GL_ASSERT(mode != TSqliteOpenMode::ReadWriteCreate);
  if (!QFileInfo(path).isFile()) throw ESkiRaceDB(TMsg::SchemaFileMissing, {path});
  try {
    return TSqliteConnection(path, mode);
  } catch (const ESqliteError& e) {
    // Setting up a writable connection already reads the file.
    if (e.Code() == SQLITE_NOTADB) throw ESkiRaceDB(TMsg::SchemaNotValidFile, {path, kEventFileProgram});
    throw;
  }
}

TEventFileFormat ReadEventFileFormat(TSqliteConnection& db) {
  GL_ASSERT(db.IsOpen());
  TEventFileFormat f;
  std::optional<QString> version, program, lastRace;
  try {
    if (!db.HasTable(QStringLiteral("MemVars"))) ThrowNotValid(db);
    version = MemVar(db, "Version");
    program = MemVar(db, "ProgramName");
    lastRace = MemVar(db, "LastRaceID");
  } catch (const ESqliteError& e) {
    // These codes mean that the file is not a usable event database. Any other error is rethrown
    // as it is.
    if (e.Code() == SQLITE_NOTADB || e.Code() == SQLITE_CORRUPT || e.Code() == SQLITE_ERROR)
      ThrowNotValid(db);
    throw;
  }
  if (!version) throw ESkiRaceDB(TMsg::SchemaMemVarNotFound, {"Version"});
  f.versionText = *version;
  f.programName = program.value_or(QString());
  const std::optional<double> number = ParseDouble(f.versionText);
  // An unparsable version, a version older than 2.00 or another program's name makes the file
  // invalid. A version newer than 3.20 gets its own message below.
  if (!number || *number < kOldestFormat - 1e-9 || f.programName != QLatin1String(kEventFileProgram)) {
    ThrowNotValid(db);
  }
  if (*number > kNewestFormat + 1e-9) {
    throw ESkiRaceDB(TMsg::SchemaNewerFormat,
                     {db.Path(), kEventFileProgram, f.versionText, kCurrentFileVersion});
  }
  f.version = FileVersionFromText(f.versionText);
  const std::optional<int64_t> raceID = lastRace ? ParseInt(*lastRace) : std::nullopt;
  // When the value is missing, non-numeric, not positive or beyond int range, it falls back to 1.
  f.lastRaceID = raceID && *raceID > 0 && *raceID <= INT32_MAX ? static_cast<int>(*raceID) : 1;
  return f;
}

std::vector<TRaceListEntry> ReadRaceList(TSqliteConnection& db) {
  std::vector<TRaceListEntry> races;
  // The label is the USSA code, else the FIS code, else empty, followed by a space and the race
  // date.
  TSqliteStatement st = db.Prepare(
      u"SELECT RaceID, COALESCE(USSACode, FISCode, '')       || ' ' || RaceDate, RaceGender, Event  FROM "
      u"RaceInfo ORDER BY RaceID");
  while (st.Step()) races.push_back({st.ColumnInt(0), st.ColumnText(1), st.ColumnInt(2), st.ColumnInt(3)});
  return races;
}

void CopyDatabaseFile(TSqliteConnection& target, const QString& targetName, const QString& sourcePath,
                      TCopySource kind) {
  // Blank and original sources report the same failures with different messages.
  const bool blank = kind == TCopySource::BlankTemplate;
  if (!QFileInfo(sourcePath).isFile()) {
    if (blank) throw ESkiRaceDB(TMsg::SchemaBlankMissing);
    throw ESkiRaceDB(TMsg::SchemaOriginalMissing, {sourcePath});
  }
  TSqliteConnection source;
  try {
    source.Open(sourcePath, TSqliteOpenMode::ReadOnly);
    // Reading the header now reports a file that is no database as one that cannot be opened.
    source.QueryInt(u"SELECT count(*) FROM sqlite_master");
  } catch (const ESqliteError&) {
    if (blank) throw ESkiRaceDB(TMsg::SchemaBlankOpenFailed);
    throw ESkiRaceDB(TMsg::SchemaOriginalOpenFailed, {sourcePath});
  }
  TBackupEnd end = TBackupEnd::Done;
  try {
    end = SqliteBackup(target, source, 10);
  } catch (const ESqliteError& e) {
    throw ESkiRaceDB(TMsg::SchemaCreateFailed, {targetName, e.Message()});
  }
  if (end != TBackupEnd::Done) {
    const int code = end == TBackupEnd::Incomplete ? -2 : -3;
    if (blank) throw ESkiRaceDB(TMsg::SchemaBlankCopyFailed, {code});
    throw ESkiRaceDB(TMsg::SchemaOriginalCopyFailed, {code, sourcePath});
  }
  // A failed close is an error, even after a complete copy.
  const int rc = source.Close();
  if (rc != SQLITE_OK) throw ESkiRaceDB(TMsg::SchemaSourceCloseFailed, {rc});
}

void WriteNewDatabaseFile(const QString& path, const QString& sourcePath,
                          const std::function<void(TSqliteConnection&)>& build, TMsg replaceFailed) {
  if (QFileInfo::exists(path)) {
    // Writing over the source would replace the file that is being read.
    if (!sourcePath.isEmpty() && SamePath(path, sourcePath))
      throw ESkiRaceDB(TMsg::SchemaTargetIsSource, {path});
    if (TSqliteConnection::IsOpenInProcess(path)) throw ESkiRaceDB(TMsg::SchemaTargetIsOpen, {path});
  }
  const QFileInfo target(path);
  // The temporary file sits in the target's directory, so the final rename stays within one file
  // system.
  QTemporaryFile temp(
      QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(target.fileName())));
  if (!temp.open()) throw ESkiRaceDB(TMsg::SchemaCreateFailed, {path, temp.errorString()});
  // The file is closed so that SQLite can open it by name; the QTemporaryFile still removes it on
  // failure.
  temp.close();
  // A temporary file is private to its owner; the new file gets the old one's permissions
  // or the usual ones.
  QFile::setPermissions(temp.fileName(), target.exists()
                                             ? QFile::permissions(path)
                                             : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                   QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
  const QString tempPath = temp.fileName();
  // On failure, the QTemporaryFile removes the database file but not a journal that SQLite left
  // beside it.
  const auto removeTempJournal = [&] { QFile::remove(tempPath + QStringLiteral("-journal")); };
  try {
    TSqliteConnection db;
    try {
      db.Open(tempPath, TSqliteOpenMode::ReadWrite);
    } catch (const ESqliteError& e) {
      throw ESkiRaceDB(TMsg::SchemaCreateFailed, {path, e.Message()});
    }
    // The caller fills the new database, and any exception it throws abandons the temporary file.
    build(db);
    const int rc = db.Close();
    if (rc != SQLITE_OK) {
      throw ESkiRaceDB(TMsg::SchemaCreateFailed, {path, QString::fromUtf8(sqlite3_errstr(rc))});
    }
  } catch (...) {
    removeTempJournal();
    throw;
  }
  // A journal left behind by the old file would be played back into the new one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const QString stale = path + QString::fromUtf8(suffix);
    if (QFileInfo::exists(stale) && !QFile::remove(stale)) throw ESkiRaceDB(replaceFailed, {path});
  }
  std::error_code ec;
  std::filesystem::rename(FsPath(tempPath), FsPath(path), ec);
  // On failure, the old file at path is left in place, and the temporary file is removed on
  // destruction.
  if (ec) throw ESkiRaceDB(replaceFailed, {path});
  // The file now lives at path, so the temporary file must not try to remove it.
  temp.setAutoRemove(false);
}

void AddFirstRace(TSqliteConnection& db, QDate raceDate) {
  // The first race gets RaceID 1, level "USSA" and is not scored.
  db.Exec(u"INSERT INTO RaceInfo (RaceID, RaceLevel, Scored, RaceDate) VALUES (?, ?, ?, ?)", 1, "USSA", false,
          raceDate);
}

void CreateEventFile(const QString& path, const QString& templatePath) {
  // Passing the template as the source refuses a target that is the template itself.
  WriteNewDatabaseFile(path, templatePath, [&](TSqliteConnection& db) {
    CopyDatabaseFile(db, path, templatePath, TCopySource::BlankTemplate);
    // The first race is dated tomorrow.
    AddFirstRace(db, QDate::currentDate().addDays(1));
  });
}

TUpgradeResult UpgradeEventFile(TSqliteConnection& db) {
  // Preconditions: an open, writable connection with no transaction in progress.
  GL_ASSERT(db.IsOpen() && !db.IsReadOnly() && !db.InTransaction());
  if (!ReadEventFileFormat(db).NeedsUpgrade()) return TUpgradeResult::AlreadyCurrent;
  // The backup is written before anything changes. Declining to replace an old backup ends the
  // upgrade with the file untouched.
  if (!WriteBackup(db)) return TUpgradeResult::Cancelled;
  const QString path = db.Path();
  try {
    // Declared before the transaction, the settings are destroyed after it ends, so foreign keys
    // can be switched back on outside it.
    TUpgradeSettings settings(db);
    TSqliteTransaction tx(db, TSqliteTxMode::Immediate);
    // The version is read again on this connection to choose the steps.
    RunUpgradeSteps(db, ReadEventFileFormat(db).version);
    CheckUpgradedFile(db);
    try {
      tx.Commit();
    } catch (const ESqliteError&) {
      throw ESkiRaceDB(TMsg::SchemaUpgradeCommitFailed, {kCurrentFileVersion});
    }
  } catch (const EGatelogError& e) {
    // Any EGatelogError from the steps or the checks is reported with the file path and the target
    // version.
    throw ESkiRaceDB(TMsg::SchemaUpgradeFailed, {path, kCurrentFileVersion, e.Message()});
  }
  Prompt().Show(TMsgType::Information, FormatMsg(TMsg::SchemaUpgradeDone, {kEventFileProgram, path}));
  return TUpgradeResult::Upgraded;
}

bool SamePath(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  // A path that does not exist has an empty canonical path, so it is never the same as another
  // path.
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
