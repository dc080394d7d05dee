// The spreadsheet export of 5 000 racers with the first 20 columns of the "Results" list, from
// the event file to the finished .xlsx file (open the file, read the race, make the cells,
// write), against a bare libxlsxwriter loop writing the same cells, made beforehand, with the
// same workbook options, in the same loop.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "BenchUtil.h"
#include "ExcelFixture.h"
#include "app/logic/ExcelExport.h"
#include "app/logic/ExportDM.h"
#include "app/xlsx/XlsxSheetFile.h"

namespace {

constexpr int kRacers = 5000;
constexpr int kColumns = 20;

// Racers with every field of the list filled as in a finished two-run race: times of day with a
// sub-millisecond digit, run 1 timed, run 2 timed or DNF.
QString ResultsFile(QTemporaryDir& dir) {
  using namespace excel_test;
  const QString path = dir.filePath(QStringLiteral("excel.db3"));
  TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
  { TSkiRacerDB created(path, dmCreateBlank); }
  TSkiRacerDB::ReleaseAllDBs();
  TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
  TSqliteTransaction tx(db);
  const char* classes[] = {"U14", "U16", "U18", "U21"};
  const char* nations[] = {"USA", "CAN", "AUT", "SUI", "FRA"};
  for (int i = 1; i <= kRacers; ++i) {
    const QByteArray name = QStringLiteral("RACER%1, Number %1 (USA)").arg(i).toUtf8();
    const QByteArray fis = QStringLiteral("05%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    const QByteArray ussa = QStringLiteral("E%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
    TRacer r{.bib = i,
             .name = name.constData(),
             .gender = i % 2,
             .fis = fis.constData(),
             .ussa = ussa.constData(),
             .yob = 2000 + i % 10,
             .ageClass = classes[i % 4],
             .nation = nations[i % 5],
             .team = "TEAM"};
    const double start1 = (36000.0 + i * 30 + 0.1234) / 86400.0, run1 = (60.0 + (i % 997) / 100.0) / 86400.0;
    const double start2 = (46800.0 + i * 30 + 0.4321) / 86400.0, run2 = (61.0 + (i % 991) / 100.0) / 86400.0;
    r.run1 = {.startNum = i, .state = 4, .start = start1, .finish = start1 + run1, .runTime = run1};
    if (i % 10 == 0)
      r.run2 = {.startNum = i, .state = 2, .start = start2, .dsqGate = "", .dsqRule = ""};
    else
      r.run2 = {.startNum = i, .state = 4, .start = start2, .finish = start2 + run2, .runTime = run2};
    InsertRacer(db, r);
  }
  tx.Commit();
  return path;
}

void BM_ExcelExport(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = ResultsFile(dir);
  const QStringList columns = FactoryExportLists()[kResultsListIndex].columns.mid(0, kColumns);
  const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
  const QByteArray bare = QFile::encodeName(dir.filePath(QStringLiteral("bare.xlsx")));

  // The cells, made once for the bare loop: the header, then each racer's.
  std::vector<QByteArray> texts;
  std::vector<TExportCell> cells;
  {
    TExportDM data(path);
    data.SetRaceID(1);
    if (data.RowCount() != kRacers) state.SkipWithError("racers missing");
    for (int r = 0; r < data.RowCount(); ++r)
      for (const QString& c : columns) {
        cells.push_back(ExportCell(data.Row(r), ExportColumnIndex(c)));
        texts.push_back(cells.back().text.toUtf8());
      }
  }
  std::vector<QByteArray> header;
  for (const QString& c : columns) header.push_back(c.toUtf8());

  TClock::duration ourTime{}, bareTime{}, readTime{}, openTime{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    {
      TExportDM data(path);
      openTime += TClock::now() - t0;
      data.SetReadColumns(columns);
      data.SetRaceID(1);
      readTime += TClock::now() - t0;
      WriteExportFile(ours, QStringLiteral("5012"), data, columns);
    }
    const TClock::time_point t1 = TClock::now();
    lxw_workbook_options options = XlsxWorkbookOptions();
    lxw_workbook* book = workbook_new_opt(bare.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "5012");
    for (int c = 0; c < kColumns; ++c)
      worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].constData(), nullptr);
    for (size_t i = 0; i < cells.size(); ++i) {
      const auto row = static_cast<lxw_row_t>(i / kColumns + 1);
      const auto col = static_cast<lxw_col_t>(i % kColumns);
      if (cells[i].kind == TExportCell::Text)
        worksheet_write_string(sheet, row, col, texts[i].constData(), nullptr);
      else if (cells[i].kind == TExportCell::Number)
        worksheet_write_number(sheet, row, col, cells[i].number, nullptr);
    }
    const lxw_error closed = workbook_close(book);
    const TClock::time_point t2 = TClock::now();
    if (closed != LXW_NO_ERROR) state.SkipWithError("bare write failed");
    ourTime += t1 - t0;
    bareTime += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  TSkiRacerDB::ReleaseAllDBs();
  ReportPairedTiming(state, ourTime, bareTime);
  // Of our time: opening the file and reading the race.
  state.counters["open_ms"] = Seconds(openTime) / static_cast<double>(state.iterations()) * 1e3;
  state.counters["read_ms"] = Seconds(readTime) / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_ExcelExport)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
