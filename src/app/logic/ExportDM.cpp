/*
 * Reads an event file's races and one race's racer view rows as typed values, and keeps a separate
 * array of positions for sorting, so the rows themselves never move. The constructor loads the
 * race list. SetReadColumns picks which columns later reads fill. SetRaceID reads the non-deleted
 * rows of a race, fills LastName and FirstName from Name, and resets the order. Sort and ClearSort
 * only rewrite fOrder, which Row uses to map a shown position to a stored row.
 */
#include "app/logic/ExportDM.h"

#include <numeric>

#include "app/logic/ExcelExport.h"
#include "common/Format.h"
#include "common/RowSort.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/SkiRacerStream.h"

namespace {

// Maps SQLite's storage class of the cell to a value type. A blob is read as text, so it sorts and
// exports as text; NULL keeps the default Null value.
TExportValue ReadValue(const TSqliteStatement& st, int col) {
  TExportValue v;
  switch (st.ColumnType(col)) {
    case TSqliteType::Null:
      break;
    case TSqliteType::Integer:
      v.type = TExportValue::Integer;
      v.integer = st.ColumnInt64(col);
      break;
    case TSqliteType::Float:
      v.type = TExportValue::Real;
      v.real = st.ColumnDouble(col);
      break;
    case TSqliteType::Text:
    case TSqliteType::Blob:
      v.type = TExportValue::Text;
      v.text = st.ColumnText(col);
      break;
  }
  return v;
}

// A name part as a value: none without a name, empty text for an empty name.
TExportValue NamePart(const TExportValue& name, bool last) {
  TExportValue v;
  if (name.type == TExportValue::Null) return v;
  // A numeric Name is turned into its text first, so it still splits into parts.
  const QString text = ExportValueText(name);
  v.type = TExportValue::Text;
  v.text = last ? NameLastPart(text, false) : NameFirstPart(text, false);
  return v;
}

}  // namespace

QString RaceCodex(const TExportRace& race, int position) {
  // Codes are trimmed first, so a code of only spaces counts as missing and falls through to the
  // next choice. Example: an empty FIS code and a USSA code " U1 " give "U1".
  const QString fis = race.fisCode.trimmed(), ussa = race.ussaCode.trimmed();
  const QString code = !fis.isEmpty()    ? fis
                       : !ussa.isEmpty() ? ussa
                                         : FormatMsg(TMsg::XlsRaceEntry, {position});
  return ProposedSheetName(code);
}

TExportDM::TExportDM(const QString& dbFile)
    : fDb(std::make_unique<TSkiRacerDB>(dbFile, dmOpenReadWrite, TConnectionScope::Reader)) {
  // Every column is read until SetReadColumns narrows the set.
  fRead.fill(true);
  TSqliteStatement st =
      fDb->RaceDB().Prepare(u"SELECT RaceID, USSACode, FISCode FROM RaceInfo ORDER BY RaceID");
  while (st.Step()) fRaces.push_back({st.ColumnInt(0), st.ColumnText(1), st.ColumnText(2)});
}

TExportDM::~TExportDM() = default;

QStringList TExportDM::RaceCodex() const {
  QStringList out;
  // Positions are 1-based and follow the RaceID order in which fRaces was read.
  for (size_t i = 0; i < fRaces.size(); ++i) out << ::RaceCodex(fRaces[i], static_cast<int>(i) + 1);
  return out;
}

void TExportDM::SetReadColumns(const QStringList& columns) {
  // Starts from no columns, so a list of unknown names alone reads nothing but NULLs.
  fRead.fill(false);
  for (const QString& name : columns) {
    const int c = ExportColumnIndex(name);
    if (c < 0) continue;
    fRead[static_cast<size_t>(c)] = true;
    const TExportColumn& def = ExportColumns()[static_cast<size_t>(c)];
    // A derived name column pulls in Name, because NamePart works it out from the Name value.
    if (def.kind == TExportKind::LastName || def.kind == TExportKind::FirstName)
      fRead[ExportCol::Name] = true;
    // How a split time is shown depends on its run's IsNetSplit flag, so that flag is read too.
    if (def.kind == TExportKind::SplitTime)
      fRead[static_cast<size_t>(def.run == 1 ? ExportCol::IsNetSplit1 : ExportCol::IsNetSplit2)] = true;
  }
}

void TExportDM::SetRaceID(int raceID) {
  fRaceID = raceID;
  // The old rows and order are dropped before the guard, so a RaceID of 0 or below leaves no rows.
  fRows.clear();
  fOrder.clear();
  if (raceID <= 0) return;
  TSqliteConnection& db = fDb->RaceDB();
  // The count is only a capacity hint; a count that differs from the rows the view returns costs a
  // reallocation, nothing more.
  fRows.reserve(static_cast<size_t>(
      db.QueryInt(u"SELECT count(*) FROM RaceData WHERE RaceID = ? AND Deleted = 0", raceID).value_or(0)));
  TSqliteStatement st = db.Prepare(u"SELECT * FROM RacerView WHERE RaceID = ? AND Deleted = 0");
  st.Bind(1, raceID);
  // Where each column stands in the view (-1: a file whose view lacks it reads NULL there, and
  // so do the columns not to be read).
  std::array<int, kExportColumnCount> at{};
  for (int c = 0; c < kExportColumnCount; ++c)
    at[static_cast<size_t>(c)] = fRead[static_cast<size_t>(c)] ? st.ColumnIndex(ExportColumnName(c)) : -1;
  // LastName and FirstName are worked out below, never read from the statement, even when the view
  // has columns of those names.
  at[ExportCol::LastName] = at[ExportCol::FirstName] = -1;
  while (st.Step()) {
    TExportRow& row = fRows.emplace_back();
    for (int c = 0; c < kExportColumnCount; ++c)
      if (at[static_cast<size_t>(c)] >= 0)
        row[static_cast<size_t>(c)] = ReadValue(st, at[static_cast<size_t>(c)]);
    // Runs after the row's Name is read; SetReadColumns ensures Name is read whenever either part
    // is.
    if (fRead[ExportCol::LastName]) row[ExportCol::LastName] = NamePart(row[ExportCol::Name], true);
    if (fRead[ExportCol::FirstName]) row[ExportCol::FirstName] = NamePart(row[ExportCol::Name], false);
  }
  // Resets fOrder to 0..n-1 for the new rows; without this call, RowCount would stay at zero.
  ClearSort();
}

bool TExportDM::CanSortBy(int column) {
  return column >= 0 && column < kExportColumnCount && column != ExportCol::FirstName;
}

void TExportDM::Sort(int column, bool descending) {
  if (!CanSortBy(column)) throw EExport(TMsg::XlsCannotSort);
  // A LastName sort compares whole Name values, not the worked-out last names.
  const size_t key = static_cast<size_t>(column == ExportCol::LastName ? ExportCol::Name : column);
  // The positions are reset first, so the sort starts from the view's order rather than from an
  // earlier sort's result.
  ClearSort();
  SortRowPositions(
      fOrder,
      [&](int a, int b) {
        return CompareExportValues(fRows[static_cast<size_t>(a)][key], fRows[static_cast<size_t>(b)][key]);
      },
      descending);
}

void TExportDM::ClearSort() {
  fOrder.resize(fRows.size());
  // Example: three rows give fOrder = {0, 1, 2}, so Row(i) is the i-th row read.
  std::iota(fOrder.begin(), fOrder.end(), 0);
}
