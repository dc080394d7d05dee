/*
 * Drives the main racer window through the MainWindowTest fixture. Each test builds, shows or
 * opens a form, calls its command methods and slots directly, then checks the grid, the status
 * panels, the race selector and which actions are enabled. File access goes to the fixture's fake
 * fFiles, whose counters and recorded calls (opens, copied, created, upgradeChecks, exports) show
 * what the form asked for. Messages go to fPrompt, which logs them and hands out queued answers in
 * order. File choosers take their replies from fChooserAnswers in order, and the recent-file list
 * and style choice are read back from the fixture's store to check persistence.
 */
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolBar>

#include "MainWindowFixture.h"
#include "app/AboutBox.h"
#include "app/ConfirmYesDlg.h"
#include "app/HelpViewer.h"
#include "app/logic/EventFileNames.h"
#include "app/settings/SettingsKeys.h"

namespace {

using A = TMainAction;

// With no recent file nothing is opened, so the grid keeps its single blank row across the 14
// columns. fFiles.opens staying at zero shows that start-up did not even try a file.
TEST_F(MainWindowTest, StartsClosedWithoutARecentFile) {
  TSkiRacerForm& f = ShowForm();
  EXPECT_EQ(f.windowTitle(), "Gatelog Racers");
  EXPECT_FALSE(f.FileIsOpen());
  // With no file open, the name is the data folder plus a wildcard pattern; the New test below
  // shows this same string offered as the chooser's proposal.
  EXPECT_EQ(f.FileName(), fData + "*.db3");
  EXPECT_EQ(f.StatusPanel(0)->text(), "untitled.db3");
  EXPECT_EQ(f.StatusPanel(1)->text(), "");
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().ColCount(), 14);
  EXPECT_EQ(RacerCount(), 0);
  EXPECT_EQ(f.RaceSelector()->count(), 0);
  EXPECT_FALSE(f.RaceSelector()->isEnabled());
  // The action's number is streamed into the failure message so that a failing loop step names its
  // action.
  for (A a : {A::FileNew, A::FileOpen, A::FileExit, A::StyleMenu}) EXPECT_TRUE(Enabled(a)) << int(a);
  for (A a : {A::FileSave, A::FileSaveAs, A::RaceAdd, A::RaceCopy, A::RaceDelete})
    EXPECT_FALSE(Enabled(a)) << int(a);
  EXPECT_EQ(fFiles.opens, 0);
  EXPECT_TRUE(fPrompt.Log().empty());
}

// The toolbar is flattened to captions, with "|" for each separator, so one list compare checks
// both order and grouping. The empty string is an entry whose text is blank.
TEST_F(MainWindowTest, MenusAndToolBarOfferOnlyLiveCommands) {
  TSkiRacerForm& f = MakeForm();
  QStringList tools;
  for (QAction* a : f.ToolBar()->actions()) tools << (a->isSeparator() ? "|" : a->text());
  EXPECT_EQ(tools, (QStringList{"&New ...", "&Open ...", "&Save", "Export &Results ...", "|", "&Delete Racer", "|", "&Time Run ...", "|",
                                "&Copy ...", "|", "", "|", "E&xit", "&About ...", "&Contents ..."}));
  EXPECT_EQ(f.Action(A::FileNew)->toolTip(), "Create new event");
  EXPECT_EQ(f.RaceSelector()->toolTip(), "Race selection");
  EXPECT_EQ(f.Action(A::FileImport), nullptr);  // its step has not come yet: no dead entry
  QStringList styles;
  for (QAction* a : f.StyleActions()) styles << a->text();
  EXPECT_EQ(styles, (QStringList{"&Aqua Light Slate", "S&ky", "Slate &Classico", "&Windows10"}));
}

