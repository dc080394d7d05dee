/*
 * Keeps a grid of strings as a vector of rows, each held at the shared column count fColCount, and
 * serves it to Qt views through the QAbstractTableModel overrides. Every change is wrapped in the
 * matching begin/end calls, or followed by dataChanged or headerDataChanged, so views never read a
 * row of the wrong length or a stale index. Cell and row accessors check their indexes with
 * GL_ASSERT, mostly through CheckRow. MakeRow and the resize in SetRows pad or cut incoming rows
 * to fColCount. Header titles and per-column alignments are stored apart from the rows, and their
 * lengths need not match the column count.
 */
#include "ui/logic/StringRowModel.h"

#include <algorithm>

#include "common/Assert.h"

TStringRowModel::TStringRowModel(QObject* parent) : QAbstractTableModel(parent) {}

int TStringRowModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invisible root has children, so any valid parent reports zero
  // rows, and columnCount does the same.
  return parent.isValid() ? 0 : RowCount();
}

int TStringRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : fColCount;
}

QVariant TStringRowModel::data(const QModelIndex& index, int role) const {
  // An index outside the grid gives an empty QVariant instead of reaching into fRows.
  if (!index.isValid() || index.row() >= RowCount() || index.column() >= fColCount) return {};
  switch (role) {
    case Qt::DisplayRole:
    // Display and edit return the same text, so an editor opens on the value the view shows.
    case Qt::EditRole: return fRows[index.row()][index.column()];
    case Qt::TextAlignmentRole: {
      const auto col = static_cast<size_t>(index.column());
      // fAlignment may be shorter than the column count; a column past its end, or one holding
      // empty flags, gives no value, so the view falls back to its default alignment.
      if (col < fAlignment.size() && fAlignment[col]) return QVariant::fromValue(fAlignment[col]);
      return {};
    }
    default: return {};
  }
}

QVariant TStringRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Horizontal titles past the end of fHeader are blank; vertical headers number the rows from 1,
  // so section 0 shows 1.
  if (orientation == Qt::Horizontal) return section < fHeader.size() ? fHeader[section] : QString();
  return section + 1;
}

void TStringRowModel::CheckRow(int row) const { GL_ASSERT(row >= 0 && row < RowCount()); }

TStringRowModel::TRow TStringRowModel::MakeRow(const QStringList& cells) const {
  // The result is always fColCount cells long: with fColCount 3, cells {"a","b","c","d"} give
  // {"a","b","c"} and cells {"a"} give {"a","",""}.
  TRow r(fColCount);
  for (int c = 0; c < fColCount && c < cells.size(); ++c) r[c] = cells[c];
  return r;
}

void TStringRowModel::SetRowCount(int rows) {
  GL_ASSERT(rows >= 0);
  const int n = RowCount();
  if (rows > n) {
    // Growing from 2 to 5 rows announces rows 2..4, each added as a blank row fColCount wide.
    beginInsertRows({}, n, rows - 1);
    fRows.resize(rows, TRow(fColCount));
    endInsertRows();
  } else if (rows < n) {
    // Shrinking from 5 to 2 removes rows 2..4, always from the end.
    beginRemoveRows({}, rows, n - 1);
    fRows.resize(rows);
    endRemoveRows();
  }
}

void TStringRowModel::SetColCount(int cols) {
  GL_ASSERT(cols >= 0);
  if (cols > fColCount) {
    // fColCount is updated before endInsertColumns, so views that ask for columnCount on that
    // signal see the new width.
    beginInsertColumns({}, fColCount, cols - 1);
    for (auto& r : fRows) r.resize(cols);
    fColCount = cols;
    endInsertColumns();
  } else if (cols < fColCount) {
    beginRemoveColumns({}, cols, fColCount - 1);
    for (auto& r : fRows) r.resize(cols);
    fColCount = cols;
    endRemoveColumns();
  }
}

const QString& TStringRowModel::Cell(int col, int row) const {
  CheckRow(row);
  GL_ASSERT(col >= 0 && col < fColCount);
  return fRows[row][col];
}

void TStringRowModel::SetCell(int col, int row, const QString& text) {
  CheckRow(row);
  GL_ASSERT(col >= 0 && col < fColCount);
  // Writing the same text again emits nothing.
  if (fRows[row][col] == text) return;
  fRows[row][col] = text;
  const QModelIndex i = index(row, col);
  emit dataChanged(i, i, {Qt::DisplayRole});
}

QStringList TStringRowModel::Row(int row) const {
  CheckRow(row);
  return QStringList(fRows[row].begin(), fRows[row].end());
}

void TStringRowModel::SetRow(int row, const QStringList& cells) {
  CheckRow(row);
  fRows[row] = MakeRow(cells);
  // With no columns there is no valid index to name, so no signal is sent.
  if (fColCount > 0) emit dataChanged(index(row, 0), index(row, fColCount - 1), {Qt::DisplayRole});
}

