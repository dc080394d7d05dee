#pragma once
// How the racer list sorts: which comparison each column of the racer grid uses, the one
// dispatch behind a click on a column header, the Sort menu and gatelog-cli racers, and the
// names the command line gives the sort keys.
//
// Every order reads each key once and sorts with SortRowPositions: result texts within the
// tie tolerance compare equal, which is no strict weak ordering.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class IRacerRows;

// What the racer list can be sorted by: a column, or an order of its own.
enum class TRacerSortKey {
  StartNumber,
  Bib,
  ID,
  YearOfBirth,
  AgeClass,
  Gender,
  Nation,
  Team,
  Name,
  SeedPoints,
  Run1,
  Run2,
  Combined,
  RacePoints,
  ClassGender,  // the race order of the classes
  Bibbo,        // run-1 results, the top seeds reversed
  Random,
};

// "start", "bib", "id", "yob", "class", "gender", "nation", "team", "name", "points", "run1",
// "run2", "combined", "race-points", "class-gender", "bibbo", "random".
QString RacerSortKeyName(TRacerSortKey key);
std::optional<TRacerSortKey> RacerSortKeyOfName(const QString& name);
QStringList RacerSortKeyNames();
// The grid column a key sorts in a race of that many runs; -1 for the orders of their own and
// for Run 2 and Combined in a one-run race.
int RacerSortColumn(TRacerSortKey key, int runs);

// The rows at positions in the order of column col (0 .. the race points column):
// - start number, bib, year of birth: the number before the first blank (0 when none);
// - race points: smaller first, a cell that is no number counts 1000.99 (after every number);
// - seed points: smaller first, a cell that is no number counts 999.99;
// - age class: the number after "U" (CompareAgeRows);
// - run 1, run 2, combined: the result order of that column (CompareResultRows; in a Jump
//   race the distances, longer first, and for the best jump the sum of both);
// - every other column: its text without regard to case.
// Descending negates the comparison. Rows that compare equal keep their order in both
// directions, except in the run columns, whose comparison ends with the rows' positions: a
// descending run column is the exact reverse of the ascending one.
std::vector<int> RacerColumnOrder(const IRacerRows& rows, std::vector<int> positions, int col,
                                  bool descending = false);
