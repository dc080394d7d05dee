#pragma once
// The whole of a search, download or copy as the command line runs it (waiting on the FTP
// client); the frame runs the same steps from its event loop.

#include <QString>
#include <QStringList>

#include <functional>

#include "scoring/pointslists/FtpClient.h"
#include "scoring/pointslists/PointsArchive.h"

class IPersistenceServer;

// The server settings ([Points Download]); an empty server raises the message naming the
// setting. Nothing is written.
TFtpOptions PointsServerOptions(IPersistenceServer& store);
// Raises that message when the options name no server.
void RequirePointsServer(const TFtpOptions& options);

// The plain archive names of a server listing, highest list number first; refused gets the
// names that are not plain archive names (folders left out).
QStringList ArchivesOfListing(const QStringList& listing, QStringList* refused = nullptr);
// Raises "larger than" when an archive's size (-1: not known) is over the cap.
void CheckArchiveSize(const QString& name, int64_t size, const TArchiveLimits& limits);
// Installs an archive just fetched into the points folder; when the install fails the archive
// is removed (unless keepOnFailure). The last status is InstalledStatus.
TInstallReport InstallFetched(const QString& folder, const QString& name,
                              const TArchiveLimits& limits, const TStatusFn& status,
                              bool keepOnFailure = false);
// Whether a source archive is the points folder's own file of that name (installed again in
// place, never copied onto itself).
bool InPointsFolder(const QString& folder, const QString& sourcePath);
// "Points lists installed successfully.", or why the combined gender file was not built.
QString InstalledStatus(const TInstallReport& report);

// Connects and changes to the points folder, with the status texts as it goes; the connection
// is closed on failure and otherwise stays open for the caller.
void ConnectServer(TFtpClient& client, const TStatusFn& status,
                   const std::function<bool()>& interrupted = {});

// The server's archives: connect (status texts as they happen), list, keep the plain archive
// names, highest list number first; the connection is closed also on failure. refused gets the
// listed names that are not plain archive names.
QStringList SearchServer(TFtpClient& client, const TStatusFn& status,
                         QStringList* refused = nullptr,
                         const std::function<bool()>& interrupted = {});

// Downloads one archive into the points folder (its size checked first) and installs it. A
// failed transfer or install leaves nothing of the archive. The connection stays open.
TInstallReport DownloadAndInstall(TFtpClient& client, const QString& folder, const QString& name,
                                  const TArchiveLimits& limits, const TStatusFn& status,
                                  const TFtpClient::TProgress& progress = {},
                                  const std::function<bool()>& interrupted = {});

// Copies one archive from a folder into the points folder and installs it; a failure leaves
// nothing of the copy.
TInstallReport CopyAndInstall(const QString& folder, const QString& sourcePath,
                              const TArchiveLimits& limits, const TStatusFn& status,
                              const std::function<bool(int64_t, int64_t)>& progress = {});

// The folder's archives for "Browse": a missing or unreadable folder raises EPointsList
// "Directory ... is not available.".
QStringList ArchivesToBrowse(const QString& folder);
