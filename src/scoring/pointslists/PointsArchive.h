#pragma once
// Installing an archive of points lists: its list files unpacked into the points folder (each
// through a temporary file, all renamed only when every entry is read), then the combined gender
// file. An archive from outside names its own entries, so only this archive's flat, regular
// list files are taken, and the sizes are capped.

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "scoring/pointslists/PointsLists.h"

class QTemporaryFile;

struct TArchiveLimits {
  int64_t archiveBytes = int64_t{64} << 20;  // the archive itself (download, copy)
  int64_t entryBytes = int64_t{64} << 20;    // one entry, counted while inflating
  int64_t totalBytes = int64_t{256} << 20;   // every entry of the archive together
  int entries = 64;
};

struct TInstallReport {
  QString archive;
  QStringList installed;                          // the list files written, as named
  std::vector<std::pair<QString, QString>> skipped;  // entry, reason
  TCombineResult combined;
};

// Whether an entry name is a list file of the archive: its base name with the third letter
// replaced (or that name without the "0" four from the end), ".csv" optional, any case.
bool IsListFileOfArchive(const QString& archiveName, const QString& entryName);

using TStatusFn = std::function<void(const QString&)>;

// Unpacks the archive (a file in the points folder) and builds the combined gender file.
// Raises EPointsList when the archive cannot be read or breaks a limit; then nothing of it is
// written and the lists already there are unchanged.
TInstallReport InstallArchive(const QString& folder, const QString& archiveName,
                              const TArchiveLimits& limits = {}, const TStatusFn& status = {});

// Copies an archive into the points folder in blocks of 1 MiB through a temporary file,
// replacing one of that name. progress(done, total) may return false to cancel (raising
// EPointsList "Cancelled."). Returns the copy's path.
QString CopyArchiveInto(const QString& folder, const QString& sourcePath,
                        const TArchiveLimits& limits = {},
                        const std::function<bool(int64_t, int64_t)>& progress = {});

// The same copy a block at a time, so that a window copies from its event loop. The source is
// opened (and its size checked against the cap) on construction; each Step() copies one block
// and the last one renames the copy to its name. Dropped before that, it leaves nothing.
class TArchiveCopy {
 public:
  TArchiveCopy(const QString& folder, const QString& sourcePath, const TArchiveLimits& limits = {});
  ~TArchiveCopy();
  TArchiveCopy(const TArchiveCopy&) = delete;
  TArchiveCopy& operator=(const TArchiveCopy&) = delete;

  // Copies the next block; true once the copy is in place under its name.
  bool Step();
  int64_t Done() const { return fDone; }
  int64_t Size() const { return fSize; }
  const QString& Name() const { return fName; }
  QString Target() const { return fTarget; }  // empty until the copy is in place

 private:
  QString fFolder, fName, fTarget;
  TArchiveLimits fLimits;
  QFile fIn;
  std::unique_ptr<QTemporaryFile> fTmp;
  std::vector<char> fBlock;
  int64_t fDone = 0;
  int64_t fSize = 0;
};
