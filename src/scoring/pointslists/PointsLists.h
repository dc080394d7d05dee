#pragma once
// The federation's points lists in the points folder: archive names ("?lx*.zip"), their
// descriptions, the list files an archive installs, the drop-downs' items, the combined gender
// file and deleting an installed publication. Names are compared without regard to case.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "common/Exception.h"
#include "eventdata/Enums.h"

GL_EXCEPTION(EFTP, EGatelogError);
GL_EXCEPTION(EPointsList, EGatelogError);

inline const QString kArchiveMask = QStringLiteral("?lx*.zip");
inline const QString kFISListMask = QStringLiteral("flr*");
inline const QString kOfficialsListMask = QStringLiteral("nlo*");
inline const QString kNationalListMask = QStringLiteral("nlr*");

// Whether a file name matches a mask of "?" and "*", without regard to case.
bool MatchesMask(const QString& name, const QString& mask);

// The list number of an archive or list name (the sort key of both list views).
int PointsListNumber(const QString& archiveName);
// "5th FIS Points List 2024" for flx0524.zip; empty when the list number is below 1.
QString PointsListDescription(const QString& archiveName);

// The archives installed in (or offered by) a folder, highest list number first.
QStringList ArchivesInFolder(const QString& folder);
// Sorts archive names by list number, highest first (then by name).
void SortArchives(QStringList& names);

// The path of the file in the folder whose name equals the given one without regard to case
// (the exact name first); empty when there is none.
QString FindFileNoCase(const QString& folder, const QString& name);

// The list file of an archive for a kind letter: the archive's base name with its third
// character replaced, in upper case; when no such file exists and the fourth character from the
// end is "0", that "0" is removed. Returns the name (not the path); empty for a base name
// shorter than 6 characters. The path is the existing file's when there is one.
struct TListFile {
  QString name;
  QString path;  // empty when the file does not exist
};
TListFile ListFileOf(const QString& folder, const QString& archiveName, QChar kind);

// The mask with its third letter "r" replaced by the gender's letter.
QString GenderMask(const QString& mask, TGender gender);
// A drop-down's items: a blank first item, then the folder's files matching the (gender) mask.
QStringList DropDownItems(const QString& folder, const QString& mask, TGender gender);
// The item to select after a refill: the previous text with its third character replaced by the
// mask's, when present (compared without regard to case); else the blank item (index 0).
int DropDownSelection(const QStringList& items, const QString& previous, const QString& mask,
                      TGender gender);

// A name from a server listing or a folder as an archive to fetch: the part after the last "/",
// only a plain name (no separator or control character, no leading "." or "-", at most 64
// characters) matching "?lx*.zip". Nothing when it is not one.
std::optional<QString> PlainArchiveName(const QString& listed);

// The combined gender file of an archive: the men's file followed by the women's, with a line
// end between when the men's file lacks a final one. Written to a temporary file and renamed.
struct TCombineResult {
  bool built = false;      // both lists were there and the file was written
  QString combinedName;    // "FLB0524"
  QString menName, womenName;
  int64_t menLines = 0, womenLines = 0;
  QString warning;         // why the file was not built although both lists are there
};
TCombineResult BuildCombinedGenderFile(const QString& folder, const QString& archiveName);

// Deletes an installed publication: its "m", "o", "w" and "b" lists, then the archive.
// Raises EPointsList "Unable to delete file" when a file cannot be deleted.
void DeleteInstalledArchive(const QString& folder, const QString& archiveName);
