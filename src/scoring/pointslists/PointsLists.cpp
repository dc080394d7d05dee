/*
 * Implements the name rules of the points folder: a case-insensitive wildcard matcher, list
 * numbers and descriptions read from archive base names, the mapping from an archive to its list
 * files by swapping the third letter, and filling drop-downs by gender mask.
 * BuildCombinedGenderFile writes the men's and women's list data end to end into a temporary file
 * in the same folder, then renames it onto the target, so the target is only touched once the data
 * is complete. DeleteInstalledArchive finds the files an install left through the same ListFileOf
 * mapping.
 */
#include "scoring/pointslists/PointsLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

#include "common/Format.h"
#include "scoring/xmlfiles/XMLResultsFile.h"

namespace {

// A '*' tries every split of the rest of the name, shortest first, so 'flx*.zip' matches
// 'flx0524.zip' with the star taking '0524'. A '?' matches any one character, and other characters
// compare lower-cased. The name must be used up when the mask ends.
bool MaskAt(const QString& name, qsizetype ni, const QString& mask, qsizetype mi) {
  while (mi < mask.size()) {
    const QChar m = mask[mi];
    if (m == u'*') {
      // k runs up to name.size() inclusive, so a star can also match nothing at the end.
      for (qsizetype k = ni; k <= name.size(); ++k)
        if (MaskAt(name, k, mask, mi + 1)) return true;
      return false;
    }
    if (ni >= name.size()) return false;
    if (m != u'?' && m.toLower() != name[ni].toLower()) return false;
    ++ni;
    ++mi;
  }
  return ni == name.size();
}

QString OrdinalSuffix(int n) {
  // Numbers ending in 11, 12 or 13 take 'th' whatever their last digit: 12 gives '12th', 112 gives
  // '112th', but 22 gives '22nd'.
  const int tens = n % 100;
  if (tens >= 11 && tens <= 13) return QStringLiteral("th");
  switch (n % 10) {
    case 1: return QStringLiteral("st");
    case 2: return QStringLiteral("nd");
    case 3: return QStringLiteral("rd");
    default: return QStringLiteral("th");
  }
}

QString BaseName(const QString& archiveName) {
  const QString file = QFileInfo(archiveName).fileName();
  // Only the last dot is cut, so 'a.b.zip' gives 'a.b'. A name without a dot is kept whole.
  const qsizetype dot = file.lastIndexOf(u'.');
  return dot < 0 ? file : file.left(dot);
}

QChar GenderLetter(TGender gender) {
  switch (gender) {
    case Women: return u'w';
    case Men: return u'm';
    default: return u'b';
  }
}

// Counts newline bytes, plus one for a last line without a final newline. Both 'a\nb' and 'a\nb\n'
// give 2, and empty data gives 0.
int64_t CountLines(const QByteArray& data) {
  if (data.isEmpty()) return 0;
  int64_t n = 0;
  const char* p = data.constData();
  const char* end = p + data.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
    ++n;
    ++p;
  }
  return data.endsWith('\n') ? n : n + 1;
}

}  // namespace

bool MatchesMask(const QString& name, const QString& mask) { return MaskAt(name, 0, mask, 0); }

int PointsListNumber(const QString& archiveName) {
  return ResultsListNumber(BaseName(archiveName));
}

QString PointsListDescription(const QString& archiveName) {
  const QString base = BaseName(archiveName);
  const int n = ResultsListNumber(base);
  // A list number below 1 gives no description at all.
  if (n < 1) return {};
  QString kind = QStringLiteral(" ");  // neither federation: "7th Points List 2024"
  // Only the first letter decides the kind: 'f' and 'n' name a federation, and any other letter
  // leaves a single space.
  if (base.startsWith(u'f', Qt::CaseInsensitive)) kind = QStringLiteral(" FIS ");
  else if (base.startsWith(u'n', Qt::CaseInsensitive)) kind = QStringLiteral(" USSS ");
  QString text = QString::number(n) + OrdinalSuffix(n) + kind + QStringLiteral("Points List");
  if (base.size() >= 2) {
    // The last two characters are read as a year in the 2000s, e.g. 'flx0524' gives 24 and so
    // 2024. If they do not parse, no year is appended.
    const std::optional<int64_t> year = ParseInt(QStringView(base).right(2));
    if (year && *year >= 0) text += u' ' + QString::number(*year + 2000);
  }
  return text;
}

