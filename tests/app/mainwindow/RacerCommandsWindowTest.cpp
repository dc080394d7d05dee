// The main window's racer commands over real event files: the Sort menu and the header mark,
// move mode, the start order from the grid, deleting and purging racers, marking losers.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QMenu>

#include "MainWindowFixture.h"
#include "RaceFiles.h"
#include "app/ConfirmYesDlg.h"
#include "app/EventFilesDb.h"
#include "app/settings/IniPersistenceServer.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/widgets/AssignDialog.h"
#include "scoring/startorder/widgets/SecondRunOrderFrame.h"
#include "ui/RadioGroup.h"

using namespace race_files;

namespace {

using A = TMainAction;

// Runs the window over real database files through fDbFiles rather than the fake. Each Open writes
// a fresh file from the blank template.
class RacerCommandsWindowTest : public MainWindowTest {
 protected:
  // The form is destroyed first so that it no longer uses a database when all of them are
  // released.
  ~RacerCommandsWindowTest() override {
    fForm.reset();
    TSkiRacerDB::ReleaseAllDBs();
  }

  // Opens a new event file whose first race holds these racers.
  TSkiRacerForm& Open(TRaceState state, const std::vector<TRacerSpec>& racers, TRaceType type = TwoRunGS) {
    fForm.reset();  // a window would follow the writes of the new file
    TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
    // The counter gives each Open in a test a new name (Dual1.db3, Dual2.db3, …), so a later file
    // is never written over an earlier one.
    fPath = fData + QStringLiteral("Dual%1.db3").arg(++fFiles);
    WriteRaceFile(fPath, type, state, racers, 3);
    // The writer's connections are released so that the form opens the file afresh.
    TSkiRacerDB::ReleaseAllDBs();
    TSkiRacerFormOptions options;
    // Without the splash, no application-modal box sits over the form while commands run.
    options.splash = false;
    fForm = std::make_unique<TSkiRacerForm>(fDbFiles, options);
    fForm->resize(1000, 650);
    fForm->show();
    fForm->OpenEventFile(fPath, false);
    return *fForm;
  }

  // The bibs of the grid's rows, top to bottom.
  QString GridBibs() {
    QStringList bibs;
    // Column 1 holds the bib.
    for (int r = 0; r < RacerCount(); ++r) bibs << Cell(1, r);
    return bibs.join(u' ');
  }
  QString Column(int col) {
    QStringList cells;
    for (int r = 0; r < RacerCount(); ++r) cells << Cell(col, r);
    return cells.join(u' ');
  }
  // The Sort menu's entry with a caption; for a column, its Ascending or Descending.
  QAction* SortEntry(const QString& caption, int direction = -1) {
    for (QAction* a : fForm->SortMenu()->actions()) {
      if (a->text() != caption) continue;
      if (direction < 0) return a;
      return a->menu()->actions().at(direction);
    }
    ADD_FAILURE() << caption.toStdString();
    return nullptr;
  }
  // The header's signal is emitted directly, as a real click would, without finding pixel
  // positions.
  void ClickHeader(int col) { emit Grid().horizontalHeader()->sectionClicked(col); }

  TDbEventFiles fDbFiles;
  QString fPath;
  int fFiles = 0;
};

// Six racers of a race waiting for run 2; run 1 in start order 1..6, run 2 the other way.
std::vector<TRacerSpec> Six() {
  // Bib 8 has DNF, which sorts after every time in the run-1 checks below.
  return {{"21", 1, 6, "30.00"}, {"5", 2, 5, "29.00"}, {"13", 3, 4, "31.00"},
          {"8", 4, 3, "DNF"},    {"40", 5, 2, "30.50"}, {"2", 6, 1, "29.50"}};
}

}  // namespace

