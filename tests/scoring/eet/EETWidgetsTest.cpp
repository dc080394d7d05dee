// The EET creator and worksheet on the offscreen platform, over event files the tests make.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include "EETFixture.h"
#include "RecordingReportHost.h"
#include "UiTestApp.h"
#include "app/settings/IniPersistenceServer.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/eet/widgets/EETCreatorForm.h"
#include "scoring/eet/widgets/EETForm.h"
#include "scoring/eet/widgets/EETGrid.h"
#include "scoring/reports/ReportJob.h"
#include "ui/RadioGroup.h"

using namespace eet_test;

namespace {

// Looks the child up by object name. A missing child is recorded as a failure that names it and
// comes back as null, so the test goes on.
template <class W>
W* Child(const QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// The line edit's text, or an empty string when the edit was not found.
QString Text(const QWidget& parent, const char* name) {
  const auto* e = Child<QLineEdit>(parent, name);
  return e ? e->text() : QString();
}

// A settings file naming the timers (timer A "Alge S4", 0 digits; timer B "Alge Timy", 1), a
// quiet operator, and the event file of the standard run (or one a test makes) open.
class EETWidgetsTest : public TUiTest {
 protected:
  // Writes both timer names to an ini file in the temporary directory and installs it as the
  // settings store for the test's lifetime. The program's time precision is noted so the
  // destructor can check that nothing changed it.
  EETWidgetsTest() {
    fStore = std::make_unique<TIniPersistenceServer>(fDir.filePath(QStringLiteral("Gatelog.ini")));
    fStore->WriteString(QStringLiteral("Setup Dialog"), QStringLiteral("Timer"), QStringLiteral("Alge S4"));
    fStore->WriteString(QStringLiteral("Setup Dialog"), QStringLiteral("Timer B"),
                        QStringLiteral("Alge Timy"));
    fStoreScope.emplace(*fStore);
    fDigitsBefore = TimeMicroDigits();
  }
  // The stream goes first and then every cached database handle, so the event file is closed
  // before the temporary directory is removed along with the other members.
  ~EETWidgetsTest() override {
    fStream.reset();
    TSkiRacerDB::ReleaseAllDBs();
    EXPECT_EQ(TimeMicroDigits(), fDigitsBefore) << "the program's time texts changed precision";
  }

  QString Path() const { return fDir.filePath(QStringLiteral("eet.db3")); }

  // The TEETEvent lives only in the inner block. Its destructor closes its connection and releases
  // the databases before the stream opens the same file read-write. Without make, the standard run
  // of EETFixture.h is written.
  TSkiRacerStream& Open(const std::function<void(TEETEvent&)>& make = {}) {
    {
      TEETEvent e(Path());
      if (make)
        make(e);
      else
        MakeStandardRun(e);
    }
    fStream = std::make_unique<TSkiRacerStream>(Path(), fmOpenReadWrite);
    return *fStream;
  }

  // Texts the scripted prompt logged with the given type, in the order they were shown.
  std::vector<QString> Errors(TMsgType type = TMsgType::Error) const {
    std::vector<QString> out;
    for (const auto& e : fPrompt.Log())
      if (e.type == type) out.push_back(e.text);
    return out;
  }

  // Selects the list entry whose text is exactly time. A missing entry fails and returns from this
  // helper only, not from the test.
  static void ChooseMissing(TEETCreatorForm& creator, const QString& time) {
    QComboBox* list = creator.MissingToDComboBox();
    const int i = list->findText(time);
    ASSERT_GE(i, 0) << time.toStdString();
    list->setCurrentIndex(i);
  }

  static QString Cell(const TEETGrid& grid, int row, int col) { return grid.Text(row, col); }

  // Types into the grid's current cell as a user does: the first key opens the cell's editor,
  // the others go to the editor.
  static void Type(TEETGrid& grid, const QString& text) {
    QTest::keyClick(&grid, text.at(0).toLatin1());
    if (text.size() > 1) QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
  }

  // Members are destroyed in reverse order: the settings scope ends before its store, the prompt
  // scope before its prompt, and the directory holding both files goes last.
  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fPromptScope{fPrompt};
  std::unique_ptr<TIniPersistenceServer> fStore;
  std::optional<TScopedPersistenceServer> fStoreScope;
  std::unique_ptr<TSkiRacerStream> fStream;
  int fDigitsBefore = 0;
};

}  // namespace

TEST_F(EETWidgetsTest, FromTheCreatorToTheWorksheet) {
  TSkiRacerStream& stream = Open();
  TEETCreatorForm creator(stream);
  EXPECT_EQ(creator.windowTitle(), "EET Creator");
  EXPECT_EQ(creator.Precision(), 1);  // the larger of the timers' digits
  creator.SetBib(QStringLiteral("15"));
  EXPECT_EQ(Child<QLabel>(creator, "ExistingToDLabel")->text(), "Bib Start ToD:");
  // Racer 15 is the missed one, so its start 10:14:24.68 is the existing time. Timer B has one
  // finish impulse for each of the 30 racers.
  EXPECT_EQ(Text(creator, "ExistingToDEdit"), "10:14:24.6800");
  EXPECT_EQ(creator.ListCount(), 30);

  ChooseMissing(creator, QStringLiteral("10:15:30.1000"));
  // Fill-in takes the ten racers before the missed one, bib 14 first, with the times worked out by
  // hand for the report test's sheet.
  QTest::mouseClick(Child<QPushButton>(creator, "FillInBtn"), Qt::LeftButton);
  const TEETGrid& fill = *creator.Grid();
  for (int r = 0; r < kEETSamples; ++r)
    EXPECT_EQ(Cell(fill, r, TEETCreatorForm::kColBib), QString::number(14 - r));
  EXPECT_EQ(Cell(fill, 0, TEETCreatorForm::kColSystemA), "10:14:30.1123");
  EXPECT_EQ(Cell(fill, 0, TEETCreatorForm::kColSystemB), "10:14:30.0998");
  EXPECT_EQ(Cell(fill, 9, TEETCreatorForm::kColSystemB), "10:05:30.1002");

  // A missing start: the list holds the start impulses, the row times follow.
  Child<TRadioGroup>(creator, "StartFinishRadioGroup")->SetItemIndex(0);
  EXPECT_EQ(Child<QLabel>(creator, "ExistingToDLabel")->text(), "Bib Finish ToD:");
  EXPECT_EQ(Text(creator, "ExistingToDEdit"), "");  // racer 15 has no finish
  // Racer 14 started at 10:00:24.68 + 13 min, and timer B's start impulse is 0.0123 s earlier,
  // .6677.
  EXPECT_EQ(Cell(fill, 0, TEETCreatorForm::kColSystemA), "10:13:24.6800");
  EXPECT_EQ(Cell(fill, 0, TEETCreatorForm::kColSystemB), "10:13:24.6677");
  // Hand times: no list, System B is typed on the worksheet.
  Child<TRadioGroup>(creator, "ReplaceUsingRadioGroup")->SetItemIndex(1);
  EXPECT_EQ(creator.ListCount(), 0);
  EXPECT_EQ(Cell(fill, 0, TEETCreatorForm::kColSystemB), "");
  // Back to timer B and a missing finish. The list was emptied meanwhile, so the missed time is
  // chosen again before the sheet is made.
  Child<TRadioGroup>(creator, "ReplaceUsingRadioGroup")->SetItemIndex(0);
  Child<TRadioGroup>(creator, "StartFinishRadioGroup")->SetItemIndex(1);
  ChooseMissing(creator, QStringLiteral("10:15:30.1000"));

  TEETForm sheet;
  // MakeSheet carries the race header into the worksheet: the event from race type and code, the
  // chief's name as given name then surname, run 1 as index 0, Finish as index 1, and racer 15's
  // gender, Women, as index 0.
  sheet.SetSheet(creator.MakeSheet());
  EXPECT_EQ(sheet.windowTitle(), "Replacement Time (EET) Worksheet");
  EXPECT_EQ(Child<QDateEdit>(sheet, "DateTimePicker")->date(), QDate(2027, 1, 9));
  EXPECT_EQ(Text(sheet, "EventEdit"), "GS U1234");
  EXPECT_EQ(Text(sheet, "ChiefTCEdit"), "Anna SMITH");
  EXPECT_EQ(Child<TRadioGroup>(sheet, "RunRadioGroup")->ItemIndex(), 0);
  EXPECT_EQ(Child<TRadioGroup>(sheet, "ToDMissingRadioGroup")->ItemIndex(), 1);
  EXPECT_EQ(Child<TRadioGroup>(sheet, "GenderRadioGroup")->ItemIndex(), 0);  // racer 15 is a woman
  // The creator's precision index 1 shows here as four digits.
  EXPECT_EQ(Child<QComboBox>(sheet, "PrecisionComboBox")->currentText(), "4 (1/10,000 precision)");
  const TEETGrid& grid = *sheet.Grid();
  const QStringList missed = {"Missed", "15", "MISSING", "10:15:30.1000", "N/A"};
  // The missed row has no System A time and no difference; its only time is the timer-B one.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(grid, TEETForm::kMissedRow, c), missed[c]);
  // These figures match the report test's hand calculation: 0.0125 for bib 14, total 0.1230,
  // correction 0.0123.
  EXPECT_EQ(Cell(grid, 0, TEETForm::kColDifference), "0.0125");
  EXPECT_EQ(Text(sheet, "DifferenceEdit"), "0.1230");
  EXPECT_EQ(Text(sheet, "CorrectionEdit"), "0.0123");
  EXPECT_EQ(Text(sheet, "ReplacementToDEdit"), "10:15:30.1123");
  EXPECT_EQ(Text(sheet, "CalculatedNetEdit"), "1:05.43");

  // Six digits: every time and figure of the sheet in the new precision, the program's own
  // time texts as they were.
  Child<QComboBox>(sheet, "PrecisionComboBox")->setCurrentIndex(3);
  // Index 3 is six digits: cells and figures are shown again with six decimals, while the global
  // digit count stays as the fixture noted it.
  EXPECT_EQ(Cell(grid, 0, TEETForm::kColSystemB), "10:14:30.099800");
  EXPECT_EQ(Cell(grid, 0, TEETForm::kColDifference), "0.012500");
  EXPECT_EQ(Text(sheet, "ReplacementToDEdit"), "10:15:30.112300");
  EXPECT_EQ(TimeMicroDigits(), fDigitsBefore);
}

// ShowEETCreator opens the creator modally with bib 15 filled in. Each callback registered with
// WhenModalOf acts on its window once that window is modal.
TEST_F(EETWidgetsTest, ShowEETCreatorRunsBothWindowsModally) {
  TSkiRacerStream& stream = Open();
  int helpTopic = 0;
  QString replacement;
  auto creatorUp = WhenModalOf<TEETCreatorForm>([&](TEETCreatorForm& creator) {
    EXPECT_EQ(creator.Bib(), "15");
    ChooseMissing(creator, QStringLiteral("10:15:30.1000"));
    creator.FillInBibs();
    // Help goes to the callback passed to ShowEETCreator, which records topic 66.
    QTest::mouseClick(Child<QPushButton>(creator, "HelpBtn"), Qt::LeftButton);
    // The worksheet callback is registered before OK is pressed, because OK opens the worksheet's
    // own modal loop inside the click.
    WhenModalOf<TEETForm>([&](TEETForm& sheet) {
      replacement = Text(sheet, "ReplacementToDEdit");
      QTest::mouseClick(Child<QPushButton>(sheet, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(creator, "OKBtn"), Qt::LeftButton);
  });
  ShowEETCreator(nullptr, stream, 15, [&](QWidget*, int topic) { helpTopic = topic; });
  // The creator callback must have run.
  EXPECT_TRUE(*creatorUp);
  EXPECT_EQ(helpTopic, 66);
  EXPECT_EQ(replacement, "10:15:30.1123");
}

TEST_F(EETWidgetsTest, CancelOpensNoWorksheetAndAnUnknownBibIsWarnedOf) {
  TSkiRacerStream& stream = Open();
  bool sheetShown = false;
  WhenModalOf<TEETCreatorForm>([&](TEETCreatorForm& creator) {
    auto* bib = Child<QLineEdit>(creator, "BibMissingEdit");
    bib->setFocus();
    // The spaces around the bib are dropped: the warning quotes "99".
    bib->setText(QStringLiteral(" 99 "));
    QTest::keyClick(bib, Qt::Key_Return);  // leaves the field as editing ends
    // An unknown bib has no existing time.
    EXPECT_EQ(creator.Exists(), NoTime);
    ChooseMissing(creator, QStringLiteral("10:15:30.1000"));
    // An edited time of 10:15:31 matches no timer-B entry. The fill-in then reports the error
    // logged below and leaves the grid empty.
    creator.MissingToDComboBox()->setEditText(QStringLiteral("10:15:31"));
    creator.FillInBibs();
    EXPECT_EQ(creator.Grid()->Text(0, TEETCreatorForm::kColBib), "");
    QTest::mouseClick(Child<QPushButton>(creator, "CancelBtn"), Qt::LeftButton);
  });
  // Registered only to notice a worksheet; reject closes it, so a worksheet opened here cannot
  // hang the test.
  WhenModalOf<TEETForm>([&](TEETForm& sheet) {
    sheetShown = true;
    sheet.reject();
  });
  // Here the bib is typed in the creator rather than passed in.
  ShowEETCreator(nullptr, stream, 0);
  EXPECT_FALSE(sheetShown);
  EXPECT_EQ(Errors(TMsgType::Warning),
            std::vector<QString>{"Racer with bib \"99\" does not exist for\nthe current race."});
  EXPECT_EQ(Errors(), std::vector<QString>{
                          "Cannot find the Missing ToD in the list of times from\nTimer B.  The fill-in of "
                          "Bibs for the EET cannot be\ncompleted automatically."});
}

// Racers 1..3 started at 9:00 and have no finish, so the list holds timer-B finish impulses, and
// racer 1's start impulse does not appear.
TEST_F(EETWidgetsTest, TheTimerBListInOrderOfTimeInItsOwnersColours) {
  // Racers 1..3; timer B's finishes of all hours of the day, logged out of order.
  Open([](TEETEvent& e) {
    int ids[4] = {};
    for (int bib = 1; bib <= 3; ++bib) ids[bib] = e.AddRacer(bib, Women, Tod("9:00:00"), -1);
    e.Log("B", tdeFinish, Tod("20:00:01"), -1);
    e.Log("B", tdeFinish, Tod("10:00:00"), ids[2]);
    e.Log("B", tdeFinish, Tod("1:30:00"), -1);
    e.Log("B", tdeFinish, Tod("19:59:59"), ids[3]);
    e.Log("B", tdeFinish, Tod("9:59:59.9"), ids[1]);
    e.Log("B", tdeStart, Tod("9:00:00"), ids[1]);
  });
  TEETCreatorForm creator(*fStream);
  creator.SetBib(QStringLiteral("2"));
  // Green marks impulses assigned to nobody and red those of other racers. Black bold marks the
  // chosen racer's own impulse, whose text leaves out its bib.
  const QColor green(0, 0x80, 0), black(0, 0, 0), red(0xff, 0, 0);
  struct TItem {
    const char* text;
    QColor color;
    bool bold;
  };
  // Sorted by time of day, not by logging order: 1:30 comes before 9:59:59.9, which comes before
  // 10:00.
  const TItem want[] = {
      {"1:30:00.0000", green, false},  {"9:59:59.9000, Bib: 1", red, false},
      {"10:00:00.0000", black, true},  {"19:59:59.0000, Bib: 3", red, false},
      {"20:00:01.0000", green, false},
  };
  ASSERT_EQ(creator.ListCount(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(creator.ListItemText(i), want[i].text);
    EXPECT_EQ(creator.ListItemColor(i), want[i].color);
    EXPECT_EQ(creator.ListItemBold(i), want[i].bold);
  }
  // Picking an entry puts only its time into the field.
  creator.MissingToDComboBox()->setCurrentIndex(1);
  EXPECT_EQ(creator.MissingToDComboBox()->currentText(), "9:59:59.9000");
  // The drop-down is wide enough for the longest entry.
  const QAbstractItemView* view = creator.MissingToDComboBox()->view();
  EXPECT_GE(view->minimumWidth(),
            view->fontMetrics().horizontalAdvance(QStringLiteral("17:59:59.9999, Bib: 99999")));
  // Another missed racer: the colours follow the field.
  Child<QLineEdit>(creator, "BibMissingEdit")->setText(QStringLiteral("3"));
  // setText emits no editing-finished signal, so BibLeft is called as leaving the field would call
  // it.
  creator.BibLeft();
  // Racer 2's entry turns red, and racer 3's becomes the bold one with no bib suffix.
  EXPECT_EQ(creator.ListItemText(1), "9:59:59.9000, Bib: 1");
  EXPECT_EQ(creator.ListItemText(3), "19:59:59.0000");
  EXPECT_TRUE(creator.ListItemBold(3));
  EXPECT_EQ(creator.ListItemColor(2), red);
}

// No event file stands behind this sheet; precision index 1 gives four-digit times.
TEST_F(EETWidgetsTest, AnInvalidCellKeepsTheSelectionUntilCorrected) {
  TEETForm sheet;
  TEETSheet s;
  s.precision = 1;
  sheet.SetSheet(s);
  ASSERT_TRUE(ShowActive(&sheet));
  TEETGrid& grid = *sheet.Grid();
  grid.setFocus();
  grid.setCurrentCell(0, TEETForm::kColSystemA);
  Type(grid, QStringLiteral("10:61"));
  // Tab ends the edit and triggers the check. The wait lets the queued check and its prompt run.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::qWait(50);
  // Minute 61 makes "10:61" no time, and the error keeps cell 0, System A, current.
  EXPECT_EQ(Errors(), std::vector<QString>{"\"10:61\" is not a valid time."});
  EXPECT_EQ(sheet.CheckState(), TEETGrid::csError);
  EXPECT_EQ(grid.currentRow(), 0);
  EXPECT_EQ(grid.currentColumn(), TEETForm::kColSystemA);

  // Clicking another cell: the selection comes back.
  const QRect other = grid.visualRect(grid.model()->index(4, TEETForm::kColBib));
  // While the cell is wrong, a click on another cell is undone.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, other.center());
  QTest::qWait(50);
  EXPECT_EQ(grid.currentRow(), 0);
  EXPECT_EQ(grid.currentColumn(), TEETForm::kColSystemA);
  EXPECT_EQ(sheet.CheckState(), TEETGrid::csError);

  // Corrected: the time in the sheet's precision, and Enter goes on down.
  grid.edit(grid.model()->index(0, TEETForm::kColSystemA));
  // Lets the reopened editor take focus before it is looked up as the focus widget.
  QApplication::processEvents();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  // The spaces around the time are dropped, and .11 is padded to four digits.
  QTest::keyClicks(editor, QStringLiteral(" 10:01:30.11 "));
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(sheet.CheckState(), TEETGrid::csIdle);
  EXPECT_EQ(grid.Text(0, TEETForm::kColSystemA), "10:01:30.1100");
  EXPECT_EQ(grid.currentRow(), 1);
  // No new error: the corrected time passed.
  EXPECT_EQ(Errors().size(), 1u);
  // An empty cell is no error either.
  grid.setCurrentCell(2, TEETForm::kColSystemB);
  // A lone space leaves the cell blank, which is no error. Tab from System B, the last stop of a
  // row, goes to the next row's bib.
  Type(grid, QStringLiteral(" "));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::qWait(50);
  EXPECT_EQ(sheet.CheckState(), TEETGrid::csIdle);
  EXPECT_EQ(grid.Text(2, TEETForm::kColSystemB), "");
  EXPECT_EQ(grid.currentRow(), 3);
  EXPECT_EQ(grid.currentColumn(), TEETForm::kColBib);
}

// Rows 0..9 are the samples and row 10 is the missed racer's. Tab and Enter move only between
// samples and that row.
TEST_F(EETWidgetsTest, TabAndEnterGoRoundTheSamples) {
  TEETForm sheet;
  TEETSheet s;
  s.missedSystemB = QStringLiteral("10:15:30");
  sheet.SetSheet(s);
  ASSERT_TRUE(ShowActive(&sheet));
  TEETGrid& grid = *sheet.Grid();
  struct TMove {
    int row, col;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int toRow, toCol;
  };
  constexpr int B = TEETForm::kColBib, A = TEETForm::kColSystemA, SB = TEETForm::kColSystemB;
  const TMove moves[] = {
      {0, B, Qt::Key_Tab, Qt::NoModifier, 0, A},
      {0, SB, Qt::Key_Tab, Qt::NoModifier, 1, B},
      {9, SB, Qt::Key_Tab, Qt::NoModifier, 0, B},         // the last sample to the first
      {0, B, Qt::Key_Backtab, Qt::ShiftModifier, 9, SB},  // and back
      {5, A, Qt::Key_Backtab, Qt::ShiftModifier, 5, B},
      {10, B, Qt::Key_Tab, Qt::NoModifier, 10, SB},  // the missed racer: "MISSING" is skipped
      {10, SB, Qt::Key_Tab, Qt::NoModifier, 0, B},
      {10, B, Qt::Key_Backtab, Qt::ShiftModifier, 9, SB},
      {4, A, Qt::Key_Return, Qt::NoModifier, 5, A},
      {9, A, Qt::Key_Return, Qt::NoModifier, 0, A},      // row 10 to row 1
      {10, SB, Qt::Key_Return, Qt::NoModifier, 10, SB},  // the missed racer's row stays
  };
  for (const TMove& m : moves) {
    SCOPED_TRACE(testing::Message() << m.row << "," << m.col << " key " << m.key);
    grid.setFocus();
    grid.setCurrentCell(m.row, m.col);
    QTest::keyClick(&grid, m.key, m.modifiers);
    EXPECT_EQ(grid.currentRow(), m.toRow);
    EXPECT_EQ(grid.currentColumn(), m.toCol);
    // An editor left open by the key is closed, so the next move starts from a plain cell.
    if (grid.Editing()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  }
  EXPECT_TRUE(sheet.isVisible());  // Enter in the grid never closed the window
  EXPECT_FALSE(grid.IsEditable(TEETForm::kMissedRow, A));
  EXPECT_FALSE(grid.IsEditable(3, TEETForm::kColDifference));

  // Enter on the missed racer's row checks its cell again.
  grid.item(TEETForm::kMissedRow, SB)->setText(QStringLiteral("10:75:00"));
  // Setting the text directly runs the check once; Return on that row runs it a second time.
  QTest::qWait(50);
  ASSERT_EQ(Errors().size(), 1u);
  grid.setCurrentCell(TEETForm::kMissedRow, SB);
  QTest::keyClick(&grid, Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(Errors().size(), 2u);
  EXPECT_EQ(sheet.CheckState(), TEETGrid::csError);
}

// The preview prints what the grid shows, including a bib changed by hand, and opens no report
// options.
TEST_F(EETWidgetsTest, PreviewPrintsTheShownSheetWithoutReportOptions) {
  TRecordingReportHost host;
  TScopedReportHost scope(host);
  TSkiRacerStream& stream = Open();
  TEETCreatorForm creator(stream);
  creator.SetBib(QStringLiteral("15"));
  ChooseMissing(creator, QStringLiteral("10:15:30.1000"));
  creator.FillInBibs();
  TEETForm sheet;
  sheet.SetSheet(creator.MakeSheet());
  // Changed after SetSheet, so only the grid holds 41.
  sheet.Grid()->item(0, TEETForm::kColBib)->setText(QStringLiteral("41"));
  QTest::mouseClick(Child<QPushButton>(sheet, "PreviewBtn"), Qt::LeftButton);
  EXPECT_EQ(host.optionsShown, 0);
  ASSERT_EQ(host.pages.size(), 1);
  EXPECT_TRUE(host.pages[0].contains("41     |  10:14:30.0998     |  10:14:30.1123   |      0.0125"));
  EXPECT_TRUE(host.pages[0].contains("15     |  10:15:30.1000     |      0.0123      |  10:15:30.1123"));
}

// The worksheet has no Cancel button, and its Help goes to the SetHelp callback with topic 67.
TEST_F(EETWidgetsTest, AsTheMainWindowTheWorksheetHidesOKHelpAndTheNetTime) {
  TEETForm sheet;
  int topic = 0;
  sheet.SetHelp([&](QWidget*, int t) { topic = t; });
  ASSERT_TRUE(ShowActive(&sheet));
  EXPECT_EQ(sheet.findChild<QPushButton*>(QStringLiteral("CancelBtn")), nullptr);
  QTest::mouseClick(Child<QPushButton>(sheet, "HelpBtn"), Qt::LeftButton);
  EXPECT_EQ(topic, 67);
  // As the main window it hides OK, Help and the net time field, while Preview stays visible.
  sheet.SetMainFrm(true);
  EXPECT_FALSE(Child<QPushButton>(sheet, "OKBtn")->isVisible());
  EXPECT_FALSE(Child<QPushButton>(sheet, "HelpBtn")->isVisible());
  EXPECT_FALSE(Child<QLineEdit>(sheet, "CalculatedNetEdit")->isVisible());
  EXPECT_TRUE(Child<QPushButton>(sheet, "PreviewBtn")->isVisible());
}
