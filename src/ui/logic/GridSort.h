#pragma once
// The ordering rules of the sortable string grid, free of any widget: the sort keys and the
// tie rule that keeps equal rows in their previous order whichever the direction.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/RowSort.h"

enum TSortDirection { sdAscending, sdDescending };

// The integer in front of the first blank of a cell ("12 x" gives 12); 0 when that part is
// not a number.
int64_t IntegerSortKey(QStringView cell);

// Sorts row numbers by a three-way comparison of two row numbers (negative, 0, positive),
// negated for descending; ties go by row number, always ascending. The comparison need not
// be consistent (result texts within the tie tolerance): the sort stays within bounds
// whatever it answers.
template <class Compare>
void SortRowNumbers(std::vector<int>& rows, TSortDirection direction, Compare compare) {
  SortRowPositions(rows, compare, direction == sdDescending);
}

// The text order of the grid's plain sort.
int CompareCellText(const QString& a, const QString& b, bool caseSensitive);