// With no file, every Sort entry and racer command is off. Before run 1 the run-1 sorts work but
// Combined, Run 2 and Race Points do not; before run 2 those work too. Move mode turns Move off
// until Return ends it.
TEST_F(RacerCommandsWindowTest, MenuStatesFollowTheFileTheRunAndMoveMode) {
  TSkiRacerForm& f = MakeForm();
  QStringList entries;
  for (QAction* a : f.SortMenu()->actions()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"Age C&lass", "B&ibbo on 1st", "&Bib Number", "Brac&ket", "&Class/Gender ...",
                                  "Co&mbined", "&Gender", "I&D Number", "&Name", "Nation", "&Race Points",
                                  "Randomi&ze", "Run &1", "Run &2", "Seed &Points", "Start &Order", "&Team",
                                  "&Year of Birth"}));
  EXPECT_EQ(SortEntry("&Name")->menu()->actions().size(), 2);
  for (QAction* a : f.SortMenu()->actions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  for (A a : {A::EditMove, A::EditDeleteRacer, A::EditPurgeRacers, A::RaceAssign, A::RaceAssignStart, A::RaceMarkLosers})
    EXPECT_FALSE(Enabled(a)) << int(a);

  Open(rsLoadRun1, Six());
  for (const char* on : {"Age C&lass", "Brac&ket", "Randomi&ze", "Run &1", "Start &Order"})
    EXPECT_TRUE(SortEntry(on)->isEnabled()) << on;
  for (const char* off : {"Co&mbined", "Run &2", "&Race Points"}) EXPECT_FALSE(SortEntry(off)->isEnabled()) << off;
  for (A a : {A::EditMove, A::EditDeleteRacer, A::EditPurgeRacers, A::RaceAssign, A::RaceAssignStart, A::RaceMarkLosers})
    EXPECT_TRUE(Enabled(a)) << int(a);

  Open(rsLoadRun2, Six());
  for (const char* on : {"Co&mbined", "Run &2", "&Race Points"}) EXPECT_TRUE(SortEntry(on)->isEnabled()) << on;
  Grid().SelectRows(1, 2);
  fForm->EditMove();
  EXPECT_TRUE(fForm->MoveInProgress());
  EXPECT_FALSE(Enabled(A::EditMove));
  QTest::keyClick(&Grid(), Qt::Key_Return);
  EXPECT_FALSE(fForm->MoveInProgress());
  EXPECT_TRUE(Enabled(A::EditMove));
}

