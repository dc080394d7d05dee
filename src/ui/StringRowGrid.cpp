/*
 * Wraps a TStringRowModel in a read-only table view that selects whole rows, and sends each header
 * click to the owner's handler, to the ColumnSort signal, or to a text sort of its own. All three
 * sorts go through SortRows: it takes the rows to sort (all of them, or the selected ones), sorts
 * their numbers with SortRowNumbers in the current direction, and passes the old and new positions
 * to the model's Reorder. The selection colours live in two fields and are copied into the Active
 * and Inactive palette groups. Until the owner sets them, they follow the application palette.
 */
#include "ui/StringRowGrid.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaMethod>

#include <algorithm>

#include "common/Assert.h"
#include "ui/WaitCursor.h"

TStringRowGrid::TStringRowGrid(QWidget* parent) : QTableView(parent), fModel(new TStringRowModel(this)) {
  setModel(fModel);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The vertical header is hidden but still sets a fixed row height, one font line plus 6 pixels.
  // MaxVisibleRowCount divides the viewport height by this height.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSortIndicatorShown(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TStringRowGrid::HeaderClicked);
  fSelectionColor = palette().color(QPalette::Active, QPalette::Highlight);
  fSelFontColor = palette().color(QPalette::Active, QPalette::HighlightedText);
  ApplySelectionColors();
}

void TStringRowGrid::SetColWidths(const std::vector<int>& widths) {
  // Columns past the end of widths keep their current width.
  for (size_t c = 0; c < widths.size(); ++c) setColumnWidth(static_cast<int>(c), widths[c]);
}

