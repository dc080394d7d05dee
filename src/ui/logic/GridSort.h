#pragma once
// The ordering rules of the sortable string grid, free of any widget: the sort keys and the
// tie rule that keeps equal rows in their previous order whichever the direction.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

enum TSortDirection { sdAscending, sdDescending };

// One row to sort: its number before sorting and the text of its sort column.
struct RowSortItem {
  int RowNum;
  QString ColValue;
};
using TSortList = std::vector<RowSortItem>;

// The integer in front of the first blank of a cell ("12 x" gives 12); 0 when that part is
// not a number.
int64_t IntegerSortKey(QStringView cell);

// Sorts row numbers by a three-way comparison of two row numbers (negative, 0, positive),
// negated for descending; ties go by row number, always ascending. The comparison need not
// be consistent: the sort stays within bounds whatever it answers.
template <class Compare>
void SortRowNumbers(std::vector<int>& rows, TSortDirection direction, Compare compare) {
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    const int c = compare(a, b);
    if (c != 0) return direction == sdDescending ? c > 0 : c < 0;
    return a < b;
  });
}

// The text order of the grid's plain sort.
int CompareCellText(const QString& a, const QString& b, bool caseSensitive);