// A header click sorts the whole grid and shows the indicator, and a second click reverses it. A
// Sort menu entry clears SortColumn to -1 and hides the indicator.
TEST_F(RacerCommandsWindowTest, AHeaderClickKeepsItsMarkAndTheMenuSortsTheSelectionAlone) {
  TSkiRacerForm& f = Open(rsLoadRun2, Six());
  ClickHeader(1);
  EXPECT_EQ(f.SortColumn(), 1);
  EXPECT_TRUE(Grid().horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(GridBibs(), "2 5 8 13 21 40");
  ClickHeader(1);  // again: descending
  EXPECT_EQ(GridBibs(), "40 21 13 8 5 2");

  // The menu clears the mark; with several rows selected only they are sorted.
  Grid().SelectRows(1, 3);
  SortEntry("Run &1", 0)->trigger();
  EXPECT_EQ(f.SortColumn(), -1);
  EXPECT_FALSE(Grid().horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(GridBibs(), "40 21 13 8 5 2");  // 21 30.00, 13 31.00, 8 DNF: already in order
  SortEntry("Run &1", 1)->trigger();
  // Rows 1..3 hold 21, 13, 8. Descending by run 1 puts DNF first: 8 13 21.
  EXPECT_EQ(GridBibs(), "40 8 13 21 5 2");
  // One row selected: the whole grid.
  Grid().SetCurrentRow(0);
  SortEntry("Run &1", 0)->trigger();
  // By run-1 time: 5 29.00, 2 29.50, 21 30.00, 40 30.50, 13 31.00, 8 DNF.
  EXPECT_EQ(GridBibs(), "5 2 21 40 13 8");
  SortEntry("Start &Order", 0)->trigger();  // the start numbers of run 2
  // By run-2 start number: 2→1, 40→2, 8→3, 13→4, 5→5, 21→6.
  EXPECT_EQ(GridBibs(), "2 40 8 13 5 21");
}

TEST_F(RacerCommandsWindowTest, BibboShowsRunOneWhileItOrdersAndRunTwoAfterwards) {
  // Three seeds (the file's Bibbo count): 5 (29.00), 2 (29.50), 21 (30.00) reversed.
  TSkiRacerForm& f = Open(rsLoadRun2, Six());
  // The three fastest, 5, 2 and 21, are reversed to 21 2 5 and the rest follow by run-1 time: 40
  // 13 8. Column 0 then shows their run-2 numbers 6 1 5 2 4 3.
  f.SortBibbo();
  EXPECT_EQ(GridBibs(), "21 2 5 40 13 8");
  EXPECT_EQ(Column(0), "6 1 5 2 4 3");  // the run-2 numbers again
  EXPECT_TRUE(fPrompt.Log().empty());
  EXPECT_TRUE(f.FileIsOpen());
}

// Rows 0..4 are five rows, so the sort is refused and the order kept. Rows 1..4 hold 5, 13, 8, 40
// in start order, and seeds 1 4 2 3 place them as 5 40 13 8.
TEST_F(RacerCommandsWindowTest, BracketNeedsFourEightOrSixteenRowsAndRandomizeStaysInTheSelection) {
  TSkiRacerForm& f = Open(rsLoadRun1, Six());
  Grid().SelectRows(0, 4);
  SortEntry("Brac&ket")->trigger();
  EXPECT_EQ(ErrorsShown(), std::vector<QString>{"4, 8, or 16 rows must be selected for the Bracket sort.\nPlease "
                                                "select the proper number of rows first."});
  EXPECT_EQ(GridBibs(), "21 5 13 8 40 2");
  Grid().SelectRows(1, 4);
  SortEntry("Brac&ket")->trigger();
  EXPECT_EQ(GridBibs(), "21 5 40 13 8 2");  // seeds 1 4 2 3 of rows 2..5

  // Rows 2..3 hold only 40 and 13, so twenty runs may swap just those two and never touch the
  // rest.
  for (int i = 0; i < 20; ++i) {
    Grid().SelectRows(2, 3);
    f.SortRandomize();
    const QString bibs = GridBibs();
    ASSERT_TRUE(bibs == "21 5 40 13 8 2" || bibs == "21 5 13 40 8 2") << bibs.toStdString();
  }
}

// Move mode paints the selection dark red. Up at the top does nothing. Two Downs carry the block
// 21 5 to rows 2..3, and End carries it to the bottom. Escape restores the starting order, ends
// the mode and clears the colours. Home then Return commits the move, and the highlight returns to
// the palette's.
TEST_F(RacerCommandsWindowTest, MoveModeMovesTheBlockByKeysAndClicks) {
  TSkiRacerForm& f = Open(rsLoadRun1, Six());
  Grid().SelectRows(0, 1);
  f.EditMove();
  EXPECT_EQ(Grid().SelectionColor(), QColor(0x80, 0x00, 0x00));
  QTest::keyClick(&Grid(), Qt::Key_Up);  // already at the top: a beep, nothing moves
  QTest::keyClick(&Grid(), Qt::Key_Down);
  QTest::keyClick(&Grid(), Qt::Key_Down);
  EXPECT_EQ(GridBibs(), "13 8 21 5 40 2");
  EXPECT_EQ(Grid().SelectedRows(), (std::vector<int>{2, 3}));
  QTest::keyClick(&Grid(), Qt::Key_End);
  EXPECT_EQ(GridBibs(), "13 8 40 2 21 5");
  QTest::keyClick(&Grid(), Qt::Key_Escape);  // back to where it started, and done
  EXPECT_EQ(GridBibs(), "21 5 13 8 40 2");
  EXPECT_FALSE(f.MoveInProgress());
  EXPECT_FALSE(Grid().SelectionColorsSet());  // the style's colours again

  Grid().SelectRows(4, 5);
  f.EditMove();
  QTest::keyClick(&Grid(), Qt::Key_Home);
  QTest::keyClick(&Grid(), Qt::Key_Return);
  EXPECT_EQ(GridBibs(), "40 2 21 5 13 8");
  EXPECT_EQ(Grid().SelectionColor(), QApplication::palette(&Grid()).color(QPalette::Active, QPalette::Highlight));

  // A click puts the block there and ends the move; the file is not touched.
  Grid().SelectRows(0, 0);
  f.EditMove();
  const QRect third = Grid().visualRect(Grid().Model().index(3, 1));
  // Clicking row 3 drops the single selected row, bib 40, there: removing it from "40 2 21 5 13 8"
  // and inserting it at index 3 gives "2 21 5 40 13 8".
  QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(GridBibs(), "2 21 5 40 13 8");
  EXPECT_FALSE(f.MoveInProgress());
  // Each entry is bib:run-1 number/run-2 number, by bib. They match Six() as written, so moves
  // reorder only the grid.
  EXPECT_EQ(StartNumbers(fPath), "2:6/1 5:2/5 8:4/3 13:3/4 21:1/6 40:5/2");
}

// Bibs are sorted ascending first. After No, the file keeps its numbers. After Yes, the race,
// which waits for run 2, gets run-2 numbers in grid order (2→1, 5→2, 8→3, 13→4, 21→5, 40→6), while
// the run-1 numbers stay.
TEST_F(RacerCommandsWindowTest, AssignStartMakesTheGridOrderTheStartOrder) {
  TSkiRacerForm& f = Open(rsLoadRun2, Six());
  SortEntry("&Bib Number", 0)->trigger();
  fPrompt.QueueAnswer(TAnswer::No);
  f.RaceAssignStart();
  EXPECT_EQ(StartNumbers(fPath), "2:6/1 5:2/5 8:4/3 13:3/4 21:1/6 40:5/2");

  fPrompt.QueueAnswer(TAnswer::Yes);
  f.RaceAssignStart();
  ASSERT_EQ(fPrompt.Log().size(), 2u);
  EXPECT_EQ(fPrompt.Log()[1].text, "Continuing will\n - Reassign the start order\nDo you want to proceed?");
  EXPECT_EQ(fPrompt.Log()[1].helpContext, 35);
  EXPECT_EQ(StartNumbers(fPath), "2:6/1 5:2/2 8:4/3 13:3/4 21:1/5 40:5/6");
  EXPECT_EQ(Column(0), "1 2 3 4 5 6");
  EXPECT_EQ(GridBibs(), "2 5 8 13 21 40");
  EXPECT_TRUE(f.FileIsOpen());
}

// The descending grid 40 21 13 8 5 2 gets run-1 numbers 1..6. Bibs run from 101 and skip 103, so
// bib 40 becomes 101 and bib 2 becomes 107, while the names keep the old bibs. Run-2 numbers stay,
// so 101 keeps bib 40's run-2 number 2.
TEST_F(RacerCommandsWindowTest, AssignNumbersTheRacersAsShownWithNewBibs) {
  TSkiRacerForm& f = Open(rsLoadRun1, Six());
  QTest::qWait(20);  // the window's first showing is over before a command starts, as at start-up
  SortEntry("&Bib Number", 1)->trigger();  // 40 21 13 8 5 2
  EXPECT_EQ(f.Action(A::RaceAssign)->text(), "Assi&gn ...");
  auto ran = WhenDialog<TAssignDialog>([](TAssignDialog& d) {
    d.AssignBibBox()->setChecked(true);
    d.FirstBibEdit()->setText("101");
    d.ExcludeBibsEdit()->setText("103");
    d.accept();
  });
  fPrompt.QueueAnswer(TAnswer::Yes);
  f.RaceAssign();
  ASSERT_TRUE(*ran);
  EXPECT_EQ(fPrompt.Log().at(0).text,
            "Continuing will\n - Reassign the start order\n - Reassign the bibs\nDo you want to proceed?");
  EXPECT_TRUE(f.FileIsOpen());
  EXPECT_EQ(Column(0), "1 2 3 4 5 6");
  EXPECT_EQ(GridBibs(), "101 102 104 105 106 107");
  EXPECT_EQ(Cell(8, 0), "RACER, Bib 40");
  // Run 1 numbered as shown, run 2 as it was.
  EXPECT_EQ(StartNumbers(fPath), "101:1/2 102:2/6 104:3/4 105:4/3 106:5/5 107:6/1");

  // Run 2 the other way round from run 1; the grid shows run 2 afterwards.
  auto again = WhenDialog<TAssignDialog>([](TAssignDialog& d) {
    d.RunNumberEdit()->SetItemIndex(1);
    d.SecondRunOrderFrame()->SetRunOrder(roReverse);
    d.accept();
  });
  fPrompt.QueueAnswer(TAnswer::Yes);
  f.RaceAssign();
  ASSERT_TRUE(*again);
  EXPECT_EQ(fForm->StatusPanel(1)->text(), "Before Run 2");
  EXPECT_EQ(GridBibs(), "107 106 105 104 102 101");
  EXPECT_EQ(StartNumbers(fPath), "101:1/6 102:2/5 104:3/4 105:4/3 106:5/2 107:6/1");
}

// Bibs 5 and 13 go. The remaining numbers close up in both runs: run 1 becomes 21→1, 8→2, 40→3,
// 2→4, and run 2 becomes 2→1, 40→2, 8→3, 21→4. The grid keeps its order, so column 0 reads 4 3 2
// 1.
TEST_F(RacerCommandsWindowTest, DeleteRemovesTheRowsAndRenumbersTheRest) {
  TSkiRacerForm& f = Open(rsLoadRun2, Six());
  Grid().SelectRows(1, 2);  // 5 and 13
  fPrompt.QueueAnswer(TAnswer::Yes);
  f.EditDeleteRacer();
  EXPECT_EQ(fPrompt.Log().at(0).text, "Do you want to delete the selected racers?");
  EXPECT_EQ(RacerCount(), 4);
  EXPECT_EQ(GridBibs(), "21 8 40 2");
  EXPECT_EQ(Column(0), "4 3 2 1");
  EXPECT_EQ(StartNumbers(fPath), "2:4/1 8:2/3 21:1/4 40:3/2");

  // Purging asks for YES typed; the deleted entries are gone for good then.
  auto ran = WhenDialog<TConfirmYesDlgForm>([](TConfirmYesDlgForm& d) {
    EXPECT_EQ(d.PromptLabel()->text(),
              "Do you want to permanently remove the\ndeleted racers from the file?\n\nWARNING: This operation "
              "cannot be undone!");
    QTest::keyClicks(d.YesEdit(), "yes");
    d.accept();
  });
  f.EditPurgeRacers();
  ASSERT_TRUE(*ran);
  // The purge is checked in the file itself: RaceData keeps only the four live racers' rows.
  TSqliteConnection db(fPath, TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RaceData"), 4);
  EXPECT_EQ(RacerCount(), 4);
}

// A race set to the first run is refused with an error. In the run-2 race only racer 3, fastest in
// run 2, keeps its times; the other two get DNS and DNQ marks. Uppercase YES confirms, and the
// status returns to Run 1.
TEST_F(RacerCommandsWindowTest, MarkLosersWithYesTyped) {
  TSkiRacerForm& f = Open(rsLoadRun1, Six());
  f.RaceMarkLosers();
  EXPECT_EQ(ErrorsShown(), std::vector<QString>{"The race does not appear to be from a\nprevious round since the "
                                                "race is set\nto the first run."});

  Open(rsRun2, {{"1", 1, 1, "30.00", "30.00"}, {"2", 2, 2, "30.00", "30.50"}, {"3", 3, 3, "30.00", "29.00"}});
  auto ran = WhenDialog<TConfirmYesDlgForm>([](TConfirmYesDlgForm& d) {
    QTest::keyClicks(d.YesEdit(), "YES");
    d.accept();
  });
  fForm->RaceMarkLosers();
  ASSERT_TRUE(*ran);
  EXPECT_EQ(Column(11), "DNS DNQ 29.00");
  EXPECT_EQ(Column(10), "DNS DNS 30.00");
  EXPECT_EQ(fForm->StatusPanel(1)->text(), "Run 1");
}
