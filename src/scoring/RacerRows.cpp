#include "scoring/RacerRows.h"

#include <numeric>

#include "common/Assert.h"
#include "eventdata/RaceTypes.h"

int RacePtsColumn(int runs) {
  return runs == 2 ? 13 : 11;
}

int RacerColumnCount(int runs) {
  return RacePtsColumn(runs) + 1;
}

TRacerRowTable::TRacerRowTable(TRaceType raceType) : fRaceType(raceType) {}

int TRacerRowTable::Runs() const {
  return RaceTypeRuns(fRaceType);
}

QString TRacerRowTable::Cell(int col, int row) const {
  GL_ASSERT(row >= 0 && row < RowCount() && col >= 0 && col < ColCount());
  return fRows[row][col];
}

void TRacerRowTable::SetCell(int col, int row, const QString& text) {
  GL_ASSERT(row >= 0 && row < RowCount() && col >= 0 && col < ColCount());
  fRows[row][col] = text;
}

QStringList TRacerRowTable::Row(int row) const {
  GL_ASSERT(row >= 0 && row < RowCount());
  return QStringList(fRows[row].begin(), fRows[row].end());
}

int TRacerRowTable::AddRow(const QStringList& cells) {
  GL_ASSERT(cells.size() <= ColCount());
  TRow row(ColCount());
  std::copy(cells.begin(), cells.end(), row.begin());
  fRows.push_back(std::move(row));
  return RowCount() - 1;
}

void TRacerRowTable::Reorder(const std::vector<int>& order) {
  GL_ASSERT(static_cast<int>(order.size()) == RowCount());
  std::vector<bool> seen(order.size());
  for (int i : order) {
    GL_ASSERT(i >= 0 && i < RowCount() && !seen[i]);
    seen[i] = true;
  }
  std::vector<TRow> rows;
  rows.reserve(fRows.size());
  for (int i : order) rows.push_back(std::move(fRows[i]));
  fRows = std::move(rows);
}

std::vector<int> AllRows(int count) {
  std::vector<int> rows(count);
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}
