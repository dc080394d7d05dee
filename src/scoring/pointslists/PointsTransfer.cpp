/*
 * Runs the search, download and copy as a state machine for an event loop. A Start call sets the
 * names and the first phase, and each Step() advances at most one phase, by pumping the FTP
 * client, copying one block or installing one archive. Downloads pass Connecting, Sizing,
 * Retrieving and Installing for each name over one connection. Copies pass Copying and Installing,
 * or go straight to Installing when the source is already in the points folder. An exception from
 * any step drops the client and copy and returns to Idle.
 */
#include "scoring/pointslists/PointsTransfer.h"

#include <QDir>

#include "common/Format.h"
#include "scoring/pointslists/PointsDownload.h"

TPointsTransfer::TPointsTransfer(QString pointsFolder, IPointsTransferObserver& observer,
                                 TArchiveLimits limits)
    : fFolder(std::move(pointsFolder)), fObserver(observer), fLimits(limits) {}

TPointsTransfer::~TPointsTransfer() { Drop(); }

void TPointsTransfer::Begin(const QStringList& names) {
  // The check comes before any state is reset, so a running transfer is left untouched.
  if (Busy()) throw EGatelogError(QStringLiteral("points transfer already running"));
  fNames = names;
  fNext = 0;
  fCancelPending = false;
  fCurrent.clear();
}

void TPointsTransfer::StartSearch(const TFtpOptions& options) {
  // The results are cleared only after Connect returns, so a start that throws (no server, already
  // running) keeps the previous search's lists.
  Connect(options, {}, true);
  fAvailable.clear();
  fRefused.clear();
}

void TPointsTransfer::StartDownload(const TFtpOptions& options, const QStringList& names) {
  Connect(options, names, false);
}

void TPointsTransfer::Connect(const TFtpOptions& options, const QStringList& names, bool search) {
  // Missing server settings raise before Begin, so the state of any transfer is untouched.
  RequirePointsServer(options);
  Begin(names);
  fSearch = search;
  fClient = std::make_unique<TFtpClient>(options);
  Status(MsgText(TMsg::PtsStatusConnecting));
  // A total of -1 tells the observer the size is not known yet.
  fObserver.TransferProgress(0, -1);
  fClient->BeginConnect();
  fPhase = TPhase::Connecting;
}

void TPointsTransfer::StartCopy(const QString& browseFolder, const QStringList& names) {
  Begin(names);
  fSearch = false;
  fBrowseFolder = browseFolder;
  fPhase = TPhase::Copying;
  try {
    NextCopy();
  } catch (...) {
    // If the first source cannot be opened or is over the cap, Drop returns to Idle before the
    // exception propagates.
    Drop();
    throw;
  }
}

bool TPointsTransfer::WaitingOnNetwork() const {
  switch (fPhase) {
    case TPhase::Connecting:
    case TPhase::Listing:
    case TPhase::Sizing:
    case TPhase::Retrieving:
      return true;
    default:
      return false;
  }
}

void TPointsTransfer::Drop() {
  if (fClient) {
    fClient->Cancel();  // removes a partial archive
    fClient->Close();
    fClient.reset();
  }
  fCopy.reset();  // removes a partial copy
  fPhase = TPhase::Idle;
}

void TPointsTransfer::Cancel() {
  if (!Busy()) return;
  // An observer callback can call Cancel while StepOnce still holds the client or copy, so the
  // drop is only flagged. Step performs it once StepOnce returns.
  if (fInStep) {
    fCancelPending = true;
    return;
  }
  Drop();
  Status(MsgText(TMsg::PtsCancelled));
}

bool TPointsTransfer::Step() {
  if (!Busy()) return false;
  fInStep = true;
  try {
    StepOnce();
  } catch (...) {
    fInStep = false;
    // Any failure ends the whole transfer, whether a size over the cap or a transfer or install
    // error, and the remaining names are not tried.
    Drop();
    throw;
  }
  fInStep = false;
  // Runs after fInStep is cleared, so Cancel takes the Drop path and reports the cancellation. If
  // the step already ended the transfer, Cancel does nothing.
  if (fCancelPending) {
    fCancelPending = false;
    Cancel();
  }
  return Busy();
}

