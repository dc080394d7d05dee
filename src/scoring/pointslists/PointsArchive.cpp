/*
 * Installs points lists from a zip archive and copies an archive into the points folder, in both
 * cases writing into temporary files in the destination folder and renaming them into place only
 * once complete. InstallArchive opens the archive with libzip, skips entries that are nested, not
 * regular files or not list files of this archive, unpacks the rest under per-entry and total byte
 * limits, and only after all are unpacked renames them over existing lists, then builds the
 * combined gender file. TArchiveCopy copies one size-limited block per Step call so a caller can
 * show progress or cancel between blocks; CopyArchiveInto drives it to the end.
 */
#include "scoring/pointslists/PointsArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/Format.h"

namespace {

struct TZipCloser {
  // zip_discard closes without writing anything back, which suits an archive opened read-only.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct TZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

QString StripCsv(const QString& name) {
  // "ABC.csv" and "ABC.CSV" both give "ABC"; any other name is returned unchanged.
  return name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? name.left(name.size() - 4)
                                                                    : name;
}

// Renames over the target without following a link there: rename() replaces the name itself.
bool RenameOver(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

// The entry must equal the archive's base name with its third character replaced by the entry's
// own letter, ignoring case. Example: archive "XYZ1234.zip" gives base "XYZ1234"; entry
// "XYA1234.csv" gives name "XYA1234", kind 'A', expected "XYA1234", a match.
bool IsListFileOfArchive(const QString& archiveName, const QString& entryName) {
  const QString archive = QFileInfo(archiveName).fileName();
  const qsizetype dot = archive.lastIndexOf(u'.');
  const QString base = dot < 0 ? archive : archive.left(dot);
  const QString name = StripCsv(entryName);
  // These lengths keep name[2] and expected[size - 4] in range: a base of 6 or more puts size - 4
  // at index 2 or later.
  if (base.size() < 6 || name.size() < 3 || name.startsWith(u'.')) return false;
  const QChar kind = name[2];
  // Only an ASCII letter may stand in the third position.
  if (!kind.isLetter() || kind.unicode() > 0x7f) return false;
  QString expected = base;
  expected[2] = kind;
  if (name.compare(expected, Qt::CaseInsensitive) == 0) return true;
  // Second form: if the fourth character from the end is '0' it is dropped. Base "XYZ0123" gives
  // expected "XYA123", so entry "XYA123.csv" also matches.
  if (expected[expected.size() - 4] == u'0') {
    expected.remove(expected.size() - 4, 1);
    return name.compare(expected, Qt::CaseInsensitive) == 0;
  }
  return false;
}

TInstallReport InstallArchive(const QString& folder, const QString& archiveName,
                              const TArchiveLimits& limits, const TStatusFn& status) {
  TInstallReport report;
  report.archive = archiveName;
  if (status) status(FormatMsg(TMsg::PtsStatusExtracting, {archiveName}));
  const QDir dir(folder);
  const QString path = dir.filePath(archiveName);

  int error = 0;
  std::unique_ptr<zip_t, TZipCloser> zip(
      zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
  if (!zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const QString why = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    throw EPointsList(TMsg::PtsArchiveUnreadable, {archiveName, why});
  }
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  // The entry count is checked before anything is read.
  if (count > limits.entries)
    throw EPointsList(TMsg::PtsArchiveTooManyEntries, {archiveName, QString::number(limits.entries)});

  // Every accepted entry goes to a temporary file first; they are renamed together at the end.
  std::vector<std::pair<std::unique_ptr<QTemporaryFile>, QString>> unpacked;
  int64_t total = 0;
  std::vector<char> buffer(size_t{1} << 16);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    const QString entry = raw ? QString::fromUtf8(raw) : QString();
    // A separator anywhere means the entry is not at the top level; one at the end marks a
    // directory entry.
    if (entry.contains(u'/') || entry.contains(u'\\')) {
      if (!entry.endsWith(u'/') && !entry.endsWith(u'\\'))
        report.skipped.emplace_back(entry, MsgText(TMsg::PtsSkipNested));
      else
        report.skipped.emplace_back(entry, MsgText(TMsg::PtsSkipNotRegular));
      continue;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip.get(), static_cast<zip_uint64_t>(i), 0, &opsys,
                                         &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // Unix archives keep the file mode in the upper 16 bits; a mode of 0 (none recorded) is
      // accepted, links and devices are skipped.
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      if (mode != 0 && !S_ISREG(mode)) {
        report.skipped.emplace_back(entry, MsgText(TMsg::PtsSkipNotRegular));
        continue;
      }
    }
    if (!IsListFileOfArchive(archiveName, entry)) {
      report.skipped.emplace_back(entry, MsgText(TMsg::PtsSkipNotListFile));
      continue;
    }
    std::unique_ptr<zip_file_t, TZipFileCloser> in(
        zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
    if (!in)
      throw EPointsList(TMsg::PtsArchiveUnreadable,
                        {archiveName, QString::fromUtf8(zip_strerror(zip.get()))});
    // The temporary file lies in the destination folder, so the later rename stays on one
    // filesystem.
    auto tmp = std::make_unique<QTemporaryFile>(dir.filePath(QStringLiteral(".gatelog-XXXXXX")));
    if (!tmp->open())
      throw EPointsList(TMsg::PtsWriteFailed, {dir.filePath(StripCsv(entry)), tmp->errorString()});
    int64_t size = 0;
    // Limits are checked on the bytes actually unpacked, 64 KiB at a time, not on sizes the
    // archive claims; the chunk that crosses a limit is never written.
    for (;;) {
      const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
      if (n < 0)
        throw EPointsList(TMsg::PtsArchiveUnreadable,
                          {archiveName, QString::fromUtf8(zip_file_strerror(in.get()))});
      if (n == 0) break;
      size += n;
      total += n;
      // A throw anywhere in this loop discards every unpacked temporary file, since QTemporaryFile
      // removes its file on destruction, so no list is installed.
      if (size > limits.entryBytes)
        throw EPointsList(TMsg::PtsEntryTooLarge,
                          {entry, archiveName, QString::number(limits.entryBytes)});
      if (total > limits.totalBytes)
        throw EPointsList(TMsg::PtsArchiveUnpacksTooLarge,
                          {archiveName, QString::number(limits.totalBytes)});
      if (tmp->write(buffer.data(), n) != n)
        throw EPointsList(TMsg::PtsWriteFailed, {dir.filePath(StripCsv(entry)), tmp->errorString()});
    }
    if (!tmp->flush())
      throw EPointsList(TMsg::PtsWriteFailed, {dir.filePath(StripCsv(entry)), tmp->errorString()});
    tmp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    unpacked.emplace_back(std::move(tmp), StripCsv(entry));
  }

  // Renaming starts only once every entry has been unpacked.
  for (auto& [tmp, name] : unpacked) {
    // A list of the same name in another case is replaced, so that one file stays.
    QString target = FindFileNoCase(folder, name);
    if (target.isEmpty()) target = dir.filePath(name);
    tmp->close();
    if (!RenameOver(tmp->fileName(), target))
      throw EPointsList(TMsg::PtsRenameFailed, {name});
    // Auto-removal off, since the file now lives under its target name.
    tmp->setAutoRemove(false);
    report.installed << QFileInfo(target).fileName();
  }

  // Runs after the lists are in place; a non-empty combinedName means a combined file was built
  // and is reported.
  const TCombineResult probe = BuildCombinedGenderFile(folder, archiveName);
  if (!probe.combinedName.isEmpty() && status)
    status(FormatMsg(TMsg::PtsStatusCombining, {probe.combinedName}));
  report.combined = probe;
  return report;
}

TArchiveCopy::TArchiveCopy(const QString& folder, const QString& sourcePath,
                           const TArchiveLimits& limits)
    : fFolder(folder),
      fName(QFileInfo(sourcePath).fileName()),
      fLimits(limits),
      fIn(sourcePath),
      fBlock(size_t{1} << 20) {
  // The block buffer is 1 MiB; each Step reads and writes one block.
  if (!fIn.open(QIODevice::ReadOnly))
    throw EPointsList(TMsg::PtsArchiveUnreadable, {fName, fIn.errorString()});
  fSize = fIn.size();
  // The size is checked before copying and again as bytes are read, in case the file grows
  // meanwhile.
  if (fSize > fLimits.archiveBytes)
    throw EPointsList(TMsg::PtsArchiveTooLarge, {fName, QString::number(fLimits.archiveBytes)});
  fTmp = std::make_unique<QTemporaryFile>(QDir(fFolder).filePath(QStringLiteral(".gatelog-XXXXXX")));
  if (!fTmp->open())
    throw EPointsList(TMsg::PtsWriteFailed, {QDir(fFolder).filePath(fName), fTmp->errorString()});
}

TArchiveCopy::~TArchiveCopy() = default;

// Returns false while blocks remain and true once the file is renamed; after that fTmp is null and
// later calls return true at once.
bool TArchiveCopy::Step() {
  if (!fTmp) return true;
  const QDir dir(fFolder);
  const qint64 n = fIn.read(fBlock.data(), static_cast<qint64>(fBlock.size()));
  if (n < 0) throw EPointsList(TMsg::PtsArchiveUnreadable, {fName, fIn.errorString()});
  // A read of zero bytes is the end of the file; the copy is then flushed and renamed.
  if (n > 0) {
    fDone += n;
    if (fDone > fLimits.archiveBytes)
      throw EPointsList(TMsg::PtsArchiveTooLarge, {fName, QString::number(fLimits.archiveBytes)});
    if (fTmp->write(fBlock.data(), n) != n)
      throw EPointsList(TMsg::PtsWriteFailed, {dir.filePath(fName), fTmp->errorString()});
    return false;
  }
  if (!fTmp->flush())
    throw EPointsList(TMsg::PtsWriteFailed, {dir.filePath(fName), fTmp->errorString()});
  fTmp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
  const QString target = dir.filePath(fName);
  fTmp->close();
  if (!RenameOver(fTmp->fileName(), target)) throw EPointsList(TMsg::PtsRenameFailed, {fName});
  fTmp->setAutoRemove(false);
  fTmp.reset();
  fTarget = target;
  return true;
}

QString CopyArchiveInto(const QString& folder, const QString& sourcePath,
                        const TArchiveLimits& limits,
                        const std::function<bool(int64_t, int64_t)>& progress) {
  TArchiveCopy copy(folder, sourcePath, limits);
  while (!copy.Step())
    if (progress && !progress(copy.Done(), copy.Size())) throw EPointsList(TMsg::PtsCancelled);
  return copy.Target();
}
