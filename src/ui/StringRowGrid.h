#pragma once
// The sortable string grid of the racer list and the console's finished list: a table of
// texts that selects whole rows, sorts by header clicks or by the owner's choice of
// comparison (text, integer or the owner's own), keeps rows with equal values in their
// previous order in both directions, and moves and deletes rows by position.
//
// Rows count data rows only, from 0; the header is the view's. Cells are addressed
// (column, row) as Cell(col, row).

#include <QColor>
#include <QTableView>

#include <functional>
#include <vector>

#include "ui/logic/GridSort.h"
#include "ui/logic/StringRowModel.h"

class TStringRowGrid : public QTableView {
  Q_OBJECT
 public:
  // Three-way comparison of two rows (by their positions before the sort).
  using TCompareFunc = std::function<int(const TStringRowGrid& grid, int row1, int row2)>;

  explicit TStringRowGrid(QWidget* parent = nullptr);

  TStringRowModel& Model() { return *fModel; }
  const TStringRowModel& Model() const { return *fModel; }

  // Contents.
  int RowCount() const { return fModel->RowCount(); }
  void SetRowCount(int rows) { fModel->SetRowCount(rows); }
  int ColCount() const { return fModel->ColCount(); }
  void SetColCount(int cols) { fModel->SetColCount(cols); }
  const QString& Cell(int col, int row) const { return fModel->Cell(col, row); }
  void SetCell(int col, int row, const QString& text) { fModel->SetCell(col, row, text); }
  QStringList Row(int row) const { return fModel->Row(row); }
  void SetRow(int row, const QStringList& cells) { fModel->SetRow(row, cells); }
  int AddRow(const QStringList& cells) { return fModel->AddRow(cells); }
  void SetRows(std::vector<TStringRowModel::TRow> rows) { fModel->SetRows(std::move(rows)); }
  void Clear() { fModel->Clear(); }
  // Header texts (their number sets the column count when larger).
  void SetHeader(const QStringList& header) { fModel->SetHeader(header); }
  void SetColWidths(const std::vector<int>& widths);

  // Sorting of the data rows (or the selected ones with SortSelected) in SortDirection.
  void Sort(int col);
  void IntegerSort(int col);
  void CustomSort(const TCompareFunc& compare);

  bool CaseSensitive() const { return fCaseSensitive; }
  void SetCaseSensitive(bool on) { fCaseSensitive = on; }
  // The column of the header's sort mark (-1: none).
  int SortColumn() const { return fColumn; }
  void SetSortColumn(int col);
  TSortDirection SortDirection() const { return fDirection; }
  void SetSortDirection(TSortDirection direction);
  bool SortSelected() const { return fSortSelected; }
  void SetSortSelected(bool on) { fSortSelected = on; }
  bool ShowHourGlass() const { return fShowHourGlass; }
  void SetShowHourGlass(bool on) { fShowHourGlass = on; }
  // Header clicks go to this handler instead of sorting.
  void SetFixedCellClickHandler(std::function<void(int col)> handler) { fFixedCellClick = std::move(handler); }

  // Rows by position.
  void DeleteRow(int row) { fModel->DeleteRow(row); }
  void MoveRow(int fromIndex, int toIndex) { fModel->MoveRow(fromIndex, toIndex); }
  void MoveBlock(int topRow, int bottomRow, int destRow) { fModel->MoveBlock(topRow, bottomRow, destRow); }
  // Rows that fit in the visible area.
  int MaxVisibleRowCount() const;

  // Selection.
  int CurrentRow() const;
  void SetCurrentRow(int row);
  std::vector<int> SelectedRows() const;
  void SelectRows(int top, int bottom);

  QColor SelectionColor() const { return fSelectionColor; }
  void SetSelectionColor(const QColor& color);
  QColor SelFontColor() const { return fSelFontColor; }
  void SetSelFontColor(const QColor& color);
  // Whether the owner set the selection colours; otherwise they follow the application's.
  bool SelectionColorsSet() const { return fSelectionColorsSet; }
  // Back to the application's selection colours, following its style again.
  void ResetSelectionColors();

 signals:
  // A header was clicked: SortColumn and SortDirection are set; the owner sorts. With no
  // one listening the grid sorts the column as text itself.
  void ColumnSort(int col);

 protected:
  bool event(QEvent* event) override;

 private:
  void HeaderClicked(int col);
  template <class Compare>
  void SortRows(Compare compare);
  std::vector<int> RowsToSort() const;
  void ApplySelectionColors();

  TStringRowModel* fModel;
  bool fCaseSensitive = false;
  int fColumn = -1;
  TSortDirection fDirection = sdAscending;
  bool fSortSelected = false;
  bool fShowHourGlass = true;
  QColor fSelectionColor;
  QColor fSelFontColor;
  bool fSelectionColorsSet = false;  // by the owner; otherwise they follow the application's
  std::function<void(int)> fFixedCellClick;
};