void SortArchives(QStringList& names) {
  // stable_sort keeps the incoming order of names that tie on both keys, such as 'FLX0524.zip' and
  // 'flx0524.zip'.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int na = PointsListNumber(a), nb = PointsListNumber(b);
    if (na != nb) return na > nb;
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
}

QStringList ArchivesInFolder(const QString& folder) {
  QStringList names;
  const QDir dir(folder);
  // Hidden and system files are listed so the mask sees every file, but names starting with '.'
  // are then dropped.
  for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (MatchesMask(f, kArchiveMask) && !f.startsWith(u'.')) names << f;
  SortArchives(names);
  return names;
}

QString FindFileNoCase(const QString& folder, const QString& name) {
  const QDir dir(folder);
  const QFileInfo exact(dir.filePath(name));
  // The exact spelling wins first. Otherwise the first case-insensitive match the listing yields
  // is returned.
  if (exact.isFile()) return exact.filePath();
  for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
  return {};
}

TListFile ListFileOf(const QString& folder, const QString& archiveName, QChar kind) {
  QString base = BaseName(archiveName);
  // Base names shorter than six characters give an empty name and path.
  if (base.size() < 6) return {};
  base[2] = kind;
  base = base.toUpper();
  TListFile file{base, FindFileNoCase(folder, base)};
  // Example: 'flx0524.zip' with kind 'm' tries 'FLM0524' and then, since index 3 is '0', 'FLM524'.
  // When neither exists, the shorter name comes back with an empty path.
  if (file.path.isEmpty() && base[base.size() - 4] == u'0') {
    base.remove(base.size() - 4, 1);
    file = {base, FindFileNoCase(folder, base)};
  }
  return file;
}

QString GenderMask(const QString& mask, TGender gender) {
  QString m = mask;
  // Only a third letter 'r' (either case) changes. 'flr*' with Women becomes 'flw*', other genders
  // get 'b', and 'nlo*' keeps its 'o'.
  if (m.size() >= 3 && m[2].toLower() == u'r') m[2] = GenderLetter(gender);
  return m;
}

QStringList DropDownItems(const QString& folder, const QString& mask, TGender gender) {
  const QString m = GenderMask(mask, gender);
  QStringList files;
  // Only non-hidden regular files are listed, sorted by name. The blank item at index 0 means no
  // selection.
  for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name))
    if (MatchesMask(f, m)) files << f;
  return QStringList{QString()} + files;
}