// OpenCup opens the fixture's cup event on its first race, a two-run race, hence the 14 columns.
TEST_F(MainWindowTest, OpeningAnEventFillsGridStatusAndSelector) {
  TSkiRacerForm& f = OpenCup();
  EXPECT_TRUE(f.FileIsOpen());
  EXPECT_EQ(f.FileName(), fCup);
  EXPECT_TRUE(fFiles.upgradeChecks.isEmpty());  // a current file asks nothing
  EXPECT_EQ(RacerCount(), 4);                   // the deleted racer is not shown
  ASSERT_EQ(Grid().RowCount(), 4);
  ASSERT_EQ(Grid().ColCount(), 14);
  EXPECT_EQ(Grid().Model().Header(13), "Race Pts");
  // Row 0 has race points 0.00 because its combined 2:01.00, which is 121 s, is the reference that
  // the other rows are scored against.
  EXPECT_EQ(Grid().Row(0), (QStringList{"1", "11", "E11", "2010", "U16", "F", "USA", "SKI", "RACER, 11",
                                        "999.99", "1:00.00", "1:01.00", "2:01.00", "0.00"}));
  EXPECT_EQ(Cell(13, 1), "8.35");  // (122 / 121 - 1) * 1010
  EXPECT_EQ(Cell(13, 2), "");      // DNF in run 2
  EXPECT_EQ(Cell(13, 3), "8.35");
  EXPECT_EQ(f.BestRacer(), 1);
  EXPECT_EQ(f.RacePtsCol(), 13);
  EXPECT_EQ(f.StatusPanel(0)->text(), "Cup.db3");
  // The cup's first race is in its second run, so the status panel and RaceRun both report run 2.
  EXPECT_EQ(f.StatusPanel(1)->text(), "Run 2");
  EXPECT_EQ(f.RaceRun(), 2);
  QStringList items;
  for (int i = 0; i < f.RaceSelector()->count(); ++i) items << f.RaceSelector()->itemText(i);
  // Each race gets a numbered label, and a final "-- Add New Race --" entry follows, so the count
  // is races plus one. Choosing that last index adds a race.
  EXPECT_EQ(items, (QStringList{"Race 1: F GS U101 01/09/2027", "Race 2: F SL U102 01/10/2027",
                                "-- Add New Race --"}));
  EXPECT_EQ(f.RaceSelector()->currentIndex(), 0);
  for (A a : {A::FileSave, A::FileSaveAs, A::RaceAdd, A::RaceCopy, A::RaceDelete})
    EXPECT_TRUE(Enabled(a)) << int(a);
  // A successful open puts the file at the head of the recent-file list.
  EXPECT_EQ(ReadRecentFiles(), QStringList{fCup});
}

// With only the recent list, start-up opens fCup. A commandLineFile wins over that list and is
// pushed in front of fCup. Other.db3 holds one one-run race, which gives 12 columns instead of 14.
TEST_F(MainWindowTest, StartUpOpensTheMostRecentFileOrTheCommandLineFile) {
  MakeForm();  // a form of its own keeps a placement in the store; irrelevant here
  fForm.reset();
  auto other = fFiles.Add(fData + "Other.db3");
  other->races.emplace_back().raceID = 1;
  other->races.back().info = FakeRaceInfo(OneRunGS);
  WriteRecentFiles({fCup});

  ShowForm();
  EXPECT_EQ(fForm->FileName(), fCup);
  EXPECT_EQ(RacerCount(), 4);
  fForm.reset();

  TSkiRacerFormOptions options;
  options.commandLineFile = fData + "Other.db3";
  ShowForm(options);
  EXPECT_EQ(fForm->FileName(), fData + "Other.db3");
  EXPECT_EQ(Grid().ColCount(), 12);
  EXPECT_EQ(ReadRecentFiles(), (QStringList{fData + "Other.db3", fCup}));
}

// A recent file that fails to open yields exactly one error naming it and is dropped from the
// list. The form stays closed and does not fall back to fCup, the next entry.
TEST_F(MainWindowTest, AMissingRecentFileIsReportedAndForgotten) {
  WriteRecentFiles({fData + "Gone.db3", fCup});
  ShowForm();
  EXPECT_FALSE(fForm->FileIsOpen());
  ASSERT_EQ(ErrorsShown().size(), 1u);
  EXPECT_EQ(ErrorsShown()[0], "Unable to open most recent race file\n\"" + fData +
                                  "Gone.db3\".\nIt has likely been renamed, moved, or deleted.");
  EXPECT_EQ(ReadRecentFiles(), QStringList{fCup});
}

