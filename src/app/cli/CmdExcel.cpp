/*
 * Implements the excel subcommand. Every option is read and checked before the event file is
 * opened. The column list is resolved either from a saved export list of the settings or from the
 * names given. A TExportDM over the event file is then pointed at the race, optionally sorted, and
 * written as one sheet by WriteExportFile. With --print the same rows are echoed as tab-separated
 * text, in column order.
 */
#include "app/cli/CmdExcel.h"

#include "app/cli/CliEvent.h"
#include "app/logic/ExcelExport.h"
#include "app/logic/ExportDM.h"
#include "app/logic/ExportLists.h"
#include "common/Format.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// Throws a usage error naming the option when the value is absent, otherwise returns the value.
QString Required(const std::optional<QString>& value, const char* option) {
  if (!value) throw ECliUsage{FormatMsg(TMsg::XlsCliNeedsOption, {option})};
  return *value;
}

// The columns of --columns: a saved list of the settings (the factory lists where the settings
// have none), else column names joined by commas. The settings are read from a private copy.
QStringList ColumnsOption(const QString& option, const std::optional<QString>& settingsFile) {
  TPrivateSettings settings(SettingsFileToRead(settingsFile));
  TExportListStore lists(settings.Store());
  const QStringList names = lists.ListNames();
  QStringList columns;
  // A saved list's name takes precedence over reading the text as column names. In both cases the
  // result passes through KnownExportColumns.
  if (names.contains(option)) {
    columns = KnownExportColumns(lists.StoredColumns(option));
  } else {
    // Each comma-separated part is trimmed and must be a known export column, so "Bib, Name" gives
    // Bib and Name. An unknown name raises a usage error that lists the saved list names.
    for (const QString& part : option.split(u',')) {
      const QString name = part.trimmed();
      if (ExportColumnIndex(name) < 0)
        throw ECliUsage{FormatMsg(TMsg::XlsCliUnknownColumn, {name, names.join(QStringLiteral(", "))})};
      columns << name;
    }
    columns = KnownExportColumns(columns);
  }
  // An empty column list after resolving is a usage error, so no sheet is written without columns.
  if (columns.isEmpty()) throw ECliUsage{MsgText(TMsg::XlsCliNoColumns)};
  return columns;
}

}  // namespace

int CmdExcel(TCliContext& ctx) {
  QStringList& args = ctx.args;
  const bool print = TakeFlag(args, QStringLiteral("--print"));
  const bool descending = TakeFlag(args, QStringLiteral("--descending"));
  const std::optional<int> raceID = TakeRaceOption(args);
  const std::optional<QString> columnsOption = TakeOption(args, QStringLiteral("--columns"));
  const std::optional<QString> out = TakeOption(args, QStringLiteral("--out"));
  const std::optional<QString> sheetOption = TakeOption(args, QStringLiteral("--sheet"));
  const std::optional<QString> sort = TakeOption(args, QStringLiteral("--sort"));
  const std::optional<QString> settings = TakeOption(args, QStringLiteral("--settings"));
  const QString path = TakeFile(args);
  if (!raceID) throw ECliUsage{FormatMsg(TMsg::XlsCliNeedsOption, {"--race"})};
  const QString target = ExcelFileName(Required(out, "--out"));
  // -1 means no sort. --descending without --sort is a usage error, and a sort column must also
  // pass CanSortBy.
  int sortColumn = -1;
  if (sort) {
    sortColumn = ExportColumnIndex(*sort);
    if (sortColumn < 0) throw ECliUsage{FormatMsg(TMsg::XlsCliUnknownSort, {*sort})};
    if (!TExportDM::CanSortBy(sortColumn)) throw ECliUsage{MsgText(TMsg::XlsCannotSort)};
  } else if (descending) {
    throw ECliUsage{MsgText(TMsg::CliDescendingNeedsSort)};
  }
  if (sheetOption && !IsValidSheetName(*sheetOption))
    throw ECliUsage{FormatMsg(TMsg::XlsBadSheetName, {*sheetOption})};
  const QStringList columns = ColumnsOption(Required(columnsOption, "--columns"), settings);

  TExportDM data(path);
  const int id = CheckedRace(data.Event(), path, raceID, TMsg::CliOldFormat);
  const int position = data.Event().RaceIndexOf(id);
  // Without --sheet, the sheet takes the race's entry in RaceCodex at the race's position in the
  // event. value() gives an empty string when that position is out of range.
  const QString sheet = sheetOption ? *sheetOption : data.RaceCodex().value(position);
  const QString raceName = data.Event().GetRaceInfo(id).friRaceInfo.GetRaceName();
  // The sort column is read along with the output columns, so Sort can use it even when it is not
  // exported.
  data.SetReadColumns(sort ? columns + QStringList{*sort} : columns);
  data.SetRaceID(id);
  // Sorting happens before the header line, the export and the printed rows, so all three see the
  // same order.
  if (sortColumn >= 0) data.Sort(sortColumn, descending);

  ctx.out << FormatMsg(TMsg::XlsCliHeader, {id, raceName, sheet, data.RowCount(), columns.join(u',')})
          << "\n";
  WriteExportFile(target, sheet, data, columns);
  ctx.out << FormatMsg(TMsg::XlsCliWritten, {target}) << "\n";
  if (print) {
    ctx.out << columns.join(u'\t') << "\n";
    // Column indexes are looked up once, and each row's cells are then formatted in that order.
    std::vector<int> indexes;
    for (const QString& name : columns) indexes.push_back(ExportColumnIndex(name));
    for (int r = 0; r < data.RowCount(); ++r) {
      QStringList cells;
      for (int c : indexes) cells << ExportCellText(ExportCell(data.Row(r), c));
      ctx.out << cells.join(u'\t') << "\n";
    }
  }
  return 0;
}
