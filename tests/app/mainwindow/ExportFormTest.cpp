// The "Export to Excel Dialog" on the offscreen platform over a real event file, and the main
// window's command that opens it.
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>

#include "MainWindowFixture.h"
#include "XlsxCells.h"
#include "app/EventFilesDb.h"
#include "app/ExportForm.h"
#include "app/logic/ExportColumns.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "eventdata/TimeClass.h"

namespace {

using namespace excel_test;

// The three race labels given to the dialog; the tests expect the sheet names "5012", "U0456" and
// "Race 3" for them, in that order.
const QStringList kRaces = {"Race 1: M GS 5012", "Race 2: F SL U0456", "Race 3: M GS"};

// Each test gets its own Excel event file in the data folder, and the fixture keeps the
// process-wide count of time digits so that it can be restored afterwards.
class ExportFormTest : public MainWindowTest {
 protected:
  ExportFormTest() {
    fFile = fData + "Excel.db3";
    WriteExcelEvent(fFile);
    // The dialog changes this global setting while it is shown, so it is saved before any test
    // runs.
    fDigitsBefore = TimeMicroDigits();
  }
  // Frees the dialog and the main window before releasing the databases they may have opened, then
  // restores the digits that a test may have changed.
  ~ExportFormTest() override {
    fExport.reset();
    fForm.reset();
    TSkiRacerDB::ReleaseAllDBs();
    SetTimeMicroDigits(fDigitsBefore);
  }

  // The dialog as the main window sets it up, shown (not modal), with the file dialog and the
  // desktop's opener replaced.
  TExportForm& ShowExport(int raceIdx = 0) {
    fExport = std::make_unique<TExportForm>();
    fExport->SetRaces(kRaces);
    fExport->SetMicroDigits(3);
    fExport->SetDBFile(fFile);
    fExport->SetRaceIdx(raceIdx);
    // Logs the start folder and proposed name of each call, then answers with the next queued
    // path; once the queue is empty it returns an empty string, which the dialog treats as a
    // cancel.
    fExport->SetSaveChooser([this](QWidget*, const QString& folder, const QString& proposal) {
      fChooserFolders << folder;
      fChooserProposals << proposal;
      return fChooserAnswers.isEmpty() ? QString() : fChooserAnswers.takeFirst();
    });
    // Records the URL and reports success, so no spreadsheet program is started.
    fExport->SetFileOpener([this](const QUrl& url) {
      fOpened << url;
      return true;
    });
    EXPECT_TRUE(ShowActive(fExport.get()));
    return *fExport;
  }

