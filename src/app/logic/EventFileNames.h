#pragma once
// Rules on the names of event files: the name proposed for a new event, the names Save As
// refuses, whether two names are the same file, and the list of recent files. Also the name
// proposed for a race's FIS results file and the files refused for it.

#include <QString>
#include <QStringList>

#include "eventdata/Records.h"

// The placeholder name of "no file open" and of a proposal: folder + "*.db3".
QString WildcardEventName(const QString& folder);
// The folder (with "/") of a full file name; empty for an empty name.
QString FolderOfFile(const QString& fileName);
// The name proposed for a new event: the folder of the current name (or dataFolder when
// there is none) + "*.db3".
QString ProposedNewFileName(const QString& currentFileName, const QString& dataFolder);
// A file name that is only the extension (nothing before it, any case).
bool IsBareExtension(const QString& path, const QString& extension);
// The same for ".db3".
bool IsBlankEventFileName(const QString& path);
// Whether two names are the same file: their canonical paths when they exist (links
// resolved), else their cleaned absolute paths.
bool SameEventFile(const QString& a, const QString& b);

// The name proposed for a race's FIS results file, without folder and extension: for a FIS
// level the race's country + "F" + its FIS race code, else its national race code (each
// trimmed). A character a file name cannot hold (a folder separator, a drive colon, a wildcard,
// a control character) becomes "_", so the race's codes never lead the file elsewhere.
QString ProposedResultsName(const TSkiRaceInfoRecord& race);
// Why a file chosen for the results of the open event eventFile is refused: the event file
// itself, or a name that is only ".xml". Empty when the file may be written.
QString ResultsFileRefusal(const QString& chosen, const QString& eventFile);

// The recent files kept in the settings ([Recent Files] "0".."3"), most recent first.
inline constexpr int kMaxRecentFiles = 4;
// path on top; an older entry of the same file is dropped; at most kMaxRecentFiles.
QStringList PushRecentFile(const QStringList& list, const QString& path);
QStringList RemoveRecentFile(const QStringList& list, const QString& path);
// Read and written through the installed settings store.
QStringList ReadRecentFiles();
void WriteRecentFiles(const QStringList& list);
