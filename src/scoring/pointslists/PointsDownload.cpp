/*
 * Runs a points-list search, download or copy to the end, waiting on the FTP client at each step
 * and reporting status texts through an optional callback. A fetched or copied archive goes to
 * InstallFetched, which installs it and removes the archive file if the install fails.
 * ConnectServer and SearchServer close the client on any exception before rethrowing.
 * DownloadAndInstall leaves the connection open, so several archives can be fetched over one
 * session.
 */
#include "scoring/pointslists/PointsDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/settings/SettingsKeys.h"
#include "common/Format.h"

namespace {

// Status callbacks are optional. An empty std::function is skipped, because calling one would
// throw std::bad_function_call.
void Say(const TStatusFn& status, const QString& text) {
  if (status) status(text);
}

}  // namespace

void RequirePointsServer(const TFtpOptions& options) {
  // A server of only whitespace counts as none, which matches the trimmed value
  // PointsServerOptions stores. The error carries the setting's key and section so the message can
  // point at it.
  if (options.server.trimmed().isEmpty())
    throw EGatelogError(TMsg::PtsNoServer, {Settings::PointsDownload::Server.key,
                                            Settings::PointsDownload::Section});
}

TFtpOptions PointsServerOptions(IPersistenceServer& store) {
  using namespace Settings;
  TFtpOptions o;
  o.server = ReadSetting(store, PointsDownload::Server).trimmed();
  o.directory = ReadSetting(store, PointsDownload::Directory);
  o.port = static_cast<quint16>(ReadSetting(store, PointsDownload::Port));
  o.user = ReadSetting(store, PointsDownload::User);
  o.password = ReadSetting(store, PointsDownload::Password);
  o.supportAddress = ReadSetting(store, PointsDownload::SupportAddress);
  // The check runs after every field is read, against the trimmed server; nothing is written back
  // to the store.
  RequirePointsServer(o);
  return o;
}

QStringList ArchivesOfListing(const QStringList& listing, QStringList* refused) {
  QStringList names;
  for (const QString& listed : listing) {
    // Each listed entry is cut to its last path component and validated. Names differing only in
    // case keep the first spelling, so 'FLX0524.zip' after 'flx0524.zip' is dropped.
    const std::optional<QString> name = PlainArchiveName(listed);
    // Rejected names go to refused only when the caller passed a list. Entries ending in '/'
    // (folders) and the '.' and '..' entries are never reported.
    if (name && !names.contains(*name, Qt::CaseInsensitive)) names << *name;
    else if (!name && refused && !MatchesMask(listed, QStringLiteral("*/")) && listed != "." &&
             listed != "..")
      *refused << listed;
  }
  // The server's listing order does not matter, because the names are sorted by list number,
  // highest first.
  SortArchives(names);
  return names;
}

void CheckArchiveSize(const QString& name, int64_t size, const TArchiveLimits& limits) {
  // An unknown size (-1) is below any non-negative cap and so passes. The message quotes the cap
  // in bytes.
  if (size > limits.archiveBytes)
    throw EPointsList(TMsg::PtsArchiveTooLarge, {name, QString::number(limits.archiveBytes)});
}

TInstallReport InstallFetched(const QString& folder, const QString& name,
                              const TArchiveLimits& limits, const TStatusFn& status,
                              bool keepOnFailure) {
  try {
    TInstallReport r = InstallArchive(folder, name, limits, status);
    Say(status, InstalledStatus(r));
    return r;
  } catch (...) {
    // Any exception removes the fetched archive, including a limit raised by InstallArchive, and
    // is then rethrown unchanged. With keepOnFailure the file stays, which CopyAndInstall uses
    // when the archive already sat in the points folder.
    if (!keepOnFailure) QFile::remove(QDir(folder).filePath(name));
    throw;
  }
}

bool InPointsFolder(const QString& folder, const QString& sourcePath) {
  // Compares absolute paths: the source is "in" the folder only when its path equals the folder
  // joined with its own file name, e.g. '/pts/flx0524.zip' for folder '/pts'. The comparison is
  // exact and does not resolve symbolic links.
  return QFileInfo(sourcePath).absoluteFilePath() ==
         QFileInfo(QDir(folder).filePath(QFileInfo(sourcePath).fileName())).absoluteFilePath();
}

QString InstalledStatus(const TInstallReport& report) {
  // A non-empty combine warning replaces the success text, so the last status says why the
  // combined file is missing.
  return report.combined.warning.isEmpty() ? MsgText(TMsg::PtsStatusInstalled)
                                           : report.combined.warning;
}

void ConnectServer(TFtpClient& client, const TStatusFn& status,
                   const std::function<bool()>& interrupted) {
  try {
    Say(status, MsgText(TMsg::PtsStatusConnecting));
    client.BeginConnect();
    // Blocks until the begun connect ends. Any exception it raises reaches the catch, which closes
    // the client first.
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
  // The client is closed before the listing is parsed, and Listing() is read after Close.
  client.Close();
  const QStringList names = ArchivesOfListing(client.Listing(), refused);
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
  // The size is checked before anything is transferred, so an oversized archive is never written.
  CheckArchiveSize(name, client.Size(), limits);
  const int64_t size = client.Size();
  // Capturing by reference is fine because Wait below blocks until the retrieve ends. When the
  // server reports no total (0 or less), the size fetched above is passed instead.
  client.BeginRetrieve(name, folder, [&](int64_t done, int64_t total) {
    if (progress) progress(done, total > 0 ? total : size);
  });
  client.Wait(interrupted);
  return InstallFetched(folder, name, limits, status);
}

TInstallReport CopyAndInstall(const QString& folder, const QString& sourcePath,
                              const TArchiveLimits& limits, const TStatusFn& status,
                              const std::function<bool(int64_t, int64_t)>& progress) {
  const QString name = QFileInfo(sourcePath).fileName();
  Say(status, FormatMsg(TMsg::PtsStatusCopying, {name}));
  // Already in the points folder: installed again, and kept whatever happens.
  if (InPointsFolder(folder, sourcePath)) return InstallFetched(folder, name, limits, status, true);
  // Replaces any archive of that name in the points folder. If the copy fails, it throws before
  // InstallFetched runs.
  CopyArchiveInto(folder, sourcePath, limits, progress);
  return InstallFetched(folder, name, limits, status);
}

QStringList ArchivesToBrowse(const QString& folder) {
  const QFileInfo info(folder);
  // The folder must be a directory that is both readable and searchable. An empty path is refused
  // explicitly.
  if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable())
    throw EPointsList(TMsg::PtsDirectoryNotAvailable, {folder});
  return ArchivesInFolder(folder);
}
