/*
 * Builds racer rows as texts in the grid's columns. The number of columns follows the race type's
 * run count. TRacerRowTable keeps every row padded to that width and can reorder rows by a
 * permutation. RacerRowTexts turns one racer record into the cells from StartNum up to Total.
 */
#include "scoring/RacerRows.h"

#include <numeric>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/Records.h"
#include "eventdata/TimeClass.h"

// Example: with two runs, race points go in column 13, after Total (12); with one run, in column
// 11, where Run2 would otherwise be.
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
  // The row is sized to the full width before copying, so a short cell list leaves the remaining
  // cells blank.
  TRow row(ColCount());
  std::copy(cells.begin(), cells.end(), row.begin());
  fRows.push_back(std::move(row));
  return RowCount() - 1;
}

int TRacerRowTable::AppendRow(TRow row) {
  GL_ASSERT(static_cast<int>(row.size()) <= ColCount());
  row.resize(ColCount());
  fRows.push_back(std::move(row));
  return RowCount() - 1;
}

void TRacerRowTable::Reorder(const std::vector<int>& order) {
  GL_ASSERT(static_cast<int>(order.size()) == RowCount());
  // Each index must be in range and not seen before, so a duplicate or out-of-range entry fails
  // before any row is moved.
  std::vector<bool> seen(order.size());
  for (int i : order) {
    GL_ASSERT(i >= 0 && i < RowCount() && !seen[i]);
    seen[i] = true;
  }
  std::vector<TRow> rows;
  rows.reserve(fRows.size());
  // The moved-from rows are discarded when fRows is replaced on the next line.
  for (int i : order) rows.push_back(std::move(fRows[i]));
  fRows = std::move(rows);
}

QString StartNumberText(const TSkiRacerRecord& racer, int raceRun) {
  GL_ASSERT(raceRun == 1 || raceRun == 2);
  // srStartNums is zero-based, so run 1 reads index 0.
  QString s = QString::number(racer.srStartNums[raceRun - 1]);
  if (racer.srSnowSeed && raceRun == 1) s += QStringLiteral(" *");
  return s;
}

QStringList RacerRowTexts(const TSkiRacerRecord& racer, TRaceType raceType, bool fisLevel, int run) {
  GL_ASSERT(run == 1 || run == 2);
  GL_ASSERT(racer.srRunTime != nullptr);
  // A non-const reference because GetRunTime may compute and store a missing run time.
  TRunTime& times = *racer.srRunTime;
  const bool jump = raceType == Jump;
  QStringList row = {StartNumberText(racer, run),
                     racer.GetBib(),
                     fisLevel ? racer.GetFISNum() : racer.GetUSSANum(),
                     racer.srYearOfBirth >= 1900 ? QString::number(racer.srYearOfBirth) : QString(),
                     racer.GetAgeClass(),
                     GenderLetter(racer.srGender),
                     racer.GetNation(),
                     racer.GetTeam(),
                     racer.GetName(),
                     FormatFixed(RacerSeedPoints(racer, fisLevel, raceType), 2),
                     jump ? times.GetDistance(1) : times.GetRunTime(1)};
  // run only selects the start number; both run columns and the total are filled whichever run is
  // given.
  if (RaceTypeRuns(raceType) == 2) {
    row << (jump ? times.GetDistance(2) : times.GetRunTime(2));
    row << (jump ? times.Best() : times.Total());
  }
  return row;
}

std::vector<int> AllRows(int count) {
  std::vector<int> rows(count);
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}
