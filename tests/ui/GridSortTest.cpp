/*
 * Tests the grid sort helpers and the string row model without any widgets. IntegerSortKey reads a
 * leading integer from a cell. SortRowNumbers orders a vector of row numbers with a three-way
 * comparison and a direction, and keeps tied rows in their given order. TStringRowModel holds rows
 * of strings and supports moving, deleting, reordering and replacing them; the tests check the
 * resulting cell order and the signals it emits.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ui/logic/GridSort.h"
#include "ui/logic/StringRowModel.h"

// The key is the number up to the first blank or the end; a leading blank, a non-digit start or
// letters stuck to the number give 0.
TEST(GridSort, IntegerKeyIsTheNumberBeforeTheFirstBlank) {
  EXPECT_EQ(IntegerSortKey(u"9"), 9);
  EXPECT_EQ(IntegerSortKey(u"12 x"), 12);
  EXPECT_EQ(IntegerSortKey(u"7 *"), 7);
  EXPECT_EQ(IntegerSortKey(u"-3"), -3);
  EXPECT_EQ(IntegerSortKey(u""), 0);
  EXPECT_EQ(IntegerSortKey(u"x 12"), 0);
  EXPECT_EQ(IntegerSortKey(u" 12"), 0);
  EXPECT_EQ(IntegerSortKey(u"12x"), 0);
}

TEST(GridSort, TiesKeepTheirOrderInBothDirections) {
  // Keys by row: rows 1, 3 and 4 tie.
  const std::vector<int> key = {5, 2, 9, 2, 2, 1};
  // Returns a negative, zero or positive value like strcmp; rows 1, 3 and 4 tie on key 2.
  auto cmp = [&](int a, int b) { return key[a] - key[b]; };
  std::vector<int> rows = {0, 1, 2, 3, 4, 5};
  SortRowNumbers(rows, sdAscending, cmp);
  EXPECT_EQ(rows, (std::vector<int>{5, 1, 3, 4, 0, 2}));
  rows = {0, 1, 2, 3, 4, 5};
  SortRowNumbers(rows, sdDescending, cmp);
  // Descending reverses the key order but not the tie order, so 1, 3, 4 stay in that sequence.
  EXPECT_EQ(rows, (std::vector<int>{2, 0, 1, 3, 4, 5}));
}

TEST(GridSort, InconsistentComparisonStaysInBounds) {
  // A comparison that contradicts itself must not break the sort; every row survives.
  std::vector<int> rows(2000);
  for (int i = 0; i < 2000; ++i) rows[i] = i;
  // The lambda is not a valid order; the test checks only that the result is still a permutation
  // of 0..1999.
  SortRowNumbers(rows, sdAscending, [](int a, int b) { return (a * 7 + b * 13) % 3 - 1; });
  std::vector<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(sorted[i], i);
}

class StringRowModelTest : public testing::Test {
 protected:
  void SetUp() override {
    model.SetColCount(2);
    for (const char* r : {"a", "b", "c", "d", "e"}) model.AddRow({QString::fromLatin1(r), QString()});
  }
  // Joins column 0 so that the row order reads as one string.
  QString Order() const {
    QString s;
    for (int r = 0; r < model.RowCount(); ++r) s += model.Cell(0, r);
    return s;
  }
  TStringRowModel model;
};

TEST_F(StringRowModelTest, MoveRowAndBlock) {
  // Row 0 is taken out and reinserted so that it ends at index 3: "abcde" becomes "bcdae".
  model.MoveRow(0, 3);
  EXPECT_EQ(Order(), "bcdae");
  model.MoveRow(4, 0);
  EXPECT_EQ(Order(), "ebcda");
  // Block of rows 1..2 so that it starts at row 3, then back to the top.
  model.MoveBlock(1, 2, 3);
  // "bc" leaves "eda", and putting it at index 3 gives "eda" + "bc".
  EXPECT_EQ(Order(), "edabc");
  // Rows 3..4 ("bc") go to the top: "bc" + "eda".
  model.MoveBlock(3, 4, 0);
  EXPECT_EQ(Order(), "bceda");
  // Moving the whole table to its own start changes nothing.
  model.MoveBlock(0, 4, 0);
  EXPECT_EQ(Order(), "bceda");
}

TEST_F(StringRowModelTest, DeleteLastRowShortens) {
  model.DeleteRow(4);
  EXPECT_EQ(model.RowCount(), 4);
  EXPECT_EQ(Order(), "abcd");
  model.DeleteRow(0);
  EXPECT_EQ(Order(), "bcd");
}

TEST_F(StringRowModelTest, BulkChangesSignalOneRange) {
  QSignalSpy changed(&model, &TStringRowModel::dataChanged);
  // Row 1 takes old row 4 (e), row 3 takes row 1 (b) and row 4 takes row 3 (d), giving "aecbd".
  // One dataChanged signal spans rows 1 to 4.
  model.Reorder({1, 3, 4}, {4, 1, 3});
  EXPECT_EQ(Order(), "aecbd");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 4);
  QSignalSpy reset(&model, &TStringRowModel::modelReset);
  // SetRows replaces all rows and emits a single modelReset.
  model.SetRows({{"x", "1"}, {"y"}});
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model.RowCount(), 2);
  EXPECT_EQ(model.Cell(1, 1), "");  // short rows are padded
}

TEST_F(StringRowModelTest, OutOfRangeIsAProgrammingError) {
  EXPECT_ANY_THROW(model.Cell(0, 5));
  // A two-row block starting at row 4 would run past the last of five rows.
  EXPECT_ANY_THROW(model.MoveBlock(3, 4, 4));
  EXPECT_ANY_THROW(model.DeleteRow(-1));
}