// The older version triggers the upgrade question on the first open. The reload through
// RaceSelected does not ask again. An explicit OpenEventFile asks once more, and with
// upgradeAnswer true the fake raises the stored version.
TEST_F(MainWindowTest, AnOlderFileIsOfferedTheUpgradeWhenOpenedNotWhenReloaded) {
  Cup().version = sfv2s80;
  fFiles.upgradeAnswer = false;
  TSkiRacerForm& f = OpenCup();
  EXPECT_EQ(fFiles.upgradeChecks, QStringList{fCup});
  EXPECT_TRUE(f.FileIsOpen());  // declined: the file opens as it is
  EXPECT_EQ(RacerCount(), 4);
  f.RaceSelected(1);  // a reload
  EXPECT_EQ(fFiles.upgradeChecks.size(), 1);
  fFiles.upgradeAnswer = true;
  f.OpenEventFile(fCup, true);
  EXPECT_EQ(fFiles.upgradeChecks.size(), 2);
  EXPECT_EQ(Cup().version, sfv3s20);
}

// The grid selection is set first so that the test can see it survive: a reload would have reset
// it.
TEST_F(MainWindowTest, ChoosingTheCurrentRaceDoesNothing) {
  TSkiRacerForm& f = OpenCup();
  const int opens = fFiles.opens;
  Grid().SelectRows(2, 2);
  f.RaceSelected(0);
  EXPECT_EQ(fFiles.opens, opens + 1);  // the command looked, and did not reload
  EXPECT_EQ(Cup().currentRaceID, 1);
  EXPECT_EQ(Grid().SelectedRows(), std::vector<int>{2});
}

// The second race is a one-run race, so the grid loses two columns and race points move from
// column 13 to column 11.
TEST_F(MainWindowTest, ChoosingAnotherRaceShowsIt) {
  TSkiRacerForm& f = OpenCup();
  f.RaceSelected(1);
  EXPECT_EQ(Cup().currentRaceID, 2);
  EXPECT_EQ(f.RaceSelector()->currentIndex(), 1);
  ASSERT_EQ(Grid().ColCount(), 12);
  EXPECT_EQ(f.RacePtsCol(), 11);
  EXPECT_EQ(Grid().Model().Header(11), "Race Pts");
  EXPECT_EQ(RacerCount(), 3);
  EXPECT_EQ(Cell(11, 1), "16.22");  // (46 / 45 - 1) * 730
  EXPECT_EQ(f.StatusPanel(1)->text(), "Run 1");
}

// Index 2 is the add entry. The new race gets ID 3, the selector grows to three races plus the
// entry, and the empty race shows the blank row.
TEST_F(MainWindowTest, AddNewRaceEntryAddsARaceAndShowsIt) {
  TSkiRacerForm& f = OpenCup();
  f.RaceSelected(2);  // "-- Add New Race --"
  ASSERT_EQ(Cup().races.size(), 3u);
  EXPECT_EQ(Cup().currentRaceID, 3);
  EXPECT_EQ(f.RaceSelector()->count(), 4);
  EXPECT_EQ(f.RaceSelector()->currentIndex(), 2);
  EXPECT_EQ(RacerCount(), 0);
  EXPECT_EQ(Grid().RowCount(), 1);
}

// The copy takes all five stored racers, deleted one included, while the grid shows the four live
// ones.
TEST_F(MainWindowTest, CopyRaceCopiesEverythingIntoANewCurrentRace) {
  TSkiRacerForm& f = OpenCup();
  f.RaceCopy();
  ASSERT_EQ(Cup().races.size(), 3u);
  EXPECT_EQ(Cup().currentRaceID, 3);
  EXPECT_EQ(Cup().Race(3).racers.size(), 5u);  // the deleted racer too
  EXPECT_EQ(RacerCount(), 4);
  EXPECT_EQ(Cell(12, 0), "2:01.00");  // with the times
}