  // A column dragged from the list box (or a grid header) and dropped on a widget at x.
  static void Drop(QWidget* target, const QString& column, bool fromGrid, int x) {
    // Builds the same payload as a real drag; fromGrid tells the dialog whether the column comes
    // from the grid (a move) or from the list box (an add).
    std::unique_ptr<QMimeData> data = TExportForm::ColumnDragData(column, fromGrid);
    // The y is fixed at 5, so only x picks the place of the drop.
    const QPointF at(x, 5);
    // A drag enter goes first, as in a real drag, and then the drop follows with the same data.
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  // The x of the middle of the grid's column shown at a position.
  int ColumnX(int visual) {
    // A header maps visual positions to logical sections. The middle is the section's viewport
    // start plus half its width: for example, a section at 120 that is 80 wide gives 160.
    QHeaderView* h = fExport->Grid()->horizontalHeader();
    const int logical = h->logicalIndex(visual);
    return h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2;
  }
  // Returns the column names still offered in the list box, in the list's order.
  QStringList Available() {
    QStringList out;
    for (int i = 0; i < fExport->ColumnListBox()->count(); ++i)
      out << fExport->ColumnListBox()->item(i)->text();
    return out;
  }

  QString fFile;
  int fDigitsBefore = 0;
  std::unique_ptr<TExportForm> fExport;
  // Folders and proposals that the chooser received, and the answers it will give in order.
  QStringList fChooserFolders, fChooserProposals, fChooserAnswers;
  // Every URL the dialog asked to open.
  QList<QUrl> fOpened;
};

TEST_F(ExportFormTest, TheRaceSelectorGivesTheSheetNameAndTheRows) {
  TExportForm& f = ShowExport();
  EXPECT_EQ(f.windowTitle(), "Export to Excel Dialog");
  EXPECT_EQ(f.RaceComboBox()->count(), 3);
  // The first race's sheet name is taken from its label.
  EXPECT_EQ(f.SheetNameEdit()->text(), "5012");
  EXPECT_EQ(f.ColumnsComboBox()->currentText(), "Results");
  EXPECT_EQ(f.ShownColumns(), FactoryExportLists()[kResultsListIndex].columns);
  ASSERT_EQ(f.Grid()->model()->rowCount(), 3);
  const QStringList first = f.ShownRow(0);
  EXPECT_EQ(first.mid(0, 7),
            QStringList({"7", "LAST, First (USA)", "LAST", "First", "E1234567", "0501234", "Women"}));
  EXPECT_EQ(first[f.ShownColumns().indexOf("RunTime1")], "1:05.12");
  // The racer with no run 1 time shows "0".
  EXPECT_EQ(f.ShownRow(2)[f.ShownColumns().indexOf("RunTime1")], "0");
  EXPECT_FALSE(f.LoadBtn()->isEnabled());
  EXPECT_FALSE(f.SaveBtn()->isEnabled());
  EXPECT_TRUE(f.ExportBtn()->isEnabled());
  // The minimum size is 700 by 500, scaled for the screen.
  EXPECT_EQ(f.minimumWidth(), f.ScaleH(700));
  EXPECT_EQ(f.minimumHeight(), f.ScaleV(500));

  // Emitting activated runs the dialog's handler directly, using the index that the signal
  // carries, without a click on the combo box.
  emit f.RaceComboBox()->activated(2);
  EXPECT_EQ(f.RaceIdx(), 2);
  EXPECT_EQ(f.SheetNameEdit()->text(), "Race 3");
  ASSERT_EQ(f.Grid()->model()->rowCount(), 1);
  EXPECT_EQ(f.ShownRow(0)[1], "THIRD, Race");
  emit f.RaceComboBox()->activated(1);
  EXPECT_EQ(f.SheetNameEdit()->text(), "U0456");
  EXPECT_EQ(f.ShownRow(0)[1], "OTHER, Race");
  EXPECT_TRUE(ErrorsShown().empty());
}

TEST_F(ExportFormTest, ColumnsAreDraggedBothWays) {
  TExportForm& f = ShowExport();
  // Queues a Yes for the question that changing the column list asks; the list is then loaded.
  fPrompt.QueueAnswer(TAnswer::Yes);
  f.ColumnsComboBox()->setCurrentIndex(2);
  emit f.ColumnsComboBox()->activated(2);  // "Run 1", loaded
  const QStringList run1 = {"Bib", "AgeClass", "Name", "StartTime1", "FinishTime1", "RunTime1"};
  ASSERT_EQ(f.ShownColumns(), run1);
  QWidget* header = f.Grid()->horizontalHeader()->viewport();
  QWidget* cells = f.Grid()->viewport();
  QWidget* list = f.ColumnListBox()->viewport();

  // From the list box onto the grid's Name column: it goes in before Name and leaves the list.
  Drop(header, "Note", false, ColumnX(2));
  EXPECT_EQ(f.ShownColumns(),
            QStringList({"Bib", "AgeClass", "Note", "Name", "StartTime1", "FinishTime1", "RunTime1"}));
  EXPECT_FALSE(Available().contains("Note"));
  // Load and Save are disabled at first and become enabled once the columns change.
  EXPECT_TRUE(f.LoadBtn()->isEnabled());
  EXPECT_TRUE(f.SaveBtn()->isEnabled());
  // Onto the cells of the first column.
  Drop(cells, "Team", false, ColumnX(0));
  EXPECT_EQ(f.ShownColumns().mid(0, 2), QStringList({"Team", "Bib"}));
  // A grid column to the first position.
  Drop(header, "RunTime1", true, ColumnX(0));
  EXPECT_EQ(f.ShownColumns().mid(0, 3), QStringList({"RunTime1", "Team", "Bib"}));
  // A grid column onto the list box: it leaves the grid and comes back to the list, in order.
  Drop(list, "Bib", true, 5);
  EXPECT_EQ(f.ShownColumns(),
            QStringList({"RunTime1", "Team", "AgeClass", "Note", "Name", "StartTime1", "FinishTime1"}));
  EXPECT_EQ(Available().mid(0, 3), QStringList({"RaceID", "RacerID", "USSANum"}));
  EXPECT_TRUE(Available().contains("Bib"));
  // A position past the listed columns puts the column at the end.
  EXPECT_TRUE(f.DropOnGrid(TExportForm::ColumnDragData("Nation", false).get(), 40));
  EXPECT_EQ(f.ShownColumns().last(), "Nation");
  // The list box onto itself is refused.
  const QStringList before = Available();
  // A drag from the list onto the list leaves the list unchanged.
  Drop(list, "Bib", false, 5);
  EXPECT_EQ(Available(), before);
  // The dialog's column model and the grid's header agree.
  EXPECT_EQ(f.Columns().Columns(), f.ShownColumns());
  // The rows follow: the first shown cell is the run time.
  EXPECT_EQ(f.ShownRow(0)[0], "1:05.12");
}

TEST_F(ExportFormTest, HeaderClicksSortAndFirstNameCannotBeSorted) {
  TExportForm& f = ShowExport();
  QHeaderView* header = f.Grid()->horizontalHeader();
  // sectionClicked carries a logical index, which is Bib's index in the full column set; bibs()
  // reads shown column 0, which is Bib in the Results list.
  const int bib = ExportColumnIndex(u"Bib");
  const auto bibs = [&f] {
    QStringList out;
    for (int r = 0; r < f.Grid()->model()->rowCount(); ++r) out << f.ShownRow(r)[0];
    return out;
  };
  emit header->sectionClicked(bib);
  // The sort is numeric: as text the order would be "12", "3", "7". A second click reverses the
  // order.
  EXPECT_EQ(bibs(), QStringList({"3", "7", "12"}));
  emit header->sectionClicked(bib);
  EXPECT_EQ(bibs(), QStringList({"12", "7", "3"}));
  // FirstName refuses to sort, shows the message and keeps the previous order.
  emit header->sectionClicked(ExportColumnIndex(u"FirstName"));
  EXPECT_EQ(ErrorsShown(), std::vector<QString>({"Unable to sort on the selected column."}));
  EXPECT_EQ(bibs(), QStringList({"12", "7", "3"}));
}

TEST_F(ExportFormTest, ExportWritesTheShownColumnsAndOpensTheFile) {
  TExportForm& f = ShowExport();
  f.LaunchCheckBox()->setChecked(true);
  const QString folder = fDir.filePath("out folder");
  QDir().mkpath(folder);
  // The chosen name has quotes, a dollar sign and parentheses, sits in a folder with a space in
  // its name, and ends in .xls; the file is written as .xlsx.
  fChooserAnswers << folder + "/Results \"final\" $(x).xls";
  QTest::mouseClick(f.ExportBtn(), Qt::LeftButton);
  ASSERT_TRUE(ErrorsShown().empty()) << ErrorsShown().front().toStdString();
  EXPECT_EQ(fChooserFolders, QStringList({fData}));  // the data folder at first
  // The proposed name is the sheet name plus ".xlsx".
  EXPECT_EQ(fChooserProposals, QStringList({"5012.xlsx"}));
  const QString written = folder + "/Results \"final\" $(x).xlsx";
  const TWorkbook book = ReadWorkbook(written);
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList({"5012"}));
  EXPECT_EQ(book.rows, ExpectedSheet(FactoryExportLists()[kResultsListIndex].columns));
  // Launch is checked, so the written file is opened once.
  EXPECT_EQ(fOpened, QList<QUrl>({QUrl::fromLocalFile(written)}));
  // A successful export remembers its folder.
  EXPECT_EQ(f.ExportDirectory(), folder);