int DropDownSelection(const QStringList& items, const QString& previous, const QString& mask,
                      TGender gender) {
  QString wanted = previous.trimmed();
  if (wanted.isEmpty()) return 0;
  const QString m = GenderMask(mask, gender);
  // The previous text is moved to the current gender before lookup: 'FLM0524' with mask 'flr*' and
  // Women becomes 'FLW0524'.
  if (wanted.size() >= 3 && m.size() >= 3) {
    // Keep the case of the file's own letters: an upper-case name gets an upper-case letter.
    const bool upper = wanted[2].isUpper();
    wanted[2] = upper ? m[2].toUpper() : m[2].toLower();
  }
  // Starts at 1 to skip the blank item, which is also the fallback.
  for (int i = 1; i < items.size(); ++i)
    if (items[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return 0;
}

std::optional<QString> PlainArchiveName(const QString& listed) {
  QString name = listed;
  // Both '/' and '\' count as separators, so 'pub/flx0524.zip' gives 'flx0524.zip'. A name ending
  // in a separator becomes empty and is refused.
  const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  if (slash >= 0) name = name.mid(slash + 1);
  if (name.isEmpty() || name.size() > 64) return std::nullopt;
  if (name.startsWith(u'.') || name.startsWith(u'-')) return std::nullopt;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\' || c == u':')
      return std::nullopt;
  if (!MatchesMask(name, kArchiveMask)) return std::nullopt;
  return name;
}

TCombineResult BuildCombinedGenderFile(const QString& folder, const QString& archiveName) {
  TCombineResult r;
  const TListFile men = ListFileOf(folder, archiveName, u'm');
  const TListFile women = ListFileOf(folder, archiveName, u'w');
  r.menName = men.name;
  r.womenName = women.name;
  // Without both lists only the names are reported: built stays false and warning stays empty.
  if (men.path.isEmpty() || women.path.isEmpty()) return r;
  r.combinedName = men.name;
  // The men's name is already upper case, so 'FLM0524' becomes 'FLB0524'.
  r.combinedName[2] = u'B';
  // The combined file takes the name of an existing one of any case, so that one file stays.
  QString target = FindFileNoCase(folder, r.combinedName);
  if (target.isEmpty()) target = QDir(folder).filePath(r.combinedName);

  auto fail = [&](const QString& why) {
    // fail returns a copy of r with the warning set, keeping the names and any line counts already
    // filled in.
    r.warning = FormatMsg(TMsg::PtsCombinedNotBuilt, {r.combinedName, why});
    return r;
  };
  QFile m(men.path), w(women.path);
  if (!m.open(QIODevice::ReadOnly)) return fail(m.errorString());
  if (!w.open(QIODevice::ReadOnly)) return fail(w.errorString());
  const QByteArray menData = m.readAll();
  const QByteArray womenData = w.readAll();
  r.menLines = CountLines(menData);
  r.womenLines = CountLines(womenData);

  // The temporary file is created in the points folder itself, so the rename below stays within
  // one file system.
  QTemporaryFile tmp(QDir(folder).filePath(QStringLiteral(".gatelog-XXXXXX")));
  if (!tmp.open()) return fail(tmp.errorString());
  bool ok = tmp.write(menData) == menData.size();
  // A men's file without a final line end gets one before the women's data. It is CRLF when the
  // men's data contains any CRLF, so the last men's line and the first women's line stay apart.
  if (ok && !menData.isEmpty() && !menData.endsWith('\n'))
    ok = tmp.write(menData.contains("\r\n") ? "\r\n" : "\n") > 0;
  ok = ok && tmp.write(womenData) == womenData.size() && tmp.flush();
  if (!ok) return fail(tmp.errorString());
  // Set explicitly, because QTemporaryFile creates its file readable by the owner only.
  tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::ReadOther);
  // If the rename fails, the old target is left as it was and tmp's destructor removes the
  // temporary file.
  if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                  QFile::encodeName(target).constData()) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  // Cleared only after the rename, because the file now lives under target.
  tmp.setAutoRemove(false);
  r.built = true;
  return r;
}

void DeleteInstalledArchive(const QString& folder, const QString& archiveName) {
  // An absent list file is skipped. The first one that cannot be removed stops the deletion,
  // leaving the remaining files and the archive.
  for (const QChar kind : {u'm', u'o', u'w', u'b'}) {
    const TListFile f = ListFileOf(folder, archiveName, kind);
    if (!f.path.isEmpty() && !QFile::remove(f.path))
      throw EPointsList(TMsg::PtsDeleteFailed, {f.name});
  }
  // The archive goes last and is found without regard to case. If it is absent, nothing is raised.
  const QString archive = FindFileNoCase(folder, archiveName);
  if (!archive.isEmpty() && !QFile::remove(archive))
    throw EPointsList(TMsg::PtsDeleteFailed, {archiveName});
}