// Typing "no" and accepting keeps both races. The second dialog shows that the edit holds three
// letters at most and that mixed case "yEs" still confirms. Race 1 goes, race 2 becomes current
// with its 12-column layout, and Delete turns off.
TEST_F(MainWindowTest, DeleteRaceNeedsYesTyped) {
  TSkiRacerForm& f = OpenCup();
  // The handler runs when the dialog opens. The returned flag is dereferenced afterwards, so the
  // ASSERT fails if the dialog never appeared.
  auto ran = WhenDialog<TConfirmYesDlgForm>([](TConfirmYesDlgForm& d) {
    EXPECT_EQ(d.windowTitle(), "Confirm");
    EXPECT_EQ(d.PromptLabel()->text(),
              "Do you want to permanently delete this\nrace from the file?\n\nWARNING: This operation cannot "
              "be undone!");
    QTest::keyClicks(d.YesEdit(), "no");
    d.accept();
  });
  f.RaceDelete();
  ASSERT_TRUE(*ran);
  EXPECT_EQ(Cup().races.size(), 2u);

  ran = WhenDialog<TConfirmYesDlgForm>([](TConfirmYesDlgForm& d) {
    QTest::keyClicks(d.YesEdit(), "yEsX");  // at most three letters
    EXPECT_EQ(d.YesEdit()->text(), "yEs");
    d.accept();
  });
  f.RaceDelete();
  ASSERT_TRUE(*ran);
  ASSERT_EQ(Cup().races.size(), 1u);
  EXPECT_EQ(Cup().currentRaceID, 2);
  EXPECT_EQ(Grid().ColCount(), 12);
  EXPECT_FALSE(Enabled(A::RaceDelete));  // the last race stays
}

// The three answers are the open path itself, a symbolic link to it, and a path that resolves to
// it through "sub/..". Each counts as the open file, so nothing is copied and no message is shown.
TEST_F(MainWindowTest, SaveAsOntoTheOpenFileDoesNothing) {
  TSkiRacerForm& f = OpenCup();
  // QFile::link makes a symbolic link; the ASSERT stops the test where the link cannot be made.
  ASSERT_TRUE(QFile::link(fCup, fData + "Link.db3"));
  fChooserAnswers = {fCup, fData + "Link.db3", fData + "sub/../Cup.db3"};
  f.FileSaveAs();
  f.FileSaveAs();
  f.FileSaveAs();
  EXPECT_TRUE(fFiles.copied.isEmpty());
  EXPECT_TRUE(fPrompt.Log().empty());
  EXPECT_EQ(f.FileName(), fCup);
  ASSERT_EQ(fChooserRequests.size(), 3u);
  EXPECT_EQ(fChooserRequests[0].proposal, fCup);
}

// Choosing the open file for New gives an error instead of overwriting it, and the cup keeps both
// races and stays open.
TEST_F(MainWindowTest, NewOntoTheOpenFileIsRefusedAndLeavesItIntact) {
  TSkiRacerForm& f = OpenCup();
  fChooserAnswers = {fCup};
  f.FileNew();
  EXPECT_TRUE(fFiles.created.isEmpty());
  ASSERT_EQ(ErrorsShown().size(), 1u);
  EXPECT_TRUE(ErrorsShown()[0].contains("cannot be created over it"));
  EXPECT_EQ(Cup().races.size(), 2u);
  EXPECT_TRUE(f.FileIsOpen());
  EXPECT_EQ(RacerCount(), 4);
}

// A bare ".db3" is refused by both Save As and New, each with its own error, and no such file
// appears on disk.
TEST_F(MainWindowTest, AFileNameOfOnlyTheExtensionIsRefused) {
  TSkiRacerForm& f = OpenCup();
  fChooserAnswers = {fData + ".db3", fData + ".db3"};
  f.FileSaveAs();
  f.FileNew();
  EXPECT_TRUE(fFiles.copied.isEmpty());
  EXPECT_TRUE(fFiles.created.isEmpty());
  ASSERT_EQ(ErrorsShown().size(), 2u);
  EXPECT_EQ(ErrorsShown()[0], "A non-blank file name must be provided\nprior to the \".db3\" extension.");
  EXPECT_FALSE(QFile::exists(fData + ".db3"));
}

TEST_F(MainWindowTest, SaveAsCopiesTheEventAndMakesTheCopyCurrent) {
  TSkiRacerForm& f = OpenCup();
  // Row 1 is captured first; comparing it after the switch to the copy shows that the grid content
  // carries over unchanged.
  const QStringList before = Grid().Row(1);
  fChooserAnswers = {fData + "Copy.db3"};
  f.FileSaveAs();
  EXPECT_EQ(fFiles.copied, QStringList{fData + "Copy.db3"});
  ASSERT_TRUE(fFiles.Exists(fData + "Copy.db3"));
  EXPECT_EQ(fFiles.Event(fData + "Copy.db3")->races.size(), 2u);
  EXPECT_EQ(f.FileName(), fData + "Copy.db3");
  EXPECT_EQ(f.StatusPanel(0)->text(), "Copy.db3");
  EXPECT_EQ(Grid().Row(1), before);
  EXPECT_EQ(ReadRecentFiles(), (QStringList{fData + "Copy.db3", fCup}));
}

