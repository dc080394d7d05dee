/*
 * Tests the race order dialog, which shows fourteen drop-downs, one position each for women and
 * men in seven age classes, and the class-and-gender sort of a racer grid that opens it. Each test
 * runs against a fresh ini file in a temporary directory, set as the persistence server for the
 * test, and against the default race class order, which the fixture puts in place and later
 * restores. Tests that click inside the modal loop schedule their clicks before the blocking call
 * that opens the dialog.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>

#include "RankingFixtures.h"
#include "UiTestApp.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "scoring/startorder/ClassOrder.h"
#include "scoring/startorder/widgets/ClassSortDialog.h"
#include "scoring/startorder/widgets/GridRacerRows.h"
#include "ui/StringRowGrid.h"

using namespace ranking_test;

namespace {

class ClassSortDialogTest : public TUiTest {
 protected:
  // The program-wide order is swapped for the default table here, so a test that saves an order
  // cannot change the next test's starting state.
  ClassSortDialogTest() : fSavedOrder(RaceClassOrder()) { SetRaceClassOrder(TRaceClassOrder()); }
  ~ClassSortDialogTest() override { SetRaceClassOrder(fSavedOrder); }

  // The check is non-fatal and still returns null, so callers that go on to use the combo box
  // assert on it first.
  static QComboBox* Edit(const TClassSortDialog& dlg, const char* name) {
    auto* edit = dlg.findChild<QComboBox*>(QString::fromUtf8(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
  }
  // Opens the drop-down list and picks the entry "position" with the keyboard.
  static void Choose(QComboBox* edit, int position) {
    edit->showPopup();
    QAbstractItemView* list = edit->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Positions are 1-based while model rows are 0-based, so position 2 picks row 1.
    list->setCurrentIndex(edit->model()->index(position - 1, 0));
    QTest::keyClick(list, Qt::Key_Return);
  }
  static void Click(const TClassSortDialog& dlg, const char* button) {
    QTest::mouseClick(dlg.findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
  }
  // The fourteen shown positions, 1..14, women U8..U21 then men U8..U21.
  static std::vector<int> Shown(const TClassSortDialog& dlg) {
    std::vector<int> shown;
    for (TGender g : {Women, Men})
      for (int c = kAgeClassCount - 1; c >= 0; --c)
        shown.push_back(dlg.SortEdit(c, g)->currentText().toInt());
    return shown;
  }
  // Fourteen distinct values with a minimum of 1 and a maximum of 14 can only be exactly 1..14.
  static bool IsPermutation(const std::vector<int>& shown) {
    return std::set<int>(shown.begin(), shown.end()).size() == 14 &&
           *std::min_element(shown.begin(), shown.end()) == 1 &&
           *std::max_element(shown.begin(), shown.end()) == 14;
  }
  // Clicks a button of the race order dialog once it is up in its modal loop.
  static void ClickInModal(const char* button) {
    // A zero-delay timer fires only once the event loop runs, which is inside the dialog's modal
    // loop. That is why this must be called before the blocking call that opens the dialog.
    QTimer::singleShot(0, [button] {
      if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; })) return;
      if (auto* dlg = qobject_cast<TClassSortDialog*>(QApplication::activeModalWidget())) Click(*dlg, button);
    });
  }
  // Returns -1 for a key that was never written, so tests can tell "not stored" from a stored
  // position.
  int Stored(const char* key) {
    return fStore.ReadInteger(Settings::RaceOrderDialog::Section, QString::fromUtf8(key), -1);
  }

  // Members are built in declaration order, and the store needs the directory's path, so the
  // directory must stay declared first.
  QTemporaryDir fDir;
  TIniPersistenceServer fStore{fDir.filePath(QStringLiteral("Gatelog.ini"))};
  TScopedPersistenceServer fScope{fStore};

 private:
  TRaceClassOrder fSavedOrder;
};

}  // namespace

TEST_F(ClassSortDialogTest, ProposesAlternatingOrderWhenNothingIsStored) {
  TClassSortDialog dlg;
  EXPECT_EQ(dlg.windowTitle(), "Race Order Dialog");
  QStringList texts;
  for (const QLabel* label : dlg.findChildren<QLabel*>()) texts << label->text();
  for (const char* text :
       {"Women Race Order", "Men Race Order", "U8:", "U10:", "U12:", "U14:", "U16:", "U18:", "U21:"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
  QComboBox* u21men = Edit(dlg, "J1SortEditMen");
  ASSERT_NE(u21men, nullptr);
  ASSERT_EQ(u21men->count(), 14);
  EXPECT_EQ(u21men->itemText(0), "1");
  EXPECT_EQ(u21men->itemText(13), "14");
  // Women U8..U21 take the odd positions 1..13 and men take the even ones 2..14, so each age class
  // alternates women then men.
  EXPECT_EQ(Shown(dlg), (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 2, 4, 6, 8, 10, 12, 14}));
  // Until confirmed, the order in effect is the table's: women first.
  EXPECT_EQ(GetRaceClassPriority(6, Men), 8);
}

TEST_F(ClassSortDialogTest, ShowsTheStoredPositions) {
  TRaceClassOrder stored;  // women first
  stored.Save(fStore);
  // Not a position: the drop-down proposes its own (U21 men 14).
  fStore.WriteInteger(Settings::RaceOrderDialog::Section, QStringLiteral("J1 Men Index"), 99);
  TClassSortDialog dlg;
  EXPECT_EQ(Shown(dlg), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST_F(ClassSortDialogTest, ChoosingAHeldPositionSwapsAndOKSavesTheOrder) {
  TClassSortDialog dlg;
  QComboBox* u10women = Edit(dlg, "J6SortEditWomen");
  QComboBox* u8men = Edit(dlg, "J7SortEditMen");
  ASSERT_TRUE(u10women && u8men);
  auto ran = WhenModal(&dlg, [&] {
    // U10 women from 3 to 2, the position of the U8 men.
    Choose(u10women, 2);
    EXPECT_EQ(u10women->currentText(), "2");
    EXPECT_EQ(u8men->currentText(), "3");
    EXPECT_TRUE(IsPermutation(Shown(dlg)));
    // U8 women to 14, the position of the U21 men, who get 1.
    QComboBox* u8women = Edit(dlg, "J7SortEditWomen");
    // U8 women are proposed 1, and 14 belongs to U21 men, so after the swap U21 men hold 1.
    Choose(u8women, 14);
    EXPECT_EQ(u8women->currentText(), "14");
    EXPECT_EQ(Edit(dlg, "J1SortEditMen")->currentText(), "1");
    EXPECT_TRUE(IsPermutation(Shown(dlg)));
    Click(dlg, "OKBtn");
  });
  ASSERT_TRUE(dlg.Execute(false));
  ASSERT_TRUE(*ran);
  EXPECT_EQ(GetRaceClassPriority(5, Women), 2);
  EXPECT_EQ(GetRaceClassPriority(6, Men), 3);
  EXPECT_EQ(GetRaceClassPriority(6, Women), 14);
  EXPECT_EQ(GetRaceClassPriority(0, Men), 1);
  EXPECT_EQ(RaceClassOrder(), dlg.ShownOrder());
  // Stored 0-based, all fourteen keys, and on disk.
  EXPECT_EQ(Stored("J6 Women Index"), 1);
  EXPECT_EQ(Stored("J7 Men Index"), 2);
  EXPECT_EQ(Stored("J7 Women Index"), 13);
  EXPECT_EQ(Stored("J1 Men Index"), 0);
  // U21 women keep their proposed 13, stored 0-based as 12. This shows that unchanged positions
  // are written too.
  EXPECT_EQ(Stored("J1 Women Index"), 12);
  // The store is no longer marked modified, which means the save has reached the file. The reread
  // below confirms this.
  EXPECT_FALSE(fStore.Modified());
  TIniPersistenceServer reread(fStore.FileName());
  TRaceClassOrder loaded;
  loaded.Load(reread);
  EXPECT_EQ(loaded, RaceClassOrder());
}

TEST_F(ClassSortDialogTest, CancelLeavesSettingsAndOrder) {
  TClassSortDialog dlg;
  auto ran = WhenModal(&dlg, [&] {
    Choose(Edit(dlg, "J4SortEditMen"), 3);
    Click(dlg, "CancelBtn");
  });
  EXPECT_FALSE(dlg.Execute(false));
  ASSERT_TRUE(*ran);
  EXPECT_EQ(Stored("J4 Men Index"), -1);
  EXPECT_FALSE(fStore.SectionExists(Settings::RaceOrderDialog::Section));
  EXPECT_EQ(RaceClassOrder(), TRaceClassOrder());
}

TEST_F(ClassSortDialogTest, ClassGenderSortOfTheGrid) {
  TStringRowGrid grid;
  grid.SetColCount(RacerColumnCount(2));
  TRacerRowTable rows(TwoRunGS);
  for (auto [bib, ageClass, gender] : {std::tuple{"1", "U21", "M"},
                                       {"2", "U8", "M"},
                                       {"3", "U21", "F"},
                                       {"4", "Junior", "F"},
                                       {"5", "U8", "F"}})
    AddRow(rows, {bib, "50.00", "50.00", nullptr, ageClass, gender});
  for (int r = 0; r < rows.RowCount(); ++r) grid.AddRow(rows.Row(r));
  auto bibs = [&] {
    QStringList b;
    for (int r = 0; r < grid.RowCount(); ++r) b << grid.Cell(RacerCol::Bib, r);
    return b.join(u' ');
  };
  // A name-descending sort is set first so the test can see that confirming the dialog resets the
  // sort state, while cancelling keeps it.
  grid.SetSortColumn(RacerCol::Name);
  grid.SetSortDirection(sdDescending);

  ClickInModal("CancelBtn");
  EXPECT_FALSE(ClassGenderSort(grid, TwoRunGS, nullptr));
  EXPECT_EQ(bibs(), "1 2 3 4 5");
  EXPECT_EQ(grid.SortColumn(), RacerCol::Name);
  // Confirmed with the proposed order: U8 women, U8 men, ..., U21 women, U21 men.
  ClickInModal("OKBtn");
  EXPECT_TRUE(ClassGenderSort(grid, TwoRunGS, nullptr));
  // Bib 4's class "Junior" is not one of the seven, and it sorts before U8 women. Then come bib 5
  // (U8 F, 1), bib 2 (U8 M, 2), bib 3 (U21 F, 13) and bib 1 (U21 M, 14).
  EXPECT_EQ(bibs(), "4 5 2 3 1");
  EXPECT_EQ(grid.SortColumn(), -1);
  EXPECT_EQ(grid.SortDirection(), sdAscending);
}
