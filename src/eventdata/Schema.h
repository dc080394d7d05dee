#pragma once
// The event file's schema: the current definitions of its tables, indexes, guard triggers,
// views and fixed rows, as statements. The template Blank.db3 is built from them, and the
// upgrade puts the parts that changed back in place.

#include <QString>
#include <QStringList>

class TSqliteConnection;

// The format this program writes, and the program name every event file carries.
inline constexpr char kCurrentFileVersion[] = "3.20";
inline constexpr char kEventFileProgram[] = "Gatelog";

// The tables in creation order.
const QStringList& SchemaTables();
// The current CREATE TABLE statement of one of SchemaTables().
QString TableSql(const QString& table);

// The tables that carry guard triggers: RaceData, RaceInfo, RunData, TimingData.
const QStringList& GuardedTables();
// BI_<table> (insert) or BU_<table> (update): the same body, which aborts the statement
// with the message of the first column that breaks its rule.
QString GuardTriggerSql(const QString& table, bool insert);
// Drops BI_<table> and BU_<table> when present and creates both anew.
void CreateGuardTriggers(TSqliteConnection& db, const QString& table);

// CREATE INDEX IF NOT EXISTS statements of the lookups; a rebuilt table loses its indexes,
// so they can run again at any time.
const QStringList& IndexStatements();
void CreateIndexes(TSqliteConnection& db);
// The lookups added since the file's format was fixed, created when a file is opened: they
// change no table, so the file stays readable in its format. A file that cannot take them
// now (read-only, locked) is used without them.
void EnsureOpenIndexes(TSqliteConnection& db);

// "RacerView" or "RacerGrid".
QString ViewSql(const QString& view);

// The fixed rows. Each inserts only what is missing.
void InsertRacerStateRows(TSqliteConnection& db);
void InsertTimingEventRows(TSqliteConnection& db);

// Creates the whole current schema with its fixed rows, the empty RacePodex row and the
// MemVars Version and ProgramName, in one transaction, on an empty database.
void CreateSchema(TSqliteConnection& db);
