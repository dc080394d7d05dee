#include "scoring/pointslists/PointsDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/Format.h"

namespace {

void Say(const TStatusFn& status, const QString& text) {
  if (status) status(text);
}

// Removes the archive when the install after its transfer fails.
TInstallReport InstallOrRemove(const QString& folder, const QString& name,
                               const TArchiveLimits& limits, const TStatusFn& status) {
  try {
    TInstallReport r = InstallArchive(folder, name, limits, status);
    Say(status, MsgText(TMsg::PtsStatusInstalled));
    return r;
  } catch (...) {
    QFile::remove(QDir(folder).filePath(name));
    throw;
  }
}

}  // namespace

void ConnectServer(TFtpClient& client, const TStatusFn& status,
                   const std::function<bool()>& interrupted) {
  try {
    Say(status, MsgText(TMsg::PtsStatusConnecting));
    client.BeginConnect();
    client.Wait(interrupted);
    Say(status, MsgText(TMsg::PtsStatusConnected));
    Say(status, MsgText(TMsg::PtsStatusFoundDirectory));
  } catch (...) {
    client.Close();
    throw;
  }
}

QStringList SearchServer(TFtpClient& client, const TStatusFn& status, QStringList* refused,
                         const std::function<bool()>& interrupted) {
  ConnectServer(client, status, interrupted);
  try {
    client.BeginList();
    client.Wait(interrupted);
  } catch (...) {
    client.Close();
    throw;
  }
  client.Close();
  QStringList names;
  for (const QString& listed : client.Listing()) {
    const std::optional<QString> name = PlainArchiveName(listed);
    if (name && !names.contains(*name, Qt::CaseInsensitive)) names << *name;
    else if (!name && refused && !MatchesMask(listed, QStringLiteral("*/")) && listed != "." &&
             listed != "..")
      *refused << listed;
  }
  SortArchives(names);
  Say(status, MsgText(TMsg::PtsStatusUpdated));
  return names;
}

TInstallReport DownloadAndInstall(TFtpClient& client, const QString& folder, const QString& name,
                                  const TArchiveLimits& limits, const TStatusFn& status,
                                  const TFtpClient::TProgress& progress,
                                  const std::function<bool()>& interrupted) {
  Say(status, FormatMsg(TMsg::PtsStatusDownloading, {name}));
  client.BeginSize(name);
  client.Wait(interrupted);
  if (client.Size() > limits.archiveBytes)
    throw EPointsList(TMsg::PtsArchiveTooLarge, {name, QString::number(limits.archiveBytes)});
  const int64_t size = client.Size();
  client.BeginRetrieve(name, folder, [&](int64_t done, int64_t total) {
    if (progress) progress(done, total > 0 ? total : size);
  });
  client.Wait(interrupted);
  return InstallOrRemove(folder, name, limits, status);
}

TInstallReport CopyAndInstall(const QString& folder, const QString& sourcePath,
                              const TArchiveLimits& limits, const TStatusFn& status,
                              const std::function<bool(int64_t, int64_t)>& progress) {
  const QString name = QFileInfo(sourcePath).fileName();
  Say(status, FormatMsg(TMsg::PtsStatusCopying, {name}));
  if (QFileInfo(sourcePath).absoluteFilePath() ==
      QFileInfo(QDir(folder).filePath(name)).absoluteFilePath()) {
    // Already in the points folder: installed again, and kept whatever happens.
    TInstallReport r = InstallArchive(folder, name, limits, status);
    Say(status, MsgText(TMsg::PtsStatusInstalled));
    return r;
  }
  CopyArchiveInto(folder, sourcePath, limits, progress);
  return InstallOrRemove(folder, name, limits, status);
}

QStringList ArchivesToBrowse(const QString& folder) {
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable())
    throw EPointsList(TMsg::PtsDirectoryNotAvailable, {folder});
  return ArchivesInFolder(folder);
}
