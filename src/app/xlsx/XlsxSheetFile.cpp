#include "app/xlsx/XlsxSheetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "common/Assert.h"
#include "common/Format.h"

namespace {

QString LibraryText(lxw_error error) {
  return QString::fromUtf8(lxw_strerror(error));
}

std::filesystem::path FsPath(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}

// The finished temporary file on the disk before it takes the target's place.
void SyncFile(const QString& path) {
#ifdef Q_OS_UNIX
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) ::fsync(f.handle());
#else
  (void)path;
#endif
}

}  // namespace

lxw_workbook_options XlsxWorkbookOptions() {
  lxw_workbook_options options{};
  // Rows go straight to a temporary file as they are written: a sheet of any size needs little
  // memory, and the rows are written in order anyway.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = nullptr;
  options.use_zip64 = LXW_FALSE;
  return options;
}

TXlsxSheetFile::TXlsxSheetFile(const QString& path, const QString& sheetName) : fPath(path) {
  const QFileInfo target(path);
  // A file marked read-only is never replaced, not even by someone who could write it anyway.
  const bool readOnly = !target.isWritable() ||
                        !(target.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
  if (target.exists() && (!target.isFile() || readOnly))
    throw EXlsxWrite(TMsg::XlsWriteFailed, {path, MsgText(TMsg::XlsTargetReadOnly)});
  QTemporaryFile temp(
      QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(target.fileName())));
  if (!temp.open()) throw EXlsxWrite(TMsg::XlsWriteFailed, {path, temp.errorString()});
  temp.setAutoRemove(false);
  fTempPath = temp.fileName();
  temp.close();
  // A temporary file is private to its owner; the new file gets the old one's permissions or
  // the usual ones.
  QFile::setPermissions(fTempPath, target.exists()
                                       ? QFile::permissions(path)
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                             QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
  lxw_workbook_options options = XlsxWorkbookOptions();
  fWorkbook = workbook_new_opt(QFile::encodeName(fTempPath).constData(), &options);
  if (!fWorkbook) Fail(LibraryText(LXW_ERROR_MEMORY_MALLOC_FAILED));
  const QByteArray name = sheetName.toUtf8();
  Check(workbook_validate_sheet_name(fWorkbook, name.constData()));
  fSheet = workbook_add_worksheet(fWorkbook, name.constData());
  if (!fSheet) Fail(LibraryText(LXW_ERROR_MEMORY_MALLOC_FAILED));
}

TXlsxSheetFile::~TXlsxSheetFile() {
  Discard();
}

void TXlsxSheetFile::WriteText(int row, int col, const QString& text) {
  GL_ASSERT(fSheet != nullptr);
  if (text.isEmpty()) return;
  // One buffer for every cell: a UTF-16 unit takes at most three bytes.
  fText.resize(text.size() * 3 + 1);
  fEncoder.resetState();
  *fEncoder.appendToBuffer(fText.data(), text) = '\0';
  Check(worksheet_write_string(fSheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                               fText.constData(), nullptr));
}

void TXlsxSheetFile::WriteNumber(int row, int col, double value) {
  GL_ASSERT(fSheet != nullptr);
  Check(worksheet_write_number(fSheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                               nullptr));
}

void TXlsxSheetFile::Finish() {
  GL_ASSERT(fWorkbook != nullptr);
  lxw_workbook* workbook = fWorkbook;
  fWorkbook = nullptr;
  fSheet = nullptr;
  // Closing writes the file and frees the workbook, whatever it returns.
  const lxw_error closed = workbook_close(workbook);
  if (closed != LXW_NO_ERROR) Fail(LibraryText(closed));
  SyncFile(fTempPath);
  std::error_code ec;
  std::filesystem::rename(FsPath(fTempPath), FsPath(fPath), ec);
  if (ec) Fail(QString::fromStdString(ec.message()));
  fTempPath.clear();
}

void TXlsxSheetFile::Check(lxw_error error) {
  if (error != LXW_NO_ERROR) Fail(LibraryText(error));
}

void TXlsxSheetFile::Fail(const QString& reason) {
  Discard();
  throw EXlsxWrite(TMsg::XlsWriteFailed, {fPath, reason});
}

void TXlsxSheetFile::Discard() noexcept {
  if (fWorkbook) {
    lxw_workbook_free(fWorkbook);
    fWorkbook = nullptr;
    fSheet = nullptr;
  }
  if (!fTempPath.isEmpty()) {
    QFile::remove(fTempPath);
    fTempPath.clear();
  }
}
