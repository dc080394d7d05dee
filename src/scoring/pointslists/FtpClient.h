#pragma once
// Our FTP client over libcurl (multi interface): connect and change to the points folder, list
// names (NLST), the size of a file and a binary retrieve into a temporary file with progress,
// a byte cap and cancel. Passive mode; data connections go only to the control connection's
// host (the address of a PASV answer is skipped). The read time-out is the limit both for
// connecting and for a transfer that sends no data. Each operation is begun and then advanced
// by Pump(), which never blocks, so a window drives it from its event loop; Wait() drives it
// to the end for the command line.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "scoring/pointslists/PointsLists.h"

struct TFtpOptions {
  QString server;
  QString directory = QStringLiteral("/CompServices/Points/Alpine");
  quint16 port = 7994;  // the control connection's port
  QString user = QStringLiteral("anonymous");
  QString password;
  QString supportAddress;
  int timeoutMs = 5000;
  int64_t maxArchiveBytes = int64_t{64} << 20;
};

class TFtpClient {
 public:
  explicit TFtpClient(TFtpOptions options);
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  // progress(done, total): total is -1 when unknown.
  using TProgress = std::function<void(int64_t, int64_t)>;

  void BeginConnect();                 // log in and change to the folder
  void BeginList();                    // the folder's names (NLST)
  void BeginSize(const QString& name); // SIZE; -1 when the server does not tell
  // Retrieves a file into a temporary file in the folder, renamed to the name at the end.
  void BeginRetrieve(const QString& name, const QString& folder, TProgress progress = {});

  // Advances the operation without blocking; true once it is over. Raises EFTP or EPointsList
  // when it failed (a partial file is removed).
  bool Pump();
  // Drives the operation to its end, waiting at most 100 ms at a time for the sockets;
  // interrupted() is asked between waits and cancels when it says so.
  void Wait(const std::function<bool()>& interrupted = {});
  void Cancel();
  bool Busy() const;
  // Closes the connection (QUIT).
  void Close();

  const QStringList& Listing() const { return fListing; }
  int64_t Size() const { return fSize; }
  QString RetrievedPath() const { return fRetrieved; }

  struct TState;

 private:
  std::unique_ptr<TState> d;
  QStringList fListing;
  int64_t fSize = -1;
  QString fRetrieved;
};
