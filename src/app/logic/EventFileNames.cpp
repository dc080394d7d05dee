#include "app/logic/EventFileNames.h"

#include <QDir>
#include <QFileInfo>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"

QString WildcardEventName(const QString& folder) {
  QString f = folder;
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

bool IsBlankEventFileName(const QString& path) {
  const QString name = QFileInfo(path).fileName().trimmed();
  return name.compare(QLatin1String(".db3"), Qt::CaseInsensitive) == 0;
}

bool SameEventFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo fa(a), fb(b);
  QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  if (ca.isEmpty()) ca = QDir::cleanPath(fa.absoluteFilePath());
  if (cb.isEmpty()) cb = QDir::cleanPath(fb.absoluteFilePath());
  return ca == cb;
}

QStringList PushRecentFile(const QStringList& list, const QString& path) {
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
  PersistenceServer().UpdateFile();
}
