/*
 * Tests SortRowPositions, which orders a vector of row numbers by a three-way comparison, with an
 * optional descending flag. Rows whose keys compare equal must keep their original positions in
 * both directions. For comparisons that form a cycle or follow no order at all, the sort must
 * still return every row exactly once, with no row comparing after the next, and a second sort
 * must change nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "scoring/RacerRows.h"
#include "common/RowSort.h"

namespace {

// Every row before the next one by the comparison.
template <class Compare>
bool EachBeforeNext(const std::vector<int>& rows, Compare compare) {
  // Stops one short of the end. An empty or one-row vector passes with no comparisons made.
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    if (compare(rows[i], rows[i + 1]) > 0) return false;
  return true;
}

}  // namespace

// Key 0 is at row 3, key 1 at rows 1 and 4, and key 2 at rows 0, 2 and 5. Descending puts the 2s
// first as 0, 2, 5, so equal rows are not reversed.
TEST(RowSortTest, EqualRowsKeepTheirPositionsInBothDirections) {
  const std::vector<int> key{2, 1, 2, 0, 1, 2};
  auto compare = [&](int a, int b) { return key[a] - key[b]; };
  std::vector<int> rows = AllRows(6);
  SortRowPositions(rows, compare);
  EXPECT_EQ(rows, (std::vector<int>{3, 1, 4, 0, 2, 5}));
  rows = AllRows(6);
  SortRowPositions(rows, compare, true);
  EXPECT_EQ(rows, (std::vector<int>{0, 2, 5, 1, 4, 3}));
}

TEST(RowSortTest, AComparisonWithACycleStillGivesAnOrderThatStays) {
  // 0 before 2, 2 before 1, 1 before 0: no order satisfies all three.
  auto compare = [](int a, int b) {
    if (a == b) return 0;
    const bool forward = (a == 0 && b == 2) || (a == 2 && b == 1) || (a == 1 && b == 0);
    return forward ? -1 : 1;
  };
  // Three starting orders check that the result stays stable for the cycle whatever order the rows
  // begin in.
  for (std::vector<int> rows : {std::vector<int>{0, 1, 2}, {2, 1, 0}, {1, 2, 0}}) {
    SortRowPositions(rows, compare);
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // Sorting a copy back to 0..2 proves that no row was lost or duplicated.
    EXPECT_EQ(sorted, AllRows(3));
    EXPECT_TRUE(EachBeforeNext(rows, compare));
    std::vector<int> again = rows;
    SortRowPositions(again, compare);
    EXPECT_EQ(again, rows);
  }
}

TEST(RowSortTest, AnArbitraryComparisonStaysInBoundsAndKeepsEveryRow) {
  // A comparison with no order at all: the sign of each pair from a hash.
  auto compare = [](int a, int b) {
    if (a == b) return 0;
    const uint64_t lo = std::min(a, b), hi = std::max(a, b);
    // The sign depends only on the unordered pair, through the top bit of a mix of both values.
    const bool loFirst = ((lo * 0x9E3779B97F4A7C15ull) ^ (hi * 0xC2B2AE3D27D4EB4Full)) >> 63;
    // Swapping a and b flips the answer, so the comparison is antisymmetric though it has no
    // consistent order.
    return (a == static_cast<int>(lo)) == loFirst ? -1 : 1;
  };
  // 3000 rows in reverse order start the sort far from any order it might settle on.
  std::vector<int> rows = AllRows(3000);
  std::reverse(rows.begin(), rows.end());
  SortRowPositions(rows, compare);
  std::vector<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, AllRows(3000));
  EXPECT_TRUE(EachBeforeNext(rows, compare));
  std::vector<int> again = rows;
  SortRowPositions(again, compare);
  EXPECT_EQ(again, rows);
}