int TStringRowModel::AddRow(const QStringList& cells) {
  InsertRow(RowCount(), cells);
  // InsertRow at RowCount appends, so the new row's index is the new count minus one.
  return RowCount() - 1;
}

void TStringRowModel::InsertRow(int row, const QStringList& cells) {
  // row may equal RowCount, which appends after the last row.
  GL_ASSERT(row >= 0 && row <= RowCount());
  beginInsertRows({}, row, row);
  fRows.insert(fRows.begin() + row, MakeRow(cells));
  endInsertRows();
}

void TStringRowModel::SetRows(std::vector<TRow> rows) {
  beginResetModel();
  fRows = std::move(rows);
  // Rows of any length are padded or cut to fColCount; the reset makes views drop every index they
  // held.
  for (auto& r : fRows) r.resize(fColCount);
  endResetModel();
}

void TStringRowModel::SetHeader(const QStringList& header) {
  fHeader = header;
  // A header longer than the column count adds blank columns first; a shorter one leaves the count
  // alone, and the missing titles show blank.
  if (header.size() > fColCount) SetColCount(static_cast<int>(header.size()));
  if (fColCount > 0) emit headerDataChanged(Qt::Horizontal, 0, fColCount - 1);
}

QString TStringRowModel::Header(int col) const { return col >= 0 && col < fHeader.size() ? fHeader[col] : QString(); }

void TStringRowModel::SetColumnAlignment(int col, Qt::Alignment alignment) {
  GL_ASSERT(col >= 0);
  // fAlignment grows on demand; the new entries hold empty flags, which data treats as unset.
  if (static_cast<size_t>(col) >= fAlignment.size()) fAlignment.resize(col + 1);
  fAlignment[col] = alignment;
  // No roles are named, so views refetch every role of the column; for a column not yet present
  // the alignment is only stored.
  if (RowCount() > 0 && col < fColCount) emit dataChanged(index(0, col), index(RowCount() - 1, col));
}

void TStringRowModel::DeleteRow(int row) {
  CheckRow(row);
  beginRemoveRows({}, row, row);
  fRows.erase(fRows.begin() + row);
  endRemoveRows();
}

void TStringRowModel::MoveRow(int from, int to) {
  CheckRow(from);
  // to must name an existing row, so MoveRow(0, RowCount() - 1) carries the first row to the end.
  CheckRow(to);
  MoveBlock(from, from, to);
}

void TStringRowModel::MoveBlock(int top, int bottom, int dest) {
  GL_ASSERT(top >= 0 && top <= bottom && bottom < RowCount());
  const int n = bottom - top + 1;
  GL_ASSERT(dest >= 0 && dest + n <= RowCount());
  // A block moved onto its own place changes nothing, and beginMoveRows does not accept a
  // destination inside or right after the moved rows.
  if (dest == top) return;
  // The model's destination is the row before which the block goes, counted before the move.
  const int destChild = dest > top ? dest + n : dest;
  // Example: rows ABCDEF, block BC (top 1, bottom 2, n 2) to dest 3 ends as ADEBCF; before the
  // move the block goes in front of old row 5 (F), so destChild is 3 + 2 = 5.
  beginMoveRows({}, top, bottom, {}, destChild);
  auto first = fRows.begin();
  // Upward, rotating [dest, bottom] brings the block to the front; downward, rotating [top, dest +
  // n) puts the rows that followed the block in front of it: BCDE becomes DEBC.
  if (dest < top) std::rotate(first + dest, first + top, first + bottom + 1);
  else std::rotate(first + top, first + bottom + 1, first + dest + n);
  endMoveRows();
}

void TStringRowModel::Reorder(const std::vector<int>& positions, const std::vector<int>& order) {
  GL_ASSERT(positions.size() == order.size());
  // Empty input returns here, so minmax_element below always has an element to dereference.
  if (positions.empty()) return;
  std::vector<TRow> moved;
  moved.reserve(order.size());
  for (int r : order) {
    CheckRow(r);
    // Every named row is moved out before any is written back, so a row that a later entry still
    // needs is not overwritten: positions {2,4} with order {4,2} swap rows 2 and 4.
    moved.push_back(std::move(fRows[r]));
  }
  for (size_t i = 0; i < positions.size(); ++i) fRows[positions[i]] = std::move(moved[i]);
  const auto [lo, hi] = std::minmax_element(positions.begin(), positions.end());
  // One signal spans the lowest to the highest position, covering rows in between even when they
  // did not change.
  if (fColCount > 0) emit dataChanged(index(*lo, 0), index(*hi, fColCount - 1), {Qt::DisplayRole});
}
