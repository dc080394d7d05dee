#pragma once
// The columns of the spreadsheet export: the racer view's 56 fields in their natural order,
// what kind of value each holds (which decides its cells), and the eight factory column lists.
// A column list is a list of these names; reading one keeps the known names once each, in
// their order.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// How a column's stored value becomes a cell.
enum class TExportKind {
  Text,       // as stored, always text
  Number,     // integer or real as stored
  Gender,     // 0 "Women", 1 "Men", anything else as stored
  TimeOfDay,  // a start, finish or split time of day: the full-precision time text when > 0
  RunTime,    // a run time: hundredths when > 0
  SplitTime,  // hundredths when the run's splits are net times, else a time of day
  LastName,   // worked out from Name
  FirstName,  // worked out from Name
};

struct TExportColumn {
  const char* name;
  TExportKind kind;
  int run = 0;  // the run of a split time (1 or 2)
};

inline constexpr int kExportColumnCount = 56;
inline constexpr int kExportListCount = 8;

// Column indexes the cells and the sort need.
namespace ExportCol {
inline constexpr int Name = 9;
inline constexpr int LastName = 10;
inline constexpr int FirstName = 11;
inline constexpr int Gender = 6;
inline constexpr int IsNetSplit1 = 37;
inline constexpr int IsNetSplit2 = 50;
}  // namespace ExportCol

const std::array<TExportColumn, kExportColumnCount>& ExportColumns();
// The column of that name (exact, as the view spells it); -1 for none.
int ExportColumnIndex(QStringView name);
QString ExportColumnName(int column);
// All 56 names in natural order.
QStringList ExportColumnNames();

// The known names of a list, each once, in the list's order: an unknown or repeated name would
// set the grid and the list apart.
QStringList KnownExportColumns(const QStringList& names);

struct TFactoryExportList {
  QString name;
  QStringList columns;
};
// "Racers", "Results", "Run 1", "Run 2", "Start Run 1", "Start Run 2", "User 1", "User 2".
const std::array<TFactoryExportList, kExportListCount>& FactoryExportLists();
// The index of the factory list "Results".
inline constexpr int kResultsListIndex = 1;