void TPointsTransfer::StepOnce() {
  switch (fPhase) {
    case TPhase::Idle:
      return;
    case TPhase::Connecting:
      // A false Pump leaves the phase as it is, so the next Step pumps again.
      if (!fClient->Pump()) return;
      Status(MsgText(TMsg::PtsStatusConnected));
      Status(MsgText(TMsg::PtsStatusFoundDirectory));
      if (fSearch) {
        fClient->BeginList();
        fPhase = TPhase::Listing;
      } else {
        NextDownload();
      }
      return;
    case TPhase::Listing:
      if (!fClient->Pump()) return;
      fAvailable = ArchivesOfListing(fClient->Listing(), &fRefused);
      fClient->Close();
      fClient.reset();
      fPhase = TPhase::Idle;
      Status(MsgText(TMsg::PtsStatusUpdated));
      return;
    case TPhase::Sizing:
      if (!fClient->Pump()) return;
      // An archive over the cap throws here, and Step drops the transfer before any byte is
      // retrieved.
      CheckArchiveSize(fCurrent, fClient->Size(), fLimits);
      fSize = fClient->Size();
      fObserver.TransferProgress(0, fSize);
      fClient->BeginRetrieve(fCurrent, fFolder, [this](int64_t done, int64_t total) {
        // When the server gives no total, the size fetched above is used.
        fObserver.TransferProgress(done, total > 0 ? total : fSize);
      });
      fPhase = TPhase::Retrieving;
      return;
    case TPhase::Retrieving:
      if (!fClient->Pump()) return;
      // A downloaded archive is removed if its install fails.
      fKeepOnFailure = false;
      fPhase = TPhase::Installing;
      return;
    case TPhase::Copying:
      // False means blocks remain; the observer then gets the bytes copied so far.
      if (!fCopy->Step()) {
        fObserver.TransferProgress(fCopy->Done(), fCopy->Size());
        return;
      }
      fCopy.reset();
      fKeepOnFailure = false;
      fPhase = TPhase::Installing;
      return;
    case TPhase::Installing: {
      const TInstallReport report =
          InstallFetched(fFolder, fCurrent, fLimits, [this](const QString& s) { Status(s); },
                         fKeepOnFailure);
      fObserver.TransferInstalled(report);
      // The client tells the two modes apart: a download keeps its connection between archives,
      // and a copy never has one.
      if (fClient) NextDownload();
      else NextCopy();
      return;
    }
  }
}

void TPointsTransfer::NextDownload() {
  // After the last name the connection is closed and the phase returns to Idle, so Step reports
  // that the transfer has finished.
  if (fNext >= fNames.size()) {
    fClient->Close();
    fClient.reset();
    fPhase = TPhase::Idle;
    return;
  }
  fCurrent = fNames[fNext++];
  Status(FormatMsg(TMsg::PtsStatusDownloading, {fCurrent}));
  fObserver.TransferProgress(0, -1);
  fClient->BeginSize(fCurrent);
  fPhase = TPhase::Sizing;
}

void TPointsTransfer::NextCopy() {
  if (fNext >= fNames.size()) {
    fPhase = TPhase::Idle;
    return;
  }
  fCurrent = fNames[fNext++];
  const QString source = QDir(fBrowseFolder).filePath(fCurrent);
  Status(FormatMsg(TMsg::PtsStatusCopying, {fCurrent}));
  // An archive picked from the points folder itself is installed again without copying, and kept
  // if the install fails, as CopyAndInstall does.
  if (InPointsFolder(fFolder, source)) {
    // Already in the points folder: installed again in place, and kept whatever happens.
    fKeepOnFailure = true;
    fPhase = TPhase::Installing;
    return;
  }
  // Construction opens the source and checks its size, so a bad source throws here.
  fCopy = std::make_unique<TArchiveCopy>(fFolder, source, fLimits);
  fObserver.TransferProgress(0, fCopy->Size());
  fPhase = TPhase::Copying;
}
