#pragma once
// Racers as rows of texts, in the columns of the main window's racer grid. The result and
// class comparisons read these texts (what the user sees), never the stored times, so the
// grid, the printed reports and the command-line front end all order racers the same way.
//
// Rows are addressed by their position, 0 = first racer row (the grid's header is not a row).

#include <QString>
#include <QStringList>

#include <vector>

#include "eventdata/Enums.h"

struct TSkiRacerRecord;

// The racer grid's columns. A two-run race has 14 columns; a one-run race has 12 and shows
// race points in column 11. In a Jump race Run1, Run2 and Total hold the two distances and
// the best one.
namespace RacerCol {
constexpr int StartNum = 0;  // start number, " *" after it for a snow seed
constexpr int Bib = 1;
constexpr int IDNum = 2;
constexpr int YOB = 3;
constexpr int AgeClass = 4;
constexpr int Gender = 5;  // "F", "M"
constexpr int Nation = 6;
constexpr int Team = 7;
constexpr int Name = 8;
constexpr int SeedPts = 9;
constexpr int Run1 = 10;
constexpr int Run2 = 11;   // two runs only
constexpr int Total = 12;  // two runs only
}  // namespace RacerCol

// "St #": the racer's start number of the run, with " *" for a snow-seeded racer in run 1.
QString StartNumberText(const TSkiRacerRecord& racer, int raceRun);

// The race points column (13 for two runs, 11 for one) and the number of columns.
int RacePtsColumn(int runs);
int RacerColumnCount(int runs);

// Read access to a table of racer rows of one race.
class IRacerRows {
 public:
  virtual ~IRacerRows() = default;
  virtual TRaceType RaceType() const = 0;
  virtual int RowCount() const = 0;
  // A cell outside the table is a broken contract.
  virtual QString Cell(int col, int row) const = 0;
};

// The plain table: what the reports and the command-line front end build from the racers.
class TRacerRowTable : public IRacerRows {
 public:
  using TRow = std::vector<QString>;

  explicit TRacerRowTable(TRaceType raceType = TwoRunGS);

  TRaceType RaceType() const override { return fRaceType; }
  int Runs() const;
  int ColCount() const { return RacerColumnCount(Runs()); }
  int RowCount() const override { return static_cast<int>(fRows.size()); }
  QString Cell(int col, int row) const override;
  void SetCell(int col, int row, const QString& text);
  QStringList Row(int row) const;
  // Missing cells are blank; cells past the last column are a broken contract. Returns the
  // new row's position.
  int AddRow(const QStringList& cells);
  int AppendRow(TRow row);

  // Puts the rows in a new order: row i afterwards is the row at order[i] before; order is a
  // permutation of 0..RowCount() - 1.
  void Reorder(const std::vector<int>& order);

 private:
  TRaceType fRaceType;
  std::vector<TRow> fRows;
};

// The racer grid's texts of a racer, columns StartNum .. Total (Run1 for one run), the race
// points left to the caller: the start number of the given run (" *" after it for a snow seed
// in run 1), the FIS number in a FIS-level race and the national number otherwise, the year of
// birth from 1900, the gender letter, the seed points with two decimals, the run texts and the
// total (in a Jump race the distances and the best one). The racer's run times must be set.
QStringList RacerRowTexts(const TSkiRacerRecord& racer, TRaceType raceType, bool fisLevel, int run);

// The positions 0..count - 1 in order.
std::vector<int> AllRows(int count);