void TStringRowGrid::SetSortColumn(int col) {
  fColumn = col;
  // A negative column hides the sort mark. Otherwise the mark's arrow follows fDirection.
  horizontalHeader()->setSortIndicatorShown(col >= 0);
  if (col >= 0)
    horizontalHeader()->setSortIndicator(col, fDirection == sdAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TStringRowGrid::SetSortDirection(TSortDirection direction) {
  fDirection = direction;
  // SetSortColumn is run again so the header arrow shows the new direction on the same column.
  SetSortColumn(fColumn);
}

void TStringRowGrid::HeaderClicked(int col) {
  if (fFixedCellClick) {
    fFixedCellClick(col);
    return;
  }
  // Only a second click on the column that is already ascending gives descending. A new column, or
  // a third click, gives ascending again: clicking column 2 three times sorts asc, desc, asc.
  fDirection = (col == fColumn && fDirection == sdAscending) ? sdDescending : sdAscending;
  SetSortColumn(col);
  // A header click always sorts every row. The flag is cleared before the owner's ColumnSort
  // handler runs, so that handler sorts all rows too.
  fSortSelected = false;
  // With no slot connected to ColumnSort, the grid falls back to a text sort of the clicked
  // column.
  if (isSignalConnected(QMetaMethod::fromSignal(&TStringRowGrid::ColumnSort))) emit ColumnSort(col);
  else Sort(col);
}

std::vector<int> TStringRowGrid::RowsToSort() const {
  // SelectedRows is already sorted ascending and has no duplicates, so both branches give
  // ascending row numbers.
  if (fSortSelected) return SelectedRows();
  std::vector<int> rows(RowCount());
  for (int i = 0; i < RowCount(); ++i) rows[i] = i;
  return rows;
}

template <class Compare>
void TStringRowGrid::SortRows(Compare compare) {
  const std::vector<int> positions = RowsToSort();
  // With fewer than two rows nothing can move, so no wait cursor is shown.
  if (positions.size() < 2) return;
  TWaitCursor busy(fShowHourGlass);
  std::vector<int> order = positions;
  // The comparison gets row numbers from before the sort. The model is untouched until Reorder, so
  // cells read during the sort hold their old values.
  SortRowNumbers(order, fDirection, compare);
  // Reorder is given the old positions and their new order. It is skipped when the order did not
  // change.
  if (order != positions) fModel->Reorder(positions, order);  // a sorted grid stays as it is
}

void TStringRowGrid::Sort(int col) {
  GL_ASSERT(col >= 0 && col < ColCount());
  // The case setting is read once, so the whole sort uses one setting.
  const bool cs = fCaseSensitive;
  SortRows([&](int a, int b) { return CompareCellText(fModel->Cell(col, a), fModel->Cell(col, b), cs); });
}

void TStringRowGrid::IntegerSort(int col) {
  GL_ASSERT(col >= 0 && col < ColCount());
  // Each key once, not at every comparison.
  std::vector<int64_t> keys(RowCount());
  for (int r = 0; r < RowCount(); ++r) keys[r] = IntegerSortKey(fModel->Cell(col, r));
  // keys is indexed by pre-sort row number, which is exactly what the comparison receives.
  SortRows([&](int a, int b) { return keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0; });
}

void TStringRowGrid::CustomSort(const TCompareFunc& compare) {
  GL_ASSERT(bool(compare));
  // The owner's comparison sees the unchanged grid, so Cell(col, row) returns the values from
  // before the sort.
  SortRows([&](int a, int b) { return compare(*this, a, b); });
}

int TStringRowGrid::MaxVisibleRowCount() const {
  const int h = verticalHeader()->defaultSectionSize();
  // Only whole rows count: a 200-pixel viewport with 22-pixel rows gives 9. A row height of 0
  // gives 0.
  return h > 0 ? viewport()->height() / h : 0;
}

int TStringRowGrid::CurrentRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void TStringRowGrid::SetCurrentRow(int row) {
  // A row out of range is ignored silently.
  if (row < 0 || row >= RowCount()) return;
  // The current column is kept, or column 0 when there is no current index (column -1).
  const int col = std::max(0, currentIndex().column());
  selectionModel()->setCurrentIndex(fModel->index(row, col),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::vector<int> TStringRowGrid::SelectedRows() const {
  std::vector<int> rows;
  // selectedRows gives one index for each fully selected row. The list is sorted and duplicates
  // are removed.
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TStringRowGrid::SelectRows(int top, int bottom) {
  GL_ASSERT(top >= 0 && top <= bottom && bottom < RowCount());
  // With no columns there is no index to build a selection from.
  if (ColCount() == 0) return;
  const QItemSelection sel(fModel->index(top, 0), fModel->index(bottom, ColCount() - 1));
  selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // NoUpdate moves the current index to the top row without touching the selection just made.
  selectionModel()->setCurrentIndex(fModel->index(top, 0), QItemSelectionModel::NoUpdate);
}

void TStringRowGrid::SetSelectionColor(const QColor& color) {
  // Once set by the owner, the colours are no longer replaced on application palette changes.
  fSelectionColorsSet = true;
  fSelectionColor = color;
  ApplySelectionColors();
}

void TStringRowGrid::ResetSelectionColors() {
  fSelectionColorsSet = false;
  // The application palette is read for this widget's class, not from the grid's own palette,
  // which ApplySelectionColors has changed.
  const QPalette app = QApplication::palette(this);
  fSelectionColor = app.color(QPalette::Active, QPalette::Highlight);
  fSelFontColor = app.color(QPalette::Active, QPalette::HighlightedText);
  ApplySelectionColors();
}

void TStringRowGrid::SetSelFontColor(const QColor& color) {
  fSelectionColorsSet = true;
  fSelFontColor = color;
  ApplySelectionColors();
}

bool TStringRowGrid::event(QEvent* event) {
  // A new application palette (the Style menu) brings its own selection colours.
  if (event->type() == QEvent::ApplicationPaletteChange && !fSelectionColorsSet) ResetSelectionColors();
  return QTableView::event(event);
}

void TStringRowGrid::ApplySelectionColors() {
  // The same colours whether or not the grid has the focus.
  QPalette p = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, fSelectionColor);
    p.setColor(group, QPalette::HighlightedText, fSelFontColor);
  }
  // The palette is assigned last, after both groups carry the colours.
  setPalette(p);
}
