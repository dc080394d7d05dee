#pragma once
// The ordering rules of the sortable string grid, free of any widget: the direction and the
// tie rule that keeps equal rows in their previous order whichever it is. The cell keys are
// the row sort's (common/RowSort.h).

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/RowSort.h"

enum TSortDirection { sdAscending, sdDescending };

// Sorts row numbers by a three-way comparison of two row numbers (negative, 0, positive),
// negated for descending; ties go by row number, always ascending. The comparison need not
// be consistent (result texts within the tie tolerance): the sort stays within bounds
// whatever it answers.
template <class Compare>
void SortRowNumbers(std::vector<int>& rows, TSortDirection direction, Compare compare) {
  SortRowPositions(rows, compare, direction == sdDescending);
}
