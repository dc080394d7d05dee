/*
 * Drives a TListBoxEdit, a line edit with a drop-down of the items that match the typed text,
 * through real key presses in a shown, focused window. The fixture loads five names in mixed case.
 * Each test sets the minimum match length, types, then checks whether the drop-down opened, the
 * filter, the filtered list and the selected entry. Only typing opens the list; text set from code
 * does not.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "UiTestApp.h"
#include "ui/ListBoxEdit.h"

namespace {

class ListBoxEditTest : public TUiTest {
 protected:
  void SetUp() override {
    UiApp();
    auto* layout = new QVBoxLayout(&window);
    edit = new TListBoxEdit(&window);
    edit->setObjectName("OfficialEdit");
    layout->addWidget(edit);
    edit->SetItems({"Meier Hans", "Müller Anna", "meier Peter", "Moser Urs", "Berger Eva"});
    // Key clicks reach the edit only when the window is shown and active.
    ASSERT_TRUE(ShowActive(&window));
    edit->setFocus();
  }
  QWidget window;
  TListBoxEdit* edit = nullptr;
};

}  // namespace

// Without SetMinMatch, typing leaves the drop-down closed and the filtered list empty.
TEST_F(ListBoxEditTest, MinusOneNeverOpensByTyping) {
  QTest::keyClicks(edit, "Me");
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(edit->text(), "Me");
  EXPECT_TRUE(edit->FilteredList().isEmpty());
}

TEST_F(ListBoxEditTest, OpensAfterMinMatchCharactersWithTheFirstMatchSelected) {
  edit->SetMinMatch(2);
  QSignalSpy opened(edit, &TListBoxEdit::DropDownOpened);
  QTest::keyClicks(edit, "m");
  EXPECT_FALSE(edit->DroppedDown());
  QTest::keyClicks(edit, "E");
  ASSERT_TRUE(edit->DroppedDown());
  EXPECT_EQ(opened.count(), 1);
  // The filter is the typed text plus '*'. Matching ignores case, so "mE" matches both Meier
  // entries but not "Müller Anna".
  EXPECT_EQ(edit->Filter(), "mE*");
  EXPECT_EQ(edit->FilteredList(), QStringList({"Meier Hans", "meier Peter"}));
  EXPECT_EQ(edit->FilterIndex(), 0);
  EXPECT_TRUE(edit->DropDown()->isVisible());
  EXPECT_EQ(edit->DropDown()->currentRow(), 0);
  EXPECT_TRUE(edit->hasFocus());  // typing goes on in the edit
  // Keys move the selection; Enter takes it.
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(edit->FilterIndex(), 1);
  // Down on the last entry stays there.
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(edit->FilterIndex(), 1);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(edit->text(), "meier Peter");
}

TEST_F(ListBoxEditTest, ClosesWhenShorterOrNothingMatches) {
  edit->SetMinMatch(2);
  QTest::keyClicks(edit, "Mo");
  ASSERT_TRUE(edit->DroppedDown());
  // Backspace leaves "M", shorter than the minimum of 2, so the list closes.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_FALSE(edit->DroppedDown());
  QTest::keyClicks(edit, "oz");
  EXPECT_FALSE(edit->DroppedDown());  // "Moz" matches nothing
  EXPECT_TRUE(edit->FilteredList().isEmpty());
}

TEST_F(ListBoxEditTest, AtMostDropDownCntRowsAndNoOpeningFromTheProgram) {
  QStringList many;
  for (int i = 0; i < 20; ++i) many << QStringLiteral("Racer %1").arg(i, 2, 10, QLatin1Char('0'));
  edit->SetItems(many);
  edit->SetMinMatch(1);
  edit->SetDropDownCnt(5);
  edit->setText("Ra");  // programmatic
  EXPECT_FALSE(edit->DroppedDown());
  edit->clear();
  QTest::keyClicks(edit, "R");
  ASSERT_TRUE(edit->DroppedDown());
  EXPECT_EQ(edit->FilteredList().size(), 20);
  const int rowHeight = edit->DropDown()->sizeHintForRow(0);
  // The height fits five rows, allowing for the frame on both sides.
  EXPECT_LE(edit->DropDown()->height(), 5 * rowHeight + 2 * edit->DropDown()->frameWidth());
  EXPECT_GE(edit->DropDown()->height(), 5 * rowHeight);
  QTest::keyClick(edit, Qt::Key_PageDown);
  // From entry 0, PageDown moves one page of five visible rows, to index 4.
  EXPECT_EQ(edit->FilterIndex(), 4);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(edit->DroppedDown());
  // Escape closes the list without taking the selection, so the typed "R" stays.
  EXPECT_EQ(edit->text(), "R");
  // Disabled drop-down never opens.
  edit->SetDropEnabled(false);
  QTest::keyClicks(edit, "a");
  EXPECT_FALSE(edit->DroppedDown());
}
