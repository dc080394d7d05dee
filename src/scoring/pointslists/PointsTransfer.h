#pragma once
// The points list manager's long work as a state machine that a window runs from its event
// loop: a search of the federation's server, or the download or copy of chosen archives, each
// installed as it arrives. Step() does one short piece and never waits: the FTP client is only
// advanced, a copy goes one block a step and an install is one step. The observer hears the
// status texts, the progress and every archive installed as they come. Cancel ends the work at
// once: nothing of the archive under way stays and the connection is closed. A download or
// copy stops at the first archive that fails; the ones before it stay installed.
// UI thread only (the caller's); no thread of its own.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "scoring/pointslists/FtpClient.h"
#include "scoring/pointslists/PointsArchive.h"

class IPointsTransferObserver {
 public:
  virtual ~IPointsTransferObserver() = default;
  virtual void TransferStatus(const QString& text) = 0;
  // Bytes done of total; total is -1 while not known (connecting, listing).
  virtual void TransferProgress(int64_t done, int64_t total) = 0;
  // An archive installed; a combined gender file not built is in report.combined.warning.
  virtual void TransferInstalled(const TInstallReport& report) = 0;
};

class TPointsTransfer {
 public:
  TPointsTransfer(QString pointsFolder, IPointsTransferObserver& observer,
                  TArchiveLimits limits = {});
  ~TPointsTransfer();  // drops the work under way silently
  TPointsTransfer(const TPointsTransfer&) = delete;
  TPointsTransfer& operator=(const TPointsTransfer&) = delete;

  // Each raises at once when work is under way, or (search, download) when no server is set.
  void StartSearch(const TFtpOptions& options);
  void StartDownload(const TFtpOptions& options, const QStringList& names);
  void StartCopy(const QString& browseFolder, const QStringList& names);

  // Does the next piece; false once the work is over. A failure drops the work (nothing of the
  // archive under way stays, the connection is closed) and raises.
  bool Step();
  // The next step waits on the network: a caller steps again after a short pause rather than
  // at once.
  bool WaitingOnNetwork() const;
  // Ends the work (status "Cancelled."). Called from inside a step (an observer), it takes
  // effect when that step returns.
  void Cancel();
  bool Busy() const { return fPhase != TPhase::Idle; }

  // The last search's archives on the server, highest list number first, and the listed names
  // that are not plain archive names.
  const QStringList& Available() const { return fAvailable; }
  const QStringList& Refused() const { return fRefused; }

 private:
  enum class TPhase { Idle, Connecting, Listing, Sizing, Retrieving, Installing, Copying };

  void Begin(const QStringList& names);
  void Connect(const TFtpOptions& options, const QStringList& names, bool search);
  void Drop();
  void StepOnce();
  void NextDownload();
  void NextCopy();
  void Status(const QString& text) { fObserver.TransferStatus(text); }

  QString fFolder;
  IPointsTransferObserver& fObserver;
  TArchiveLimits fLimits;
  TPhase fPhase = TPhase::Idle;
  bool fSearch = false;
  bool fInStep = false;
  bool fCancelPending = false;
  std::unique_ptr<TFtpClient> fClient;
  std::unique_ptr<TArchiveCopy> fCopy;
  QString fBrowseFolder;
  QStringList fNames;
  qsizetype fNext = 0;
  QString fCurrent;
  int64_t fSize = -1;
  bool fKeepOnFailure = false;
  QStringList fAvailable, fRefused;
};