// New asks through a SaveAs-kind chooser that proposes the wildcard name in the current folder.
// The new event opens before run 1 with no racers.
TEST_F(MainWindowTest, NewMakesAnEventBesideTheCurrentOneAndOpensIt) {
  TSkiRacerForm& f = OpenCup();
  fChooserAnswers = {fData + "Spring.db3"};
  f.FileNew();
  ASSERT_EQ(fChooserRequests.size(), 1u);
  EXPECT_EQ(fChooserRequests[0].kind, TFileDialogKind::SaveAs);
  EXPECT_EQ(fChooserRequests[0].proposal, fData + "*.db3");
  EXPECT_EQ(fFiles.created, QStringList{fData + "Spring.db3"});
  EXPECT_TRUE(f.FileIsOpen());
  EXPECT_EQ(f.FileName(), fData + "Spring.db3");
  EXPECT_EQ(f.StatusPanel(1)->text(), "Before Run 1");
  EXPECT_EQ(RacerCount(), 0);
  EXPECT_EQ(Grid().RowCount(), 1);

  // A later Save As is a copy again, not a new event.
  fChooserAnswers = {fData + "Spring2.db3"};
  f.FileSaveAs();
  EXPECT_EQ(fFiles.created.size(), 1);
  EXPECT_EQ(fFiles.copied, QStringList{fData + "Spring2.db3"});
}

// failOpenAfter = 0 makes the fake's next open fail. RaceAdd's failure closes the view: the
// untitled name comes back, the grid resets to one blank row, one error is shown, Save turns off
// and Open stays on.
TEST_F(MainWindowTest, ACommandFailureClosesTheViewAndShowsTheError) {
  TSkiRacerForm& f = OpenCup();
  fFiles.failOpenAfter = 0;
  f.RaceAdd();
  EXPECT_FALSE(f.FileIsOpen());
  EXPECT_EQ(f.StatusPanel(0)->text(), "untitled.db3");
  EXPECT_EQ(RacerCount(), 0);
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Cell(8, 0), "");
  ASSERT_EQ(ErrorsShown().size(), 1u);
  EXPECT_EQ(ErrorsShown()[0], "The event file cannot be read.");
  EXPECT_FALSE(Enabled(A::FileSave));
  EXPECT_TRUE(Enabled(A::FileOpen));
}

// A nonexistent path chosen in an Open-kind chooser leaves the form closed with a "does not exist"
// error.
TEST_F(MainWindowTest, OpenCommandShowsAFailureAndStaysClosed) {
  TSkiRacerForm& f = MakeForm();
  fChooserAnswers = {fData + "Missing.db3"};
  f.FileOpen();
  EXPECT_FALSE(f.FileIsOpen());
  ASSERT_EQ(ErrorsShown().size(), 1u);
  EXPECT_TRUE(ErrorsShown()[0].startsWith("Race file does not exist."));
  EXPECT_EQ(fChooserRequests[0].kind, TFileDialogKind::Open);
}

// Cancel to the confirmation keeps the window shown; a later OK hides it.
TEST_F(MainWindowTest, ExitAsksFirst) {
  TSkiRacerForm& f = ShowForm();
  fPrompt.QueueAnswer(TAnswer::Cancel);
  f.FileExit();
  EXPECT_TRUE(f.isVisible());
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].text, "Exit Gatelog?");
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Confirmation);
  fPrompt.QueueAnswer(TAnswer::OK);
  f.FileExit();
  EXPECT_FALSE(f.isVisible());
}

