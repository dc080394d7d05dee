/*
 * Tests TStringRowGrid, a table view over TStringRowModel. It covers header-click sorting, text,
 * integer and custom sorts, sorting only the selected rows, block moves, deletion and selection
 * colours. The fixture fills five rows in which names repeat with different bibs, so each expected
 * order also shows that ties keep their previous positions. Header clicks go through the real
 * header viewport, so those tests show the grid first; direct sort calls work without showing it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "UiTestApp.h"
#include "ui/StringRowGrid.h"

namespace {

class StringRowGridTest : public TUiTest {
 protected:
  void SetUp() override {
    UiApp();
    grid.SetHeader({"Bib", "Name", "Time"});
    // Equal names are told apart by their bib.
    for (auto [bib, name] : {std::pair{"12 x", "Moser"}, {"9", "Achs"}, {"3", "moser"}, {"25", "Achs"}, {"7", "Berg"}})
      grid.AddRow({bib, name, ""});
  }
  QString Col(int col) const {
    QStringList out;
    // Joins one column, top to bottom, with commas.
    for (int r = 0; r < grid.RowCount(); ++r) out << grid.Cell(col, r);
    return out.join(',');
  }
  void ClickHeader(int col) {
    QHeaderView* h = grid.horizontalHeader();
    // Clicks 5 pixels inside the left edge of the section, in viewport coordinates.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 5, 5));
  }
  TStringRowGrid grid;
};

}  // namespace

TEST_F(StringRowGridTest, SameHeaderTwiceSortsDescendingAndTiesKeepTheirOrder) {
  ASSERT_TRUE(ShowActive(&grid));
  ClickHeader(1);
  EXPECT_EQ(grid.SortColumn(), 1);
  EXPECT_EQ(grid.SortDirection(), sdAscending);
  // The default text sort ignores case, so "Moser" and "moser" tie and keep the order of rows 0
  // and 2.
  EXPECT_EQ(Col(1), "Achs,Achs,Berg,Moser,moser");
  EXPECT_EQ(Col(0), "9,25,7,12 x,3");  // ties by previous position
  // A second click on the same column flips the direction.
  ClickHeader(1);
  EXPECT_EQ(grid.SortDirection(), sdDescending);
  EXPECT_EQ(Col(1), "Moser,moser,Berg,Achs,Achs");
  EXPECT_EQ(Col(0), "12 x,3,7,9,25");  // still in their previous order
  EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_EQ(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  ClickHeader(0);
  EXPECT_EQ(grid.SortDirection(), sdAscending);  // another column starts ascending
}

TEST_F(StringRowGridTest, HeaderClickLeavesTheSortToTheOwnerWhenAsked) {
  QSignalSpy spy(&grid, &TStringRowGrid::ColumnSort);
  grid.SetSortSelected(true);
  ASSERT_TRUE(ShowActive(&grid));
  // With SortSelected on, a header click emits ColumnSort with the column and turns SortSelected
  // off instead of sorting; the owner then does the sorting.
  ClickHeader(0);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 0);
  EXPECT_FALSE(grid.SortSelected());
  EXPECT_EQ(Col(0), "12 x,9,3,25,7");  // nothing sorted yet
  grid.IntegerSort(0);
  // The integer keys 12, 9, 3, 25, 7 sort to 3, 7, 9, 12, 25.
  EXPECT_EQ(Col(0), "3,7,9,12 x,25");
}

TEST_F(StringRowGridTest, IntegerSortPutsNineBeforeTwelve) {
  grid.Sort(0);  // as text "12 x" < "25" < "3" < "7" < "9"
  EXPECT_EQ(Col(0), "12 x,25,3,7,9");
  grid.IntegerSort(0);
  EXPECT_EQ(Col(0), "3,7,9,12 x,25");
  grid.SetSortDirection(sdDescending);
  grid.IntegerSort(0);
  // Descending uses the same keys in reverse.
  EXPECT_EQ(Col(0), "25,12 x,9,7,3");
}

TEST_F(StringRowGridTest, CaseSensitiveTextSort) {
  grid.SetCaseSensitive(true);
  grid.Sort(1);
  EXPECT_EQ(Col(1), "Achs,Achs,Berg,Moser,moser");
  grid.SetSortDirection(sdDescending);
  grid.Sort(1);
  // 'M' comes before 'm' in character order, so a case-sensitive sort separates the two names.
  EXPECT_EQ(Col(1), "moser,Moser,Berg,Achs,Achs");
}

TEST_F(StringRowGridTest, CustomSortSeesRowsByTheirPositionBeforeTheSort) {
  // By name length, then ties by previous position.
  grid.CustomSort([](const TStringRowGrid& g, int a, int b) {
    // The comparator gets row numbers from before the sort. The length-4 names (rows 1, 3, 4) come
    // first in their previous order, then the length-5 names from rows 0 and 2.
    return static_cast<int>(g.Cell(1, a).size() - g.Cell(1, b).size());
  });
  EXPECT_EQ(Col(1), "Achs,Achs,Berg,Moser,moser");
  EXPECT_EQ(Col(0), "9,25,7,12 x,3");
}

TEST_F(StringRowGridTest, SortSelectedReordersOnlyTheSelectedRows) {
  // Only positions 1..3 are reordered: 9, 3, 25 become 3, 9, 25, while rows 0 and 4 stay put.
  grid.SelectRows(1, 3);  // 9, 3, 25
  grid.SetSortSelected(true);
  grid.IntegerSort(0);
  EXPECT_EQ(Col(0), "12 x,3,9,25,7");
  // A single selected row is nothing to sort.
  grid.SelectRows(0, 0);
  grid.IntegerSort(0);
  EXPECT_EQ(Col(0), "12 x,3,9,25,7");
}

TEST_F(StringRowGridTest, MoveBlockAndRowKeepTheSelectionOnTheRows) {
  grid.SelectRows(0, 1);  // 12 x, 9
  // Rows 0..1 move to start at row 3, giving "3,25,7" then "12 x,9", and the selection follows
  // them to rows 3 and 4.
  grid.MoveBlock(0, 1, 3);
  EXPECT_EQ(Col(0), "3,25,7,12 x,9");
  EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{3, 4}));
  // Row 4 ("9") moves to the top and the others shift down.
  grid.MoveRow(4, 0);
  EXPECT_EQ(Col(0), "9,3,25,7,12 x");
}

TEST_F(StringRowGridTest, DeletingTheLastRowShortensTheGrid) {
  grid.DeleteRow(4);
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.model()->rowCount(), 4);
  grid.SetCurrentRow(3);
  grid.DeleteRow(3);
  EXPECT_EQ(Col(0), "12 x,9,3");
  // After deleting the current row, the current row must point inside the shortened grid.
  EXPECT_LT(grid.CurrentRow(), 3);
}

TEST_F(StringRowGridTest, FiveThousandRowsSortAndKeepEveryRow) {
  std::vector<TStringRowModel::TRow> rows;
  for (int i = 0; i < 5000; ++i)
    rows.push_back({QString::number((i * 7919) % 1000) + " *", QStringLiteral("Racer %1").arg(i % 97), QString()});
  grid.SetRows(std::move(rows));
  ASSERT_TRUE(ShowActive(&grid));
  grid.IntegerSort(0);
  for (int r = 1; r < grid.RowCount(); ++r) {
    const auto a = IntegerSortKey(grid.Cell(0, r - 1)), b = IntegerSortKey(grid.Cell(0, r));
    ASSERT_LE(a, b) << r;
  }
  grid.SetSortDirection(sdDescending);
  grid.Sort(1);
  EXPECT_EQ(grid.RowCount(), 5000);
  // In a descending text sort, "Racer 96" ranks first among "Racer 0" to "Racer 96".
  EXPECT_EQ(grid.Cell(1, 0), "Racer 96");
}

TEST_F(StringRowGridTest, SelectionColours) {
  // The colour set here shows in the inactive group too, not only the active one.
  grid.SetSelectionColor(QColor(128, 0, 0));
  grid.SetSelFontColor(Qt::white);
  EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(128, 0, 0));
  EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));
}

// Until the owner sets them, the selection colours follow the application's palette (a new
// style), the same whether or not the grid has the focus; colours the owner set stay.
TEST_F(StringRowGridTest, SelectionColoursFollowANewApplicationPalette) {
  const QPalette before = QApplication::palette();
  QPalette themed = before;
  themed.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 90, 0));
  themed.setColor(QPalette::Active, QPalette::HighlightedText, QColor(250, 250, 0));
  QApplication::setPalette(themed);
  // Lets the grid handle the palette change before it is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::Highlight), QColor(0, 90, 0));
  EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0, 90, 0));
  EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::HighlightedText), QColor(250, 250, 0));

  // Once the owner sets the highlight, restoring the old application palette leaves it as set.
  grid.SetSelectionColor(QColor(128, 0, 0));
  QApplication::setPalette(before);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(128, 0, 0));
}
