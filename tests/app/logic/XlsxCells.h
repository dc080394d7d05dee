#pragma once
// The cells of a written .xlsx file as openpyxl reads them (xlsx_cells.py beside this file, run
// with the system's Python).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "ExcelFixture.h"

namespace excel_test {

struct TWorkbook {
  QString error;  // what went wrong reading it
  QStringList sheets;
  std::vector<std::vector<TSheetCell>> rows;  // of the first sheet
};

// The file read with openpyxl (tests/app/logic/xlsx_cells.py).
inline TWorkbook ReadWorkbook(const QString& path) {
  TWorkbook book;
  QProcess python;
  python.start(QStringLiteral(GATELOG_PYTHON3), {QStringLiteral(GATELOG_XLSX_SCRIPT), path});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    book.error = QString::fromUtf8(python.readAllStandardError());
    if (book.error.isEmpty()) book.error = QStringLiteral("python did not finish");
    return book;
  }
  const QJsonObject doc = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  for (const QJsonValue& s : doc.value("sheets").toArray()) book.sheets << s.toString();
  for (const QJsonValue& row : doc.value("rows").toArray()) {
    std::vector<TSheetCell>& cells = book.rows.emplace_back();
    for (const QJsonValue& c : row.toArray()) {
      const QJsonArray cell = c.toArray();
      const QString type = cell.at(0).toString();
      if (type == "n")
        cells.push_back(N(cell.at(1).toDouble()));
      else if (type == "s")
        cells.push_back({type, cell.at(1).toString(), 0});
      else
        cells.push_back(None());
    }
  }
  return book;
}

}  // namespace excel_test
