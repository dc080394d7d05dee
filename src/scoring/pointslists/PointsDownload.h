#pragma once
// The whole of a search, download or copy as the command line runs it (waiting on the FTP
// client); the frame runs the same steps from its event loop.

#include <QString>
#include <QStringList>

#include <functional>

#include "scoring/pointslists/FtpClient.h"
#include "scoring/pointslists/PointsArchive.h"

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
