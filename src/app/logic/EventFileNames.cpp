/*
 * Derives event-file and results-file names from paths and race codes, and compares two paths as
 * the same file through canonical or cleaned absolute paths. Keeps the recent-file list in the
 * installed settings store. That list is capped at kMaxRecentFiles on every push, read and write.
 */
#include "app/logic/EventFileNames.h"

#include <QDir>
#include <QFileInfo>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "common/Messages.h"

QString WildcardEventName(const QString& folder) {
  QString f = folder;
  // An empty folder gives the bare "*.db3"; otherwise a single "/" is ensured before the wildcard.
  if (!f.isEmpty() && !f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return f + QStringLiteral("*.db3");
}

QString FolderOfFile(const QString& fileName) {
  if (fileName.isEmpty()) return QString();
  QString f = QFileInfo(fileName).absolutePath();
  if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return f;
}

QString ProposedNewFileName(const QString& currentFileName, const QString& dataFolder) {
  const QString folder = currentFileName.isEmpty() ? dataFolder : FolderOfFile(currentFileName);
  return WildcardEventName(folder);
}

bool IsBareExtension(const QString& path, const QString& extension) {
  const QString name = QFileInfo(path).fileName().trimmed();
  return name.compare(extension, Qt::CaseInsensitive) == 0;
}

bool IsBlankEventFileName(const QString& path) {
  return IsBareExtension(path, QStringLiteral(".db3"));
}

QString ProposedResultsName(const TSkiRaceInfoRecord& race) {
  // For example, country "USA " and FIS code "5100" give "USAF5100"; a USSA race gives its trimmed
  // USSA code alone.
  QString name = race.IsUSSARace() ? race.GetUSSACode().trimmed()
                                   : race.GetCountry().trimmed() + u'F' + race.GetFISCode().trimmed();
  for (QChar& c : name) {
    if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c)) c = u'_';
  }
  return name;
}

QString ResultsFileRefusal(const QString& chosen, const QString& eventFile) {
  if (SameEventFile(chosen, eventFile)) return MsgText(TMsg::XmlResultsSameFile);
  if (IsBareExtension(chosen, QStringLiteral(".xml"))) return FormatMsg(TMsg::MwNonBlankFileName, {QStringLiteral(".xml")});
  return QString();
}

bool SameEventFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo fa(a), fb(b);
  QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist, so the cleaned absolute path is
  // compared instead.
  if (ca.isEmpty()) ca = QDir::cleanPath(fa.absoluteFilePath());
  if (cb.isEmpty()) cb = QDir::cleanPath(fb.absoluteFilePath());
  return ca == cb;
}

QStringList PushRecentFile(const QStringList& list, const QString& path) {
  // path counts toward the cap. For example, pushing C onto [A, B, C, D] gives [C, A, B, D], and
  // empty entries are dropped.
  QStringList out{path};
  for (const QString& f : list) {
    if (out.size() >= kMaxRecentFiles) break;
    if (!f.isEmpty() && !SameEventFile(f, path) && f != path) out << f;
  }
  return out;
}

QStringList RemoveRecentFile(const QStringList& list, const QString& path) {
  QStringList out;
  for (const QString& f : list) {
    if (f != path && !SameEventFile(f, path)) out << f;
  }
  return out;
}

QStringList ReadRecentFiles() {
  return ReadSettingList(PersistenceServer(), Settings::RecentFiles).mid(0, kMaxRecentFiles);
}

void WriteRecentFiles(const QStringList& list) {
  WriteSettingList(PersistenceServer(), Settings::RecentFiles, list.mid(0, kMaxRecentFiles));
  // UpdateFile is called right after the write, so the list reaches the settings file at once.
  PersistenceServer().UpdateFile();
}
