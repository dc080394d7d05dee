#pragma once
// Rules on the names of event files: the name proposed for a new event, the names Save As
// refuses, whether two names are the same file, and the list of recent files.

#include <QString>
#include <QStringList>

// The placeholder name of "no file open" and of a proposal: folder + "*.db3".
QString WildcardEventName(const QString& folder);
// The folder (with "/") of a full file name; empty for an empty name.
QString FolderOfFile(const QString& fileName);
// The name proposed for a new event: the folder of the current name (or dataFolder when
// there is none) + "*.db3".
QString ProposedNewFileName(const QString& currentFileName, const QString& dataFolder);
// A file name that is only the extension (".db3", nothing before it).
bool IsBlankEventFileName(const QString& path);
// Whether two names are the same file: their canonical paths when they exist (links
// resolved), else their cleaned absolute paths.
bool SameEventFile(const QString& a, const QString& b);

// The recent files kept in the settings ([Recent Files] "0".."3"), most recent first.
inline constexpr int kMaxRecentFiles = 4;
// path on top; an older entry of the same file is dropped; at most kMaxRecentFiles.
QStringList PushRecentFile(const QStringList& list, const QString& path);
QStringList RemoveRecentFile(const QStringList& list, const QString& path);
// Read and written through the installed settings store.
QStringList ReadRecentFiles();
void WriteRecentFiles(const QStringList& list);