  // A file that cannot be written: the message, nothing opened, the folder stays.
  fChooserAnswers << fDir.filePath("missing/x.xlsx");
  QTest::mouseClick(f.ExportBtn(), Qt::LeftButton);
  ASSERT_EQ(ErrorsShown().size(), 1u);
  EXPECT_TRUE(ErrorsShown()[0].contains(fDir.filePath("missing/x.xlsx")));
  EXPECT_EQ(fOpened.size(), 1);
  // The second chooser started in the folder remembered from the first export.
  EXPECT_EQ(fChooserFolders.last(), folder);

  // Cancelling the file dialog writes nothing.
  QTest::mouseClick(f.ExportBtn(), Qt::LeftButton);
  EXPECT_EQ(fChooserFolders.size(), 3);
  EXPECT_EQ(fOpened.size(), 1);
  EXPECT_EQ(ErrorsShown().size(), 1u);
}

TEST_F(ExportFormTest, ATypedSheetNameIsCheckedOnLeavingAndOnExport) {
  TExportForm& f = ShowExport();
  // Replaces the text, then moves focus to the race box so that the edit's leave check runs; the
  // wait lets the focus events arrive.
  const auto typeAndLeave = [&f](const char* text) {
    f.SheetNameEdit()->setFocus();
    f.SheetNameEdit()->selectAll();
    QTest::keyClicks(f.SheetNameEdit(), QString::fromLatin1(text));
    f.RaceComboBox()->setFocus();
    QTest::qWait(20);
  };
  // Each round first types a valid name and clears the log, so only the bad name's message is
  // counted.
  for (const char* typed : {"a[b", "'x", "History"}) {
    typeAndLeave("Good");
    fPrompt.ClearLog();
    typeAndLeave(typed);
    EXPECT_EQ(ErrorsShown(), std::vector<QString>({FormatMsg(TMsg::XlsBadSheetName, {typed})}));
    fPrompt.ClearLog();
    fChooserAnswers << fDir.filePath("never.xlsx");
    // Export checks the name again and stops before the file dialog.
    f.Export();
    EXPECT_EQ(ErrorsShown(), std::vector<QString>({FormatMsg(TMsg::XlsBadSheetName, {typed})}));
    EXPECT_FALSE(QFile::exists(fDir.filePath("never.xlsx")));
    // Drops the unused answer so that it cannot serve a later call.
    fChooserAnswers.clear();
  }
  // No proposal was ever logged, which shows the chooser was never called.
  EXPECT_TRUE(fChooserProposals.isEmpty());  // the file dialog never came up
  // An empty name cannot be exported either; at most 24 characters can be typed.
  f.SheetNameEdit()->clear();
  fPrompt.ClearLog();
  f.Export();
  EXPECT_EQ(ErrorsShown(), std::vector<QString>({"\"\" is not a valid sheet name."}));
  EXPECT_EQ(f.SheetNameEdit()->maxLength(), 24);
  // Without a column there is nothing to export.
  for (int i = static_cast<int>(f.Columns().Columns().size()) - 1; i >= 0; --i)
    Drop(f.ColumnListBox()->viewport(), f.Columns().Columns()[i], true, 5);
  EXPECT_TRUE(f.ShownColumns().isEmpty());
  EXPECT_FALSE(f.ExportBtn()->isEnabled());
}

TEST_F(ExportFormTest, TheSettingsAfterClosingAndTheMicroDigitsRestored) {
  SetTimeMicroDigits(3);
  {
    TExportForm& f = ShowExport();
    // While the dialog is shown the global digits are 1, even though 3 was set before.
    EXPECT_EQ(TimeMicroDigits(), 1);  // while shown
    // Answers No to the question that changing the column list asks.
    fPrompt.QueueAnswer(TAnswer::No);
    f.ColumnsComboBox()->setCurrentIndex(3);
    emit f.ColumnsComboBox()->activated(3);
    f.LaunchCheckBox()->setChecked(true);
    fChooserAnswers << fDir.filePath("run2.xlsx");
    f.Export();
    QTest::mouseClick(f.CloseBtn(), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    // Closing the dialog restores the digits that were in force before it was shown.
    EXPECT_EQ(TimeMicroDigits(), 3);
    // The dialog is freed before the stored settings are read.
    fExport.reset();
  }
  IPersistenceServer& store = PersistenceServer();
  namespace keys = Settings::ExportDialog;
  // The stored value is the list's index, 3 for "Run 2".
  EXPECT_EQ(ReadSetting(store, keys::ExportSelect), 3);
  EXPECT_TRUE(ReadSetting(store, keys::LaunchSpreadsheet));
  // run2.xlsx was in fDir, so that folder is stored.
  EXPECT_EQ(ReadSetting(store, keys::ExportDirectory), fDir.path());
  // The next dialog comes back with them.
  TExportForm again;
  EXPECT_EQ(again.ColumnsComboBox()->currentText(), "Run 2");
  EXPECT_TRUE(again.LaunchCheckBox()->isChecked());
  EXPECT_EQ(again.ExportDirectory(), fDir.path());

  // Set up and freed without being shown, and run modally and closed: the digits come back.
  SetTimeMicroDigits(2);
  {
    // A dialog that is never shown still changes the digits at once and restores them when it is
    // freed.
    TExportForm unshown;
    unshown.SetMicroDigits(0);
    EXPECT_EQ(TimeMicroDigits(), 0);
  }
  EXPECT_EQ(TimeMicroDigits(), 2);
  // Shared so that the value set inside the modal script can be read after the dialog has
  // returned.
  auto digitsShown = std::make_shared<int>(-1);
  const auto ran = WhenModalOf<TExportForm>([digitsShown](TExportForm& d) {
    *digitsShown = TimeMicroDigits();
    d.close();
  });
  // Runs the dialog modally; the script records the digits and closes it.
  ShowExportForm(nullptr, kRaces, 0, fFile, 0);
  EXPECT_TRUE(*ran);
  EXPECT_EQ(*digitsShown, 1);
  EXPECT_EQ(TimeMicroDigits(), 2);
}

TEST_F(ExportFormTest, TheMainWindowsCommandOpensTheDialogOnItsRaces) {
  // Uses real event files because fFile is a real database written by the fixture.
  TDbEventFiles files;
  TSkiRacerFormOptions options;
  options.splash = false;
  fForm = std::make_unique<TSkiRacerForm>(files, options);
  QAction* excel = fForm->Action(TMainAction::FileExportExcel);
  ASSERT_NE(excel, nullptr);
  EXPECT_EQ(excel->text(), "Export to Ex&cel ...");
  EXPECT_EQ(excel->toolTip(), "Export date to Excel file");
  // The command is disabled while no event is open.
  EXPECT_FALSE(excel->isEnabled());  // no event open
  QMenu* file = nullptr;
  for (QAction* m : fForm->menuBar()->actions())
    if (m->text() == "&File") file = m->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->actions().contains(excel));

  fForm->OpenEventFile(fFile, true);
  ASSERT_TRUE(excel->isEnabled());
  // Picks race 2 in the main window; the dialog must start on it.
  fForm->RaceSelector()->setCurrentIndex(1);
  emit fForm->RaceSelector()->activated(1);
  auto seen = std::make_shared<QStringList>();
  const auto ran = WhenModalOf<TExportForm>([seen](TExportForm& d) {
    for (int i = 0; i < d.RaceComboBox()->count(); ++i) *seen << d.RaceComboBox()->itemText(i);
    *seen << d.SheetNameEdit()->text() << QString::number(d.Grid()->model()->rowCount());
    d.reject();
  });
  excel->trigger();
  ASSERT_TRUE(*ran);
  // Five entries: the three race labels, the sheet name and the row count.
  ASSERT_EQ(seen->size(), 5);
  EXPECT_TRUE(seen->at(0).startsWith("Race 1: "));
  EXPECT_TRUE(seen->at(2).startsWith("Race 3: "));
  EXPECT_EQ(seen->at(3), "U0456");
  EXPECT_EQ(seen->at(4), "1");
  EXPECT_TRUE(ErrorsShown().empty());
  // The command is disabled again while timing runs.
  fForm->SetTiming(true);
  EXPECT_FALSE(excel->isEnabled());
}

}  // namespace