// While timing, Save stays available but file switching, exit, race add, style and the selector
// are off. SetTiming(false) brings them back.
TEST_F(MainWindowTest, WhileTimingTheFileCommandsAndExitAreOff) {
  TSkiRacerForm& f = OpenCup();
  f.SetTiming(true);
  for (A a : {A::FileNew, A::FileOpen, A::FileSaveAs, A::FileExit, A::RaceAdd, A::StyleMenu})
    EXPECT_FALSE(Enabled(a));
  EXPECT_TRUE(Enabled(A::FileSave));
  EXPECT_FALSE(f.RaceSelector()->isEnabled());
  f.SetTiming(false);
  EXPECT_TRUE(Enabled(A::FileExit));
  EXPECT_TRUE(f.RaceSelector()->isEnabled());
}

// An unknown stored style name falls back to index 0 and start-up leaves the stored value as it
// is. Triggering entry 2 changes the application palette and stores "Sky2", which is not the menu
// caption. A new form restores index 2.
TEST_F(MainWindowTest, StyleMenuAppliesStoresAndIsRestored) {
  fStore->WriteString("Gatelog", "Style", "NoSuchStyle");
  TSkiRacerForm& f = MakeForm();
  EXPECT_EQ(f.CurrentStyle(), 0);  // unknown name: Aqua Light Slate
  EXPECT_TRUE(f.StyleActions()[0]->isChecked());
  EXPECT_EQ(fStore->ReadString("Gatelog", "Style", ""), "NoSuchStyle");  // start-up stores nothing

  const QColor before = QApplication::palette().color(QPalette::Window);
  f.StyleActions()[2]->trigger();
  EXPECT_EQ(f.CurrentStyle(), 2);
  EXPECT_TRUE(f.StyleActions()[2]->isChecked());
  EXPECT_FALSE(f.StyleActions()[0]->isChecked());
  EXPECT_NE(QApplication::palette().color(QPalette::Window), before);
  EXPECT_EQ(fStore->ReadString("Gatelog", "Style", ""), "Sky2");

  fForm.reset();
  MakeForm();
  EXPECT_EQ(fForm->CurrentStyle(), 2);
  // The application palette outlives the form, so the first style is selected again before the
  // test ends.
  fForm->SelectStyle(0);
}

// Contents opens on topic 1. ShowTopic returns false for an unknown number and keeps the current
// topic (14). The free function ShowHelpTopic reports an unknown number through the prompt. The
// About box's "Version" label is found by object name.
TEST_F(MainWindowTest, HelpShowsTopicsByNumberAndAboutShowsTheVersion) {
  TSkiRacerForm& f = MakeForm();
  f.HelpContents();
  THelpViewer* viewer = CurrentHelpViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->CurrentTopic(), 1);
  EXPECT_TRUE(viewer->Browser()->toPlainText().contains("St #"));
  EXPECT_TRUE(viewer->ShowTopic(14));
  EXPECT_TRUE(viewer->Browser()->toPlainText().contains("YES"));
  EXPECT_FALSE(viewer->ShowTopic(999));
  EXPECT_EQ(viewer->CurrentTopic(), 14);
  EXPECT_TRUE(HelpTopicNumbers().contains(HelpContext::OpenDialog));
  EXPECT_TRUE(HelpTopicNumbers().contains(HelpContext::SaveAsDialog));
  viewer->close();

  ShowHelpTopic(&f, 999);
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].text, "Help topic 999 is not available.");

  auto ran = WhenDialog<TAboutBox>([](TAboutBox& box) {
    const auto* version = box.findChild<QLabel*>("Version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "Version: 3.3.7");
    box.OKButton()->click();
  });
  f.HelpAbout();
  EXPECT_TRUE(*ran);
}

// Default options leave the splash on. It is application modal, has no OK button, and must delete
// itself. The QPointer turns null when that happens, and the loop waits at most 60 × 100 ms = 6 s.
TEST_F(MainWindowTest, SplashClosesItselfWithoutAnOKButton) {
  TSkiRacerFormOptions options;
  fForm = std::make_unique<TSkiRacerForm>(fFiles, options);
  auto* splash = fForm->findChild<TAboutBox*>("SplashBox");
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->OKButton(), nullptr);
  EXPECT_EQ(splash->windowModality(), Qt::ApplicationModal);
  QPointer<TAboutBox> watch(splash);
  for (int i = 0; i < 60 && !watch.isNull(); ++i) QTest::qWait(100);
  EXPECT_TRUE(watch.isNull());
}

}  // namespace
