#pragma once
// One worksheet written into an .xlsx file with libxlsxwriter, whole or not at all: the
// workbook goes into a temporary file in the target's folder, which is put in the target's
// place only once the library has closed it without an error. A failure raises EXlsxWrite with
// the library's (or the file system's) text and the file's name; the target is then left as it
// was and the temporary file is removed.
//
// Numbers are written with the C library's formatting: the program keeps the C numeric locale
// (InitNumericLocale), so they always carry a ".". Main thread only.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <xlsxwriter.h>

#include "common/Exception.h"

GL_EXCEPTION(EXlsxWrite, EGatelogError);

// The workbook options of every sheet the program writes.
lxw_workbook_options XlsxWorkbookOptions();

class TXlsxSheetFile {
 public:
  // Refuses a target that exists and cannot be written or is marked read-only, and a folder
  // that cannot take the temporary file. The sheet name must be one Excel accepts.
  TXlsxSheetFile(const QString& path, const QString& sheetName);
  // An unfinished file is thrown away.
  ~TXlsxSheetFile();
  TXlsxSheetFile(const TXlsxSheetFile&) = delete;
  TXlsxSheetFile& operator=(const TXlsxSheetFile&) = delete;

  // Rows and columns count from 0. An empty text writes no cell.
  void WriteText(int row, int col, const QString& text);
  void WriteNumber(int row, int col, double value);
  // Closes the workbook and puts the file in the target's place.
  void Finish();

 private:
  [[noreturn]] void Fail(const QString& reason);
  void Check(lxw_error error);
  void Discard() noexcept;

  QString fPath;
  QString fTempPath;
  lxw_workbook* fWorkbook = nullptr;
  lxw_worksheet* fSheet = nullptr;
  QStringEncoder fEncoder{QStringEncoder::Utf8};
  QByteArray fText;  // the UTF-8 of the text being written
};
