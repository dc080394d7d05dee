/*
 * Exposes a grid's string model as racer rows with bounds-checked cells, and runs the class/gender
 * sort that reorders that model once the race order dialog is confirmed.
 */
#include "scoring/startorder/widgets/GridRacerRows.h"

#include "common/Assert.h"
#include "scoring/startorder/ClassOrder.h"
#include "scoring/startorder/widgets/ClassSortDialog.h"
#include "ui/StringRowGrid.h"
#include "ui/logic/StringRowModel.h"

int TGridRacerRows::RowCount() const {
  return fModel.RowCount();
}

QString TGridRacerRows::Cell(int col, int row) const {
  GL_ASSERT(row >= 0 && row < fModel.RowCount() && col >= 0 && col < fModel.ColCount());
  return fModel.Cell(col, row);
}

bool ClassGenderSort(TStringRowGrid& grid, TRaceType raceType, QWidget* parent) {
  TClassSortDialog dlg(parent);
  if (!dlg.Execute(false)) return false;
  grid.SetSortColumn(-1);
  grid.SetSortSelected(false);
  grid.SetSortDirection(sdAscending);
  const TGridRacerRows rows(grid.Model(), raceType);
  const std::vector<int> positions = AllRows(rows.RowCount());
  const std::vector<int> order = ClassPriorityOrder(rows, positions);
  // The model is reordered only when the class priority order differs from the current row order.
  if (order != positions) grid.Model().Reorder(positions, order);
  return true;
}
