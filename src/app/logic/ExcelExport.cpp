/*
 * Validates and mends sheet names, normalises the chosen file name to .xlsx, and writes the export
 * data module through TXlsxSheetFile. It writes one header row, then one row per data row, with
 * cells taken from ExportCell for each requested column. Opening the result is left to the
 * caller's opener, with an error prompt when that fails.
 */
#include "app/logic/ExcelExport.h"

#include <QFileInfo>

#include "app/logic/ExportDM.h"
#include "app/xlsx/XlsxSheetFile.h"
#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"

namespace {

bool IsForbiddenSheetChar(QChar c) {
  static const QString forbidden = QStringLiteral("[]:*?/\\");
  return forbidden.contains(c);
}

bool IsReservedSheetName(const QString& name) {
  return name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool IsValidSheetName(const QString& name) {
  if (name.isEmpty() || name.size() > kSheetNameMaxLength) return false;
  // The apostrophe rule applies only at the ends; inside the name it is allowed.
  if (name.front() == u'\'' || name.back() == u'\'') return false;
  for (QChar c : name)
    if (IsForbiddenSheetChar(c)) return false;
  return !IsReservedSheetName(name);
}

QString ProposedSheetName(const QString& name) {
  QString out = name.left(kSheetNameMaxLength);
  if (out.isEmpty()) return MsgText(TMsg::XlsSheetDefault);
  for (QChar& c : out)
    if (IsForbiddenSheetChar(c)) c = u'_';
  // These end repairs run after the length cut, so they check the actual first and last characters
  // of the kept name.
  if (out.front() == u'\'') out.front() = u'_';
  if (out.back() == u'\'') out.back() = u'_';
  // For example, "history" becomes "history_", which is 8 characters and still within the limit.
  if (IsReservedSheetName(out)) out += u'_';
  return out;
}

QString ExcelFileName(const QString& chosen) {
  const QFileInfo info(chosen);
  const QString suffix = info.suffix();
  // A path ending in a separator has no file name and is returned unchanged.
  if (info.fileName().isEmpty()) return chosen;
  // For example, "res" becomes "res.xlsx" and "res." becomes "res.xlsx"; "res.XLS" becomes
  // "res.xlsx", and other suffixes stay as they are.
  if (suffix.isEmpty())
    return chosen.endsWith(u'.') ? chosen + QStringLiteral("xlsx") : chosen + QStringLiteral(".xlsx");
  if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
    return chosen.chopped(suffix.size()) + QStringLiteral("xlsx");
  return chosen;
}

void WriteExportFile(const QString& path, const QString& sheetName, const TExportDM& data,
                     const QStringList& columns) {
  if (!IsValidSheetName(sheetName)) throw EExport(TMsg::XlsBadSheetName, {sheetName});
  std::vector<int> indexes;
  indexes.reserve(static_cast<size_t>(columns.size()));
  for (const QString& name : columns) {
    indexes.push_back(ExportColumnIndex(name));
    // Every column name must be known to ExportColumnIndex.
    GL_ASSERT(indexes.back() >= 0);
  }
  TXlsxSheetFile file(path, sheetName);
  for (size_t c = 0; c < indexes.size(); ++c)
    file.WriteText(0, static_cast<int>(c), columns[static_cast<qsizetype>(c)]);
  for (int r = 0; r < data.RowCount(); ++r) {
    const TExportRow& row = data.Row(r);
    for (size_t c = 0; c < indexes.size(); ++c) {
      const TExportCell cell = ExportCell(row, indexes[c]);
      // None cells are not written, so they stay blank in the sheet.
      if (cell.kind == TExportCell::Text)
        file.WriteText(r + 1, static_cast<int>(c), cell.text);
      else if (cell.kind == TExportCell::Number)
        file.WriteNumber(r + 1, static_cast<int>(c), cell.number);
    }
  }
  file.Finish();
}

bool LaunchExportFile(const QString& path, const TFileOpener& opener) {
  // A missing opener counts as a refusal, and an error naming the path is shown.
  if (opener && opener(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))) return true;
  Prompt().Show(TMsgType::Error, FormatMsg(TMsg::XlsOpenFailed, {path}));
  return false;
}
