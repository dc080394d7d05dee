#pragma once
// The event file as a whole: making a new one from the template, copying one database into
// another, the checks on opening, the format version and the upgrade to the current format.

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

#include "common/Exception.h"
#include "common/Messages.h"
#include "eventdata/Enums.h"
#include "eventdata/Sqlite.h"

// Failures of the event database (the messages of the table).
GL_EXCEPTION(ESkiRaceDB, EGatelogError);

// What the MemVars of an open file say about it.
struct TEventFileFormat {
  QString versionText;
  TSkiFileVersion version = sfvInvalid;  // sfvInvalid: a text no format uses; upgraded fully
  QString programName;
  int lastRaceID = 1;  // 1 when missing or not a number

  bool NeedsUpgrade() const { return version != sfv3s20; }
};

// One line of the race list query, in RaceID order.
struct TRaceListEntry {
  int raceID = 0;
  QString description;  // race code (national, else FIS) and race date
  int gender = 0;       // TGender ordinal
  int event = 0;        // TRaceType ordinal
};

// "Blank.db3" beside the program.
QString BlankTemplatePath();
// Whether both names lead to the same existing file (links and relative parts resolved).
bool SamePath(const QString& a, const QString& b);
// The upgrade's copy: "_backup" before the ".db3" extension (appended when there is none).
QString BackupFilePath(const QString& path);

// "3.20" -> sfv3s20; any text that is not one of the formats -> sfvInvalid.
TSkiFileVersion FileVersionFromText(const QString& text);
// The text of a format ("2.00" .. "3.20"); empty for the members without one.
QString FileVersionText(TSkiFileVersion version);

// Opens an existing event file with the normal options. ESkiRaceDB when it does not exist.
TSqliteConnection OpenEventFile(const QString& path, TSqliteOpenMode mode = TSqliteOpenMode::ReadWrite);
// Reads and checks Version, ProgramName and LastRaceID. ESkiRaceDB when Version is missing,
// the file is not an event file (not a database, no MemVars, version below 2.00, another
// program), or it was written by a newer program (a format above the current one).
TEventFileFormat ReadEventFileFormat(TSqliteConnection& db);
std::vector<TRaceListEntry> ReadRaceList(TSqliteConnection& db);

// Which messages a copy failure shows: those naming the template or the original file.
enum class TCopySource { BlankTemplate, OriginalFile };

// Copies the database file at sourcePath over database "main" of target with the online
// backup, 10 pages a step. targetName is the file the user asked for (for messages).
void CopyDatabaseFile(TSqliteConnection& target, const QString& targetName, const QString& sourcePath,
                      TCopySource kind);

// Writes a new database file at path without ever losing the file that is there: build
// fills a fresh database under a temporary name in the same folder, which then replaces
// path (stale journals of path are removed first). Refuses to replace a file this process
// has open or the file the new one is made from (sourcePath). replaceFailed names the
// message when the old file cannot be replaced.
void WriteNewDatabaseFile(const QString& path, const QString& sourcePath,
                          const std::function<void(TSqliteConnection&)>& build,
                          TMsg replaceFailed = TMsg::SchemaUnableToOverwrite);

// The first race of a new file: RaceID 1 on the given date, level "USSA", not scored.
void AddFirstRace(TSqliteConnection& db, QDate raceDate);

// A new event file from the template, with its first race dated tomorrow.
void CreateEventFile(const QString& path, const QString& templatePath);

enum class TUpgradeResult { Upgraded, AlreadyCurrent, Cancelled };

// Brings an open event file to the current format: writes the "_backup" copy first (asking
// before it replaces an existing one; Cancel ends the upgrade), then runs every step the
// file needs in one transaction and tells the operator when it is done. On any failure the
// file is left exactly as it was and ESkiRaceDB is raised; the backup stays on disk.
TUpgradeResult UpgradeEventFile(TSqliteConnection& db);
