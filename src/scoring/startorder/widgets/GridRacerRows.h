#pragma once
// The racer grid's rows as a table of racer rows, so that the grid sorts with the same result
// and class comparisons as the reports:
//
//   TGridRacerRows rows(grid.Model(), raceType);
//   grid.CustomSort([&](const TStringRowGrid&, int a, int b) { return CompareResultRows(rows, a, b, rtRun1);
//   });

#include "eventdata/Enums.h"
#include "scoring/RacerRows.h"

class TStringRowModel;
class TStringRowGrid;
class QWidget;

class TGridRacerRows : public IRacerRows {
 public:
  TGridRacerRows(const TStringRowModel& model, TRaceType raceType) : fModel(model), fRaceType(raceType) {}

  TRaceType RaceType() const override { return fRaceType; }
  int RowCount() const override;
  QString Cell(int col, int row) const override;

 private:
  const TStringRowModel& fModel;
  TRaceType fRaceType;
};

// The "Class/Gender" sort: the race order dialog, and when it is confirmed the whole grid
// sorted ascending by class priority with the header's sort mark cleared. Returns whether
// it was confirmed.
bool ClassGenderSort(TStringRowGrid& grid, TRaceType raceType, QWidget* parent);
