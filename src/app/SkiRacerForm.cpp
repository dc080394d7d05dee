/*
 * Runs the program's main window for one event file: menus and a toolbar built from one table of
 * actions, and a grid of the current race's racers with their runs and race points. Commands go
 * through RunCommand, which reports their errors. The file is held in fSkiRacerDataFile only for
 * the length of one operation (OpenEventFile, WithEventStream); at other times a shared access is
 * borrowed. The file-event handler feeds racer and race-info changes into the rows, the best time
 * and the race points. The flags for open file, timing, racer count and move mode feed
 * UpdateActionStates, which enables or disables every action.
 */
#include "app/SkiRacerForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>

#include "app/AboutBox.h"
#include "app/AppIcons.h"
#include "app/AppTheme.h"
#include "app/ConfirmYesDlg.h"
#include "app/HelpViewer.h"
#include "app/logic/AppConfig.h"
#include "app/logic/AppStyles.h"
#include "app/logic/EventFileNames.h"
#include "app/logic/RunBookkeeping.h"
#include "timing/console/widgets/RaceCourseForm.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/Serial.h"
#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/TimeClass.h"
#include "scoring/RacerRows.h"
#include "scoring/ResultRanking.h"
#include "scoring/startorder/ClassOrder.h"
#include "scoring/startorder/widgets/GridRacerRows.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/StringRowGrid.h"

namespace {

// Design sizes of the window, its status bar panels and the race selector.
constexpr int kDesignWidth = 1000;
constexpr int kDesignHeight = 650;
// Minimum widths of the three status panels. They are used as given, or scaled by OnScale when the
// screen's scale changes.
constexpr int kStatusWidths[3] = {200, 85, 50};
// These minimums are checked only on screens above 96 dpi (see CheckScreenSize).
constexpr int kMinScreenWidth = 1000;
constexpr int kMinScreenHeight = 750;
// Average character width of the text the column widths were designed for.
constexpr int kDesignTextWidth = 6;
// The widest text each column usually holds; a column is never narrower than it or its header.
const char* const kColumnSamples[] = {"9999 *",   "99999",    "E6543210", "2050",  "U16",
                                      "F",        "USA",      "XXXXX",    "",      "999.99",
                                      "10:00.00", "10:00.00", "10:00.00", "999.99"};

// The number at the start of a "St #" cell ("12 *" is 12); -1 when there is none.
int StartNumberOfCell(const QString& cell) {
  // Only the text before the first blank counts: "12 *" reads as "12", giving 12. An empty cell,
  // or text that does not parse, gives -1.
  const int blank = cell.indexOf(QLatin1Char(' '));
  const auto n = ParseInt(blank < 0 ? QStringView(cell) : QStringView(cell).left(blank));
  return n ? static_cast<int>(*n) : -1;
}

// Run cells that hold a state word (DNF, DSQ, ...) instead of a time stand out in red, so a
// result list reads at a glance.
class TRacerGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Columns before the first run, empty cells and selected cells (which keep the selection
    // colours) are left as they are.
    if (index.column() < rgcRun1 || option->text.isEmpty() || option->state & QStyle::State_Selected) return;
    if (RunTimeStrRank(option->text) < 2) return;  // a time
    // A dark palette (base lightness under 128) gets a lighter red so the text stays readable on
    // it.
    const bool dark = option->palette.color(QPalette::Base).lightness() < 128;
    option->palette.setColor(QPalette::Text, dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xb4, 0x23, 0x1e));
  }
};

}  // namespace

// Order matters. Actions come first because menus and the toolbar look them up through Action().
// FormCreate runs after the controls exist. The style is applied with store false, so reading the
// setting does not write it back. SetFileIsOpen(false) shows the closed state with its wildcard
// file name. The file-event handler is added last and removed first in the destructor.
TSkiRacerForm::TSkiRacerForm(IEventFiles& files, const TSkiRacerFormOptions& options, QWidget* parent)
    : QMainWindow(parent), TBaseForm(this), fFiles(files), fOptions(options) {
  setObjectName(QStringLiteral("SkiRacerForm"));
  setWindowTitle(MsgText(TMsg::MainWindowTitle));
  setWindowIcon(AppIcon(TAppIcon::Program));
  resize(kDesignWidth, kDesignHeight);
  SetDesignTextSize(kDesignTextHeight, kDesignTextWidth);

  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateGrid();
  CreateStatusBar();

  FormCreate();
  const QString style =
      HasPersistenceServer() ? ReadSetting(PersistenceServer(), Settings::Gatelog::Style) : QString();
  // SelectStyle asserts that the index lies within kStyleCount, so StyleIndexOfName must give a
  // valid index even for an empty or unknown name.
  SelectStyle(StyleIndexOfName(style), false);
  LayoutGrid();
  SetFileIsOpen(false);
  fEventHandle = FileEvent().AddEventHandler(TFileEventHandler(this, &TSkiRacerForm::RaceDataChanged));
  if (fOptions.splash) ShowSplash(this);
}

TSkiRacerForm::~TSkiRacerForm() {
  // The handler goes before FormDestroy, so no change notification reaches a window being torn
  // down.
  FileEvent().RemoveEventHandler(fEventHandle);
  FormDestroy();
}

// --- Construction ---

void TSkiRacerForm::CreateActions() {
  // One row per menu or toolbar command. A missing hint or icon leaves that part of the action
  // unset, and an empty key sequence means no shortcut.
  struct TDef {
    TMainAction action;
    TMsg caption;
    std::optional<TMsg> hint;
    std::optional<TAppIcon> icon;
    QKeySequence key;
    void (TSkiRacerForm::*command)();
  };
  const TDef defs[] = {
      {TMainAction::FileNew, TMsg::MwFileNew, TMsg::MwFileNewHint, TAppIcon::New, QKeySequence::New,
       &TSkiRacerForm::FileNew},
      {TMainAction::FileOpen, TMsg::MwFileOpen, TMsg::MwFileOpenHint, TAppIcon::Open, QKeySequence::Open,
       &TSkiRacerForm::FileOpen},
      {TMainAction::FileSave, TMsg::MwFileSave, TMsg::MwFileSaveHint, TAppIcon::Save, QKeySequence::Save,
       &TSkiRacerForm::FileSave},
      {TMainAction::FileSaveAs, TMsg::MwFileSaveAs, TMsg::MwFileSaveAsHint, TAppIcon::SaveAs,
       QKeySequence::SaveAs, &TSkiRacerForm::FileSaveAs},
      {TMainAction::FileSaveResults, TMsg::MwFileSaveResults, TMsg::MwFileSaveResultsHint,
       TAppIcon::ExportResults, QKeySequence(), &TSkiRacerForm::FileSaveResults},
      {TMainAction::FileExportExcel, TMsg::XlsMenuExport, TMsg::XlsMenuExportHint, std::nullopt, QKeySequence(),
       &TSkiRacerForm::FileExportExcel},
      {TMainAction::FileExit, TMsg::MwFileExit, TMsg::MwFileExitHint, TAppIcon::Exit, QKeySequence::Quit,
       &TSkiRacerForm::FileExit},
      {TMainAction::RaceAdd, TMsg::MwRaceAdd, TMsg::MwRaceAddHint, TAppIcon::RaceAdd, QKeySequence(),
       &TSkiRacerForm::RaceAdd},
      {TMainAction::RaceCopy, TMsg::MwRaceCopy, TMsg::MwRaceCopyHint, TAppIcon::RaceCopy, QKeySequence(),
       &TSkiRacerForm::RaceCopy},
      {TMainAction::RaceDelete, TMsg::MwRaceDelete, TMsg::MwRaceDeleteHint, TAppIcon::RaceDelete,
       QKeySequence(), &TSkiRacerForm::RaceDelete},
      {TMainAction::RaceAssign, TMsg::MwRaceAssign, TMsg::MwRaceAssignHint, std::nullopt, QKeySequence(),
       &TSkiRacerForm::RaceAssign},
      {TMainAction::RaceAssignStart, TMsg::MwRaceAssignStart, TMsg::MwRaceAssignStartHint, std::nullopt,
       QKeySequence(), &TSkiRacerForm::RaceAssignStart},
      {TMainAction::RaceMarkLosers, TMsg::MwRaceMarkLosers, TMsg::MwRaceMarkLosersHint, std::nullopt,
       QKeySequence(), &TSkiRacerForm::RaceMarkLosers},
      {TMainAction::RaceTimeRun, TMsg::MwRaceTimeRun, TMsg::MwRaceTimeRunHint, TAppIcon::TimeRun, QKeySequence(),
       &TSkiRacerForm::RaceTimeRun},
      {TMainAction::EditMove, TMsg::MwEditMove, TMsg::MwEditMoveHint, std::nullopt, QKeySequence(),
       &TSkiRacerForm::EditMove},
      {TMainAction::EditRacerEET, TMsg::EETMenuRacerEET, std::nullopt, std::nullopt, QKeySequence(),
       &TSkiRacerForm::EditRacerEET},
      {TMainAction::EditDeleteRacer, TMsg::MwEditDeleteRacer, TMsg::MwEditDeleteRacerHint,
       TAppIcon::RacerDelete, QKeySequence(), &TSkiRacerForm::EditDeleteRacer},
      {TMainAction::EditPurgeRacers, TMsg::MwEditPurgeRacers, std::nullopt, std::nullopt, QKeySequence(),
       &TSkiRacerForm::EditPurgeRacers},
  };
  // Each action runs its member function through RunCommand, so errors a command raises are shown
  // instead of escaping the event loop. The member pointer is copied into the lambda because d
  // belongs to the loop.
  for (const TDef& d : defs) {
    auto* a = new QAction(MsgText(d.caption), this);
    if (d.icon) a->setIcon(AppIcon(*d.icon));
    if (d.hint) {
      a->setToolTip(MsgText(*d.hint));
      a->setStatusTip(MsgText(*d.hint));
    }
    if (!d.key.isEmpty()) a->setShortcut(d.key);
    const auto command = d.command;
    connect(a, &QAction::triggered, this,
            [this, command] { RunCommand([this, command] { (this->*command)(); }); });
    // fActions is keyed by TMainAction; Action() and UpdateActionStates find the actions there.
    fActions[d.action] = a;
  }
  // The two help actions are kept out of fActions, so UpdateActionStates never disables them, and
  // they are connected without RunCommand.
  fHelpAboutAction = new QAction(AppIcon(TAppIcon::About), MsgText(TMsg::MwHelpAbout), this);
  fHelpAboutAction->setToolTip(MsgText(TMsg::MwHelpAboutHint));
  fHelpAboutAction->setStatusTip(MsgText(TMsg::MwHelpAboutHint));
  connect(fHelpAboutAction, &QAction::triggered, this, &TSkiRacerForm::HelpAbout);
  fHelpContentsAction = new QAction(AppIcon(TAppIcon::Help), MsgText(TMsg::MwHelpContents), this);
  fHelpContentsAction->setToolTip(MsgText(TMsg::MwHelpContentsHint));
  fHelpContentsAction->setStatusTip(MsgText(TMsg::MwHelpContentsHint));
  fHelpContentsAction->setShortcut(QKeySequence::HelpContents);
  connect(fHelpContentsAction, &QAction::triggered, this, &TSkiRacerForm::HelpContents);
}

// The menus and the toolbar add the same QAction objects, so enabling or disabling an action
// affects both places at once.
void TSkiRacerForm::CreateMenus() {
  QMenu* file = menuBar()->addMenu(MsgText(TMsg::MwMenuFile));
  file->addAction(Action(TMainAction::FileNew));
  file->addAction(Action(TMainAction::FileOpen));
  file->addAction(Action(TMainAction::FileSave));
  file->addAction(Action(TMainAction::FileSaveAs));
  file->addAction(Action(TMainAction::FileSaveResults));
  file->addSeparator();
  file->addAction(Action(TMainAction::FileExportExcel));
  file->addSeparator();
  file->addAction(Action(TMainAction::FileExit));

  QMenu* edit = menuBar()->addMenu(MsgText(TMsg::MwMenuEdit));
  edit->addAction(Action(TMainAction::EditMove));
  edit->addAction(Action(TMainAction::EditRacerEET));
  edit->addSeparator();
  edit->addAction(Action(TMainAction::EditDeleteRacer));
  edit->addAction(Action(TMainAction::EditPurgeRacers));
  edit->addSeparator();
  fStyleMenu = edit->addMenu(MsgText(TMsg::MwMenuStyle));
  fStyleMenu->setObjectName(QStringLiteral("StyleMenu"));
  fStyleGroup = new QActionGroup(this);
  fStyleGroup->setExclusive(true);
  // The group keeps exactly one style checked. A choice from the menu calls SelectStyle with store
  // left at its default, so the choice is saved.
  for (int i = 0; i < kStyleCount; ++i) {
    QAction* a = fStyleMenu->addAction(MsgText(kStyleEntries[i].caption));
    a->setCheckable(true);
    fStyleGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SelectStyle(i); });
    fStyleActions.push_back(a);
  }

  QMenu* race = menuBar()->addMenu(MsgText(TMsg::MwMenuRace));
  race->addAction(Action(TMainAction::RaceAdd));
  race->addAction(Action(TMainAction::RaceCopy));
  race->addAction(Action(TMainAction::RaceDelete));
  race->addSeparator();
  race->addAction(Action(TMainAction::RaceAssign));
  race->addAction(Action(TMainAction::RaceAssignStart));
  race->addAction(Action(TMainAction::RaceMarkLosers));
  race->addSeparator();
  race->addAction(Action(TMainAction::RaceTimeRun));

  CreateSortMenu();

  QMenu* help = menuBar()->addMenu(MsgText(TMsg::MwMenuHelp));
  help->addAction(fHelpAboutAction);
  help->addAction(fHelpContentsAction);
}

void TSkiRacerForm::CreateToolBar() {
  fToolBar = addToolBar(MsgText(TMsg::MwToolBar));
  fToolBar->setObjectName(QStringLiteral("ToolBar"));
  fToolBar->setMovable(false);
  fToolBar->setIconSize(QSize(24, 24));
  fToolBar->addAction(Action(TMainAction::FileNew));
  fToolBar->addAction(Action(TMainAction::FileOpen));
  fToolBar->addAction(Action(TMainAction::FileSave));
  fToolBar->addAction(Action(TMainAction::FileSaveResults));
  fToolBar->addSeparator();
  fToolBar->addAction(Action(TMainAction::EditDeleteRacer));
  fToolBar->addSeparator();
  fToolBar->addAction(Action(TMainAction::RaceTimeRun));
  fToolBar->addSeparator();
  fToolBar->addAction(Action(TMainAction::RaceCopy));
  fToolBar->addSeparator();
  fRaceSelector = new QComboBox(fToolBar);
  fRaceSelector->setObjectName(QStringLiteral("RaceSelector"));
  fRaceSelector->setToolTip(MsgText(TMsg::MwRaceSelectionHint));
  fRaceSelector->setStatusTip(MsgText(TMsg::MwRaceSelectionHint));
  // With this policy the selector's width is set for 30 characters plus an icon, not for its
  // longest entry.
  fRaceSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  fRaceSelector->setMinimumContentsLength(30);
  fRaceSelectorAction = fToolBar->addWidget(fRaceSelector);
  // activated fires only for the operator's choice. The setCurrentIndex in FillRaceSelector
  // therefore never triggers RaceSelected.
  connect(fRaceSelector, &QComboBox::activated, this, &TSkiRacerForm::RaceSelected);
  fToolBar->addSeparator();
  fToolBar->addAction(Action(TMainAction::FileExit));
  fToolBar->addAction(fHelpAboutAction);
  fToolBar->addAction(fHelpContentsAction);
}

void TSkiRacerForm::CreateGrid() {
  fGrid = new TStringRowGrid(this);
  fGrid->setObjectName(QStringLiteral("RacerGrid"));
  fGrid->setAlternatingRowColors(true);
  fGrid->setShowGrid(true);
  fGrid->setFrameShape(QFrame::NoFrame);
  fGrid->setTabKeyNavigation(false);
  fGrid->horizontalHeader()->setMinimumSectionSize(24);
  fGrid->setItemDelegate(new TRacerGridDelegate(fGrid));
  // The selected racers are one block of rows (sorted alone, moved, bracketed).
  fGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Its sorts take milliseconds even for thousands of racers: a wait cursor would only flicker.
  fGrid->SetShowHourGlass(false);
  // Both the grid and its viewport get the filter, because mouse events arrive at the viewport
  // rather than at the view.
  fGrid->installEventFilter(this);
  fGrid->viewport()->installEventFilter(this);
  connect(fGrid, &TStringRowGrid::ColumnSort, this, &TSkiRacerForm::SortByColumn);
  setCentralWidget(fGrid);
}

void TSkiRacerForm::CreateStatusBar() {
  // Panel 0 shows the file name (SetStatusFileName) and panel 1 the run (SetRunDisplay).
  for (int i = 0; i < 3; ++i) {
    fStatusPanels[i] = new QLabel(this);
    fStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    fStatusPanels[i]->setMinimumWidth(kStatusWidths[i]);
    statusBar()->addWidget(fStatusPanels[i]);
  }
}

void TSkiRacerForm::OnScale(int, int, int mh, int dh) {
  fMH = mh;
  fDH = dh;
  const double scale = dh > 0 ? static_cast<double>(mh) / dh : 1.0;
  const int icon = scale >= 1.75 ? 48 : scale >= 1.3 ? 32 : 24;
  fToolBar->setIconSize(QSize(icon, icon));
  for (int i = 0; i < 3; ++i) fStatusPanels[i]->setMinimumWidth(ScaleH(kStatusWidths[i]));
  FitColumnWidths();
}

// Starts from the scaled widths given by RacerGridWidths and widens each column to fit the wider
// of its sample text and its header (plus one digit), with one digit of padding on each side. For
// example, with a digit 7 pixels wide, a sample of 56 and a header of 40 give need = max(56, 47) =
// 56, so the column is at least 70.
void TSkiRacerForm::FitColumnWidths() {
  std::vector<int> widths = RacerGridWidths(fNumberOfRuns, fMH, fDH);
  const QFontMetrics cells(fGrid->font());
  const QFontMetrics header(fGrid->horizontalHeader()->font());
  const int pad = cells.horizontalAdvance(QLatin1Char('0'));
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
    // The race points column of a one-run race holds race points, not run 2.
    const int sample = c == fRacePtsCol ? 13 : c;
    const int need = std::max(cells.horizontalAdvance(QLatin1String(kColumnSamples[sample])),
                              header.horizontalAdvance(fGrid->Model().Header(c)) + pad);
    widths[c] = std::max(widths[c], need + 2 * pad);
  }
  fGrid->SetColWidths(widths);
}

// Only the first show counts. The zero-delay timer lets the window appear before the screen check
// and the opening of the startup file, either of which may show a message box.
void TSkiRacerForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (fFirstShown) return;
  fFirstShown = true;
  QTimer::singleShot(0, this, &TSkiRacerForm::FormFirstShow);
}

void TSkiRacerForm::FormFirstShow() {
  CheckScreenSize();
  OpenStartupFile();
  if (fGrid->isVisible() && fGrid->isEnabled()) fGrid->setFocus();
}

void TSkiRacerForm::CheckScreenSize() {
  const QScreen* s = screen();
  // Only large-font screens (above 96 dpi) are checked. For example, 120 dpi at 1024×600 falls
  // short of the height limit: the operator is told and the application is asked to exit with code
  // 1.
  if (!s || s->logicalDotsPerInch() <= 96.0) return;
  const QSize size = s->size();
  if (size.width() >= kMinScreenWidth && size.height() >= kMinScreenHeight) return;
  MessageDlg(
      this, TMsgType::Error,
      FormatMsg(TMsg::MwLargeFonts, {MsgText(TMsg::MwProductName), kMinScreenWidth, kMinScreenHeight}));
  QCoreApplication::exit(1);
}

// A file named on the command line takes precedence over the recent list. If the stream of the
// most recent file fails, that file is also removed from the recent list; any other error is only
// reported.
void TSkiRacerForm::OpenStartupFile() {
  if (!fOptions.commandLineFile.isEmpty()) {
    try {
      OpenEventFile(fOptions.commandLineFile, true);
    } catch (const EGatelogError& e) {
      MessageDlg(this, TMsgType::Error, e.Message());
    }
    return;
  }
  if (!HasPersistenceServer()) return;
  const QStringList recent = ReadRecentFiles();
  if (recent.isEmpty()) return;
  const QString path = recent.first();
  try {
    OpenEventFile(path, true);
  } catch (const ERacerStreamFailed&) {
    MessageDlg(this, TMsgType::Error, FormatMsg(TMsg::MwUnableOpenMostRecent, {path}));
    try {
      WriteRecentFiles(RemoveRecentFile(recent, path));
    } catch (const EGatelogError& e) {
      MessageDlg(this, TMsgType::Error, e.Message());
    }
  } catch (const EGatelogError& e) {
    MessageDlg(this, TMsgType::Error, e.Message());
  }
}

// --- Commands ---

void TSkiRacerForm::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const EGatelogError& e) {
    MessageDlg(this, TMsgType::Error, e.Message());
  } catch (const std::exception& e) {
    MessageDlg(this, TMsgType::Error, QString::fromUtf8(e.what()));
  }
}

// Holds the event file open in fSkiRacerDataFile while body runs, so body and the calls it makes
// reach it through Stream(). It must not be nested, as the assert shows. On any error the stream
// is released and the view closed. Pending events are processed so the emptied grid is drawn
// before the modal message, and the result is false.
bool TSkiRacerForm::WithEventStream(const std::function<void()>& body) {
  GL_ASSERT(!fSkiRacerDataFile);
  QString failure;
  try {
    fSkiRacerDataFile = fFiles.Open(fFileName);
    body();
    fSkiRacerDataFile.reset();
    return true;
  } catch (const EGatelogError& e) {
    failure = e.Message();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  fSkiRacerDataFile.reset();
  SetFileIsOpen(false);
  QCoreApplication::processEvents();
  MessageDlg(this, TMsgType::Error, failure);
  return false;
}

// Uses the stream this window already holds, or the reader of the notification in progress, or
// else borrows one. TReaderScope clears fReader even when body throws, so a later call never sees
// the access that has been released.
void TSkiRacerForm::WithEventReader(const std::function<void(IEventAccess&)>& body) {
  if (fSkiRacerDataFile) {
    body(*fSkiRacerDataFile);
    return;
  }
  if (fReader) {
    body(*fReader);
    return;
  }
  // The shared access, once for the whole notification: the calls made inside it use the
  // same event, and while another window holds it too its racer list stays current.
  std::unique_ptr<IEventAccess> s = fFiles.Borrow(fFileName);
  struct TReaderScope {
    IEventAccess*& reader;
    ~TReaderScope() { reader = nullptr; }
  } scope{fReader};
  fReader = s.get();
  body(*s);
}

// Valid only while a stream is held, that is, inside WithEventStream or OpenEventFile.
IEventAccess& TSkiRacerForm::Stream() {
  GL_ASSERT(fSkiRacerDataFile != nullptr);
  return *fSkiRacerDataFile;
}

void TSkiRacerForm::Reload() {
  try {
    OpenEventFile(fFileName, false);
  } catch (const EGatelogError& e) {
    MessageDlg(this, TMsgType::Error, e.Message());
  }
}

// A chooser set in fFileChooser takes the place of the dialog. F1 opens help only in the open and
// save-as dialogs. A proposal containing '*', such as the wildcard name of the closed state, only
// sets the folder and preselects no file name.
QString TSkiRacerForm::ChooseFile(TFileDialogKind kind, const QString& proposal) {
  if (fFileChooser) return fFileChooser(this, kind, proposal);
  const bool open = kind == TFileDialogKind::Open;
  const bool results = kind == TFileDialogKind::SaveResults;
  const TMsg title = open ? TMsg::MwOpenTitle : results ? TMsg::MwSaveResultsTitle : TMsg::MwSaveAsTitle;
  QFileDialog dlg(this, MsgText(title), FolderOfFile(proposal));
  if (!results) {
    auto* help = new QShortcut(QKeySequence::HelpContents, &dlg);
    connect(help, &QShortcut::activated, &dlg,
            [&dlg, open] { ShowHelpTopic(&dlg, open ? HelpContext::OpenDialog : HelpContext::SaveAsDialog); });
  }
  dlg.setNameFilters(MsgText(results ? TMsg::MwResultsFilter : TMsg::MwFileFilter).split(QStringLiteral(";;")));
  if (open) {
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
  } else {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(results ? QStringLiteral("xml") : QStringLiteral("db3"));
    const QString name = QFileInfo(proposal).fileName();
    if (!name.contains(QLatin1Char('*'))) dlg.selectFile(name);
  }
  // An empty text means the dialog was cancelled or nothing was chosen.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().first();
}

// A new event is made through the save-as dialog with fNewMode set; FileSaveAs clears the flag
// when it ends.
void TSkiRacerForm::FileNew() {
  fNewFileName = ProposedNewFileName(fFileName, AppConfig().folders.dataFolder);
  fNewMode = true;
  FileSaveAs();
}

void TSkiRacerForm::FileOpen() {
  const QString path = ChooseFile(TFileDialogKind::Open, fFileName);
  if (path.isEmpty()) return;
  try {
    OpenEventFile(path, true);
  } catch (const EGatelogError& e) {
    MessageDlg(this, TMsgType::Error, e.Message());
  }
}

void TSkiRacerForm::FileSaveAs() {
  // The new-file flag ends with this command, however it ends.
  struct TEndNewMode {
    bool& flag;
    ~TEndNewMode() { flag = false; }
  } endNewMode{fNewMode};
  const bool newMode = fNewMode;

  QString chosen = ChooseFile(TFileDialogKind::SaveAs, newMode ? fNewFileName : fFileName);
  if (chosen.isEmpty()) return;
  // The path is made absolute so that SameEventFile and the recent list compare full paths.
  chosen = QFileInfo(chosen).absoluteFilePath();
  // The open event is never the target: copying it onto itself is nothing to do, and a new
  // event made there would destroy it.
  if (fFileIsOpen && SameEventFile(chosen, fFileName)) {
    if (newMode) MessageDlg(this, TMsgType::Error, FormatMsg(TMsg::MwNewOntoOpenFile, {chosen}));
    return;
  }
  if (IsBlankEventFileName(chosen)) {
    MessageDlg(this, TMsgType::Error, FormatMsg(TMsg::MwNonBlankFileName, {QStringLiteral(".db3")}));
    return;
  }

  // A failure closes the view and is rethrown, so RunCommand reports it. On success the new file
  // is opened without upgrading, since it has just been made.
  if (newMode) {
    try {
      fFiles.CreateNew(chosen);
    } catch (...) {
      SetFileIsOpen(false);
      throw;
    }
    SetFileIsOpen(false);
    fFileName = chosen;
    OpenEventFile(chosen, false);
    return;
  }

  // The target is created first and the current file is then copied into it. Afterwards the window
  // treats the copy as its file without reloading, since the rows already match it.
  try {
    std::unique_ptr<IEventAccess> target = fFiles.CreateCopyTarget(chosen);
    std::unique_ptr<IEventAccess> source = fFiles.Open(fFileName);
    target->CopyFile(*source);
  } catch (...) {
    SetFileIsOpen(false);
    throw;
  }
  fFileName = chosen;
  PushRecentFile(chosen);
  SetStatusFileName();
}

void TSkiRacerForm::FileSaveResults() {
  if (!fFileIsOpen) return;
  TSkiRaceInfoRecord race;
  // The race information is read only to propose the file's name; a failure of the shared access
  // has already closed the view and reported.
  if (!WithSharedEvent([&race](IEventAccess& s) { race = s.FISRaceInfo().friRaceInfo; })) return;
  // In the folder of the last results export, at first the event's.
  QString folder =
      HasPersistenceServer() ? ReadSetting(PersistenceServer(), Settings::Gatelog::XmlResults).trimmed() : QString();
  if (folder.isEmpty()) folder = FolderOfFile(fFileName);
  if (!folder.endsWith(u'/')) folder += u'/';
  const QString name = ProposedResultsName(race);
  // With no name to propose, only the folder is given. For example, folder "/data/" and name "R1"
  // propose "/data/R1.xml".
  QString chosen = ChooseFile(TFileDialogKind::SaveResults, name.isEmpty() ? folder : folder + name + QStringLiteral(".xml"));
  if (chosen.isEmpty()) return;
  chosen = QFileInfo(chosen).absoluteFilePath();
  // A non-empty refusal explains why the chosen path cannot take the results, and nothing is
  // written.
  const QString refusal = ResultsFileRefusal(chosen, fFileName);
  if (!refusal.isEmpty()) {
    MessageDlg(this, TMsgType::Error, refusal);
    return;
  }
  // The folder is remembered before the export, so the next export starts there even when this one
  // fails.
  if (HasPersistenceServer()) WriteSetting(PersistenceServer(), Settings::Gatelog::XmlResults, FolderOfFile(chosen));
  WithSharedEvent([&chosen](IEventAccess& s) { s.ExportRaceXML(chosen, true); });
}

// Only stream failures are caught here: they close the view and give false. Other errors pass on
// to RunCommand.
bool TSkiRacerForm::WithSharedEvent(const std::function<void(IEventAccess&)>& body) {
  try {
    std::unique_ptr<IEventAccess> s = fFiles.Borrow(fFileName);
    body(*s);
    return true;
  } catch (const ERacerStreamFailed& e) {
    SetFileIsOpen(false);
    MessageDlg(this, TMsgType::Error, e.Message());
    return false;
  }
}

void TSkiRacerForm::FileExit() {
  close();
}

bool TSkiRacerForm::ConfirmExit() {
  const QString question = FormatMsg(TMsg::MwExitPrompt, {MsgText(TMsg::MwProductName)});
  if (MessageDlg(this, TMsgType::Confirmation, question, TButtons::OKCancel) != TAnswer::OK) return false;
  // fClosing is set only after the operator confirms.
  fClosing = true;
  return true;
}

void TSkiRacerForm::closeEvent(QCloseEvent* event) {
  // A shutdown neither asks nor offers an export. A run being timed is closed as it stands, and
  // the close is always accepted.
  if (fShutdown) {
    // A shutdown asks nothing more; a run being timed is closed as it stands.
    if (fTimingWindow) fTimingWindow->CloseRunNow();
    event->accept();
    return;
  }
  // While a run is timed the timing window is asked first whether it may stop.
  if (fTiming && fTimingWindow && !fTimingWindow->CloseRun()) {
    event->ignore();
    return;
  }
  if (!fTiming && ConfirmExit()) {
    // The national export is offered on a fresh stream. If that fails, the view is closed and the
    // failure reported, but the window still closes.
    if (fFileIsOpen) WithEventStream([&] { OfferNationalExport(Stream(), true); });
    event->accept();
    return;
  }
  event->ignore();
}

void TSkiRacerForm::OfferNationalExport(IEventAccess& event, bool exiting) {
  const TFISRaceInfoRecord info = event.FISRaceInfo();
  const QString link = info.GetSSLink();
  // Nothing is offered unless the race asks for automatic export and has a non-blank link.
  if (!info.friAutoUSSAExport || link.trimmed().isEmpty()) return;
  const TMsg question = exiting ? TMsg::XmlOfferExportExiting : TMsg::XmlOfferExportSwitching;
  if (MessageDlg(this, TMsgType::Confirmation, MsgText(question), TButtons::YesNo) != TAnswer::Yes) return;
  // An export failure is reported here and not rethrown, so closing or switching races goes on.
  try {
    event.ExportRaceXML(link, false);
  } catch (const EGatelogError& e) {
    MessageDlg(this, TMsgType::Error, e.Message());
  }
}

void TSkiRacerForm::CloseForShutdown() {
  // Repeated calls do nothing. A move in progress is ended before the event loops quit.
  if (fShutdown) return;
  fShutdown = true;
  fClosing = true;
  if (fMoveInProgress) EndMove();
  // Every running event loop ends: the program's, and those of modal questions and dialogs,
  // which return their cautious answer; the command that asked finishes as on Cancel.
  QCoreApplication::exit(0);
}

void TSkiRacerForm::RaceSelected(int index) {
  // Nothing happens without a file, or when no entry is chosen (index < 0).
  if (fFileName.isEmpty() || index < 0) return;
  bool addRace = false;
  bool switched = false;
  const bool ok = WithEventStream([&] {
    IEventAccess& s = Stream();
    // An entry past the last race stands for adding a race; choosing the race already current
    // changes nothing.
    if (index >= s.RaceCount()) {
      addRace = true;
      return;
    }
    const int raceID = s.GetRaceIDs(index);
    if (raceID == s.RaceID()) return;
    OfferNationalExport(s, false);
    s.SetRaceID(raceID);
    switched = true;
  });
  // RaceAdd and Reload run only after WithEventStream has released the stream, because
  // OpenEventFile asserts that none is held.
  if (!ok) return;
  if (addRace) {
    RaceAdd();
  } else if (switched) {
    Reload();
    if (fGrid->isVisible() && fGrid->isEnabled()) fGrid->setFocus();
  }
}

// Stops change notifications to this window and clears the sort for as long as the object lives.
// The destructor registers the handler again and stores its new handle.
TSkiRacerForm::TSuspendNotifications::TSuspendNotifications(TSkiRacerForm& form) : fForm(form) {
  FileEvent().RemoveEventHandler(fForm.fEventHandle);
  fForm.SetSortColumn(-1);
}

TSkiRacerForm::TSuspendNotifications::~TSuspendNotifications() {
  fForm.fEventHandle =
      FileEvent().AddEventHandler(TFileEventHandler(&fForm, &TSkiRacerForm::RaceDataChanged));
}

void TSkiRacerForm::HelpAbout() {
  TAboutBox box(this);
  box.exec();
}

void TSkiRacerForm::HelpContents() {
  ShowHelpTopic(this, HelpContext::MainWindow);
}

void TSkiRacerForm::SelectStyle(int index, bool store) {
  GL_ASSERT(index >= 0 && index < kStyleCount);
  // Choosing the current style again does nothing; store false applies a style without saving its
  // name.
  if (index == fCurrentStyle) return;
  ApplyAppTheme(index);
  fStyleActions[index]->setChecked(true);
  fCurrentStyle = index;
  if (store && HasPersistenceServer())
    WriteSetting(PersistenceServer(), Settings::Gatelog::Style, StyleName(index));
}

// --- Timing and sorting ---

void TSkiRacerForm::SetTimingWindow(TRaceCourseForm* window) {
  fTimingWindow = window;
  // The timing window reports each start and end of timing through SetTiming.
  if (window) window->OnTiming = [this](bool timing) { SetTiming(timing); };
}

void TSkiRacerForm::RaceTimeRun() {
  if (!fTimingWindow || !fFileIsOpen) return;
  const QString port = GetTimerPort(QString());
  // An empty port is accepted; only a named port must be valid.
  if (!port.isEmpty() && !TimerPortValid(port)) {
    MessageDlg(this, TMsgType::Error, MsgText(TMsg::MwTimerPortNotValid));
    return;
  }
  if (!fTimingWindow->ShowForRun(fFileName)) {
    fTimingWindow->CloseRunNow();
    return;
  }
  TRaceCourse& course = fTimingWindow->Course();
  // Setup runs under the course's guard. Its errors are shown through the prompt instead of being
  // thrown back into this command. The main window is then minimised, and SetTiming restores it
  // when timing ends.
  course.Guard().Run([&course] {
    try {
      course.SetupForRun(true, course.TimerBAvailable(), false, false, false, 0);
    } catch (const EGatelogError& e) {
      Prompt().Show(TMsgType::Error, e.Message());
    }
  });
  setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
}

void TSkiRacerForm::SetTiming(bool timing) {
  const bool changed = timing != fTiming;
  fTiming = timing;
  // The window is restored only when timing ends and it is still minimised.
  if (changed && !timing && isMinimized()) {
    // Back to the state it had before the timing window minimised it (maximised or normal).
    setWindowState(windowState() & ~Qt::WindowMinimized);
    activateWindow();
  }
  UpdateActionStates();
}

// --- The event in the window ---

void TSkiRacerForm::OpenEventFile(const QString& path, bool upgrade) {
  GL_ASSERT(!fSkiRacerDataFile);
  const QString full = QFileInfo(path).absoluteFilePath();
  try {
    fSkiRacerDataFile = fFiles.Open(full);
    // The sort is cleared because the rows are loaded in the file's order.
    SetSortColumn(-1);
    // A different file closes the current view first, so the old rows never stand beside the new
    // file's data.
    if (!SameEventFile(full, fFileName)) SetFileIsOpen(false);
    // An upgrade works on the file itself: the stream is released, the version is checked, and the
    // file is opened again.
    if (upgrade && fSkiRacerDataFile->SkiFileVersion() != sfv3s20) {
      // The upgrade works on the file itself: the event is opened again afterwards.
      fSkiRacerDataFile.reset();
      fFiles.CheckFileVersion(full);
      fSkiRacerDataFile = fFiles.Open(full);
    }
    IEventAccess& s = Stream();

    const int count = s.NumberOfRacers();
    const TFISRaceInfoRecord info = s.FISRaceInfo();
    const TSkiRaceInfoRecord& ri = info.friRaceInfo;
    fScored = ri.riScored;
    fRaceLevel = ri.RaceLevel();
    fRaceType = ri.riRaceType;
    fRaceState = ri.riRaceState;
    fRaceRun = RaceStateRun(fRaceState);
    // The F-value is set to 0 first, so race points are blanked while the old rows are still shown
    // and the best time no longer counts.
    SetFValue(0);
    fBest.Reset();
    fBestStale = false;
    // The columns first, so the rows are written once in their final layout.
    LayoutGrid(false);

    TRacerGridLoad load(RowContext(), count);
    // Racer entries are read by index from 1 up to the count.
    for (int i = 1; i <= count; ++i) load.Add(s.GetRaceEntry(i));
    fBest = load.Best();
    // Race points from the times just read, against the best of them.
    fFValue = info.friFValue;
    load.FillRacePoints(fFValue);
    std::vector<TStringRowModel::TRow>& rows = load.Rows();
    SetRacerCount(static_cast<int>(rows.size()));
    // An empty race still gets one blank row, while RacerCount stays 0.
    if (rows.empty()) rows.emplace_back(fGrid->ColCount());
    fGrid->SetRows(std::move(rows));
    SetRunDisplay(fRaceState);

    // The view is marked open while the stream is still held, because SetFileIsOpen reads the
    // version and race count from it and FillRaceSelector lists the races from it.
    SetFileIsOpen(true);
    fFileName = full;
    PushRecentFile(full);
    SetStatusFileName();
    if (RacerCount() > 0) fGrid->SetCurrentRow(0);
    fSkiRacerDataFile.reset();
  } catch (...) {
    fSkiRacerDataFile.reset();
    SetFileIsOpen(false);
    throw;
  }
}

void TSkiRacerForm::SetFileIsOpen(bool open) {
  fFileIsOpen = open;
  // The version and race count are refreshed only while a stream is held; otherwise the earlier
  // values are kept.
  if (open && fSkiRacerDataFile) {
    fSkiFileVersion = fSkiRacerDataFile->SkiFileVersion();
    fSkiRaceCount = fSkiRacerDataFile->RaceCount();
  }
  if (!open) {
    SetRacerCount(0);
    fGrid->Clear();
    SetGridRowCount(0);
    // The closed state proposes a wildcard name in the data folder; ChooseFile preselects no file
    // for a name like that.
    fFileName = WildcardEventName(AppConfig().folders.dataFolder);
    fFValue = 0;
    fBest.Reset();
    fBestStale = false;
    fRaceRun = 1;
    fStatusPanels[1]->clear();
    SetStatusFileName();
  }
  UpdateActionStates();
  FillRaceSelector();
}

void TSkiRacerForm::UpdateActionStates() {
  TActionInputs in;
  in.fileOpen = fFileIsOpen;
  in.timing = fTiming;
  in.timerOnLine = fOnLine;
  in.racerCount = RacerCount();
  in.fileVersion = fSkiFileVersion;
  in.raceCount = fSkiRaceCount;
  in.raceRun = fRaceRun;
  in.raceRuns = fNumberOfRuns;
  in.scored = fScored;
  in.moveMode = fMoveInProgress;
  // Whether each action is enabled is computed from this snapshot by the free function of the same
  // name. Sort entries follow the state of their group.
  fStates = ::UpdateActionStates(in);
  for (const auto& [a, action] : fActions) action->setEnabled(fStates[a]);
  for (const TSortEntry& e : fSortEntries) e.action->setEnabled(fStates[e.group]);
  fRaceSelector->setEnabled(fStates[TMainAction::RaceSelector]);
  fStyleMenu->setEnabled(fStates[TMainAction::StyleMenu]);
}

QAction* TSkiRacerForm::Action(TMainAction a) const {
  const auto it = fActions.find(a);
  if (it != fActions.end()) return it->second;
  // The race selector and the style menu are not in fActions; their actions are returned here so
  // callers can treat them the same way.
  if (a == TMainAction::RaceSelector) return fRaceSelectorAction;
  if (a == TMainAction::StyleMenu) return fStyleMenu ? fStyleMenu->menuAction() : nullptr;
  return nullptr;
}

void TSkiRacerForm::FillRaceSelector() {
  fRaceSelector->clear();
  // Without a held stream the selector stays empty.
  if (!fFileIsOpen || !fSkiRacerDataFile) return;
  IEventAccess& s = *fSkiRacerDataFile;
  QStringList descriptions;
  const int races = s.RaceCount();
  for (int i = 0; i < races; ++i) descriptions << s.GetRaceDescription(i);
  fRaceSelector->addItems(RaceSelectorItems(descriptions));
  fRaceSelector->setCurrentIndex(s.RaceIndexOf(s.RaceID()));
}

void TSkiRacerForm::SetStatusFileName() {
  fStatusPanels[0]->setText(fFileIsOpen ? QFileInfo(fFileName).fileName() : MsgText(TMsg::MwUntitled));
}

void TSkiRacerForm::SetRunDisplay(TRaceState state) {
  fRaceRun = RaceStateRun(state);
  fStatusPanels[1]->setText(RunDisplayText(state));
}

TRowContext TSkiRacerForm::RowContext() const {
  return {fRaceLevel, fRaceType, fRaceRun};
}

void TSkiRacerForm::SetGridRowCount(int racers) {
  // The grid keeps at least one row: with 0 racers it keeps 1 row, which is blanked.
  fGrid->SetRowCount(std::max(1, racers));
  if (racers == 0) fGrid->SetRow(0, {});
}

void TSkiRacerForm::FillRacerRow(int row, const TSkiRacerRecord& racer) {
  QStringList cells = RacerRowCells(racer, RowContext());
  // The race points cell is filled from the current F-value and best time, not from the racer's
  // own row cells.
  cells[fRacePtsCol] = RacePointsText(fFValue, fRaceType, RacerGridRaceTime(racer, fRaceType), fBest.Time());
  fGrid->SetRow(row, cells);
}

void TSkiRacerForm::UpdateBestTime(int startNumber, TDateTime t) {
  // A new best changes every racer's points, so they are all refreshed. When the best time slows,
  // the best must be searched for again across all racers; with no F-value that search waits until
  // SetFValue receives a positive value.
  switch (fBest.Update(startNumber, t)) {
    case TBestTime::TChange::None:
      break;
    case TBestTime::TChange::NewBest:
      RefreshRacePoints();
      break;
    case TBestTime::TChange::BestSlowed:
      // Without race points nobody needs the best time now; it is recomputed when the
      // F-value returns.
      if (fFValue > 0)
        RecomputeBestTime();
      else
        fBestStale = true;
      break;
  }
}

void TSkiRacerForm::RecomputeBestTime() {
  fBest.Reset();
  fBestStale = false;
  // Deleted racers are skipped, so they never hold the best time.
  WithEventReader([this](IEventAccess& s) {
    const int count = s.NumberOfRacers();
    for (int i = 1; i <= count; ++i) {
      const TSkiRacerRecord racer = s.GetRaceEntry(i);
      if (!racer.srIsDeleted) fBest.Update(racer.srStartNumber, RacerGridRaceTime(racer, fRaceType));
    }
  });
  RefreshRacePoints();
}

void TSkiRacerForm::SetFValue(int fValue) {
  fFValue = fValue;
  // A stale best time is recomputed only when there is an F-value and a file; otherwise the points
  // are refreshed or blanked.
  if (fFValue > 0 && fBestStale && fFileIsOpen)
    RecomputeBestTime();
  else
    RefreshRacePoints();
}

void TSkiRacerForm::BlankRacePoints() {
  const int rows = fGrid->RowCount();
  for (int row = 0; row < rows; ++row) {
    // Only cells that hold text are written, so rows that are already blank are left alone.
    if (!fGrid->Cell(fRacePtsCol, row).isEmpty()) fGrid->SetCell(fRacePtsCol, row, QString());
  }
}

void TSkiRacerForm::RefreshRacePoints() {
  if (!fFileIsOpen || fFValue <= 0 || RacerCount() <= 0) {
    BlankRacePoints();
    return;
  }
  WithEventReader([this](IEventAccess& s) {
    // The row count is capped by RacerCount, so the blank row kept for an empty race is never
    // looked up. Each row's racer is found by its bib cell.
    const int rows = std::min(RacerCount(), fGrid->RowCount());
    for (int row = 0; row < rows; ++row) {
      const TSkiRacerRecord racer = s.GetSkiRacer(fGrid->Cell(rgcBib, row));
      fGrid->SetCell(fRacePtsCol, row,
                     RacePointsText(fFValue, fRaceType, RacerGridRaceTime(racer, fRaceType), fBest.Time()));
    }
  });
}

void TSkiRacerForm::LayoutGrid(bool refill) {
  const int runs = RaceTypeRuns(fRaceType);
  const int cols = RacerGridColCount(runs);
  // With the same race type and column count, only a change of level needs work: the rows are read
  // again so their ID and seed points cells follow it.
  if (fRaceType == fLastRaceType && fGrid->ColCount() == cols) {
    // Same columns; the ID and seed points cells follow the level, FIS or national.
    if (fRaceLevel == fLastRaceLevel) return;
    fLastRaceLevel = fRaceLevel;
    if (refill && fFileIsOpen && RacerCount() > 0) RefillRows();
    return;
  }
  fLastRaceType = fRaceType;
  fLastRaceLevel = fRaceLevel;
  fNumberOfRuns = runs;
  fRacePtsCol = RacePointsCol(runs);
  fGrid->SetColCount(cols);
  fGrid->SetHeader(RacerGridHeaders(runs, fRaceType == Jump));
  TStringRowModel& model = fGrid->Model();
  for (int c = 0; c < cols; ++c) {
    Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter;
    // Number columns are aligned right; class, gender and nation are centred.
    if (c == rgcStartNum || c == rgcBib || c == rgcYOB || c >= rgcSeedPts)
      a = Qt::AlignRight | Qt::AlignVCenter;
    else if (c == rgcClass || c == rgcGender || c == rgcNation)
      a = Qt::AlignCenter;
    model.SetColumnAlignment(c, a);
  }
  FitColumnWidths();
  // Every column is set to resize interactively first; the name column is then made to stretch and
  // takes the spare width.
  fGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  fGrid->horizontalHeader()->setSectionResizeMode(rgcName, QHeaderView::Stretch);
  if (refill && fFileIsOpen && RacerCount() > 0)
    RefillRows();
  else
    RefreshRacePoints();
}

void TSkiRacerForm::RefillRows() {
  // Another race type measures other times (run 1 or the total): the best time is taken
  // again from the same reads.
  fBest.Reset();
  fBestStale = false;
  std::vector<TDateTime> raceTimes;
  WithEventReader([&](IEventAccess& s) {
    const TRowContext ctx = RowContext();
    const int rows = std::min(RacerCount(), fGrid->RowCount());
    raceTimes.reserve(rows);
    // The first pass writes each row and collects its race time. The race points are written in a
    // second pass, because the best time is known only once all rows have been read.
    for (int row = 0; row < rows; ++row) {
      const TSkiRacerRecord racer = s.GetSkiRacer(fGrid->Cell(rgcBib, row));
      fGrid->SetRow(row, RacerRowCells(racer, ctx));
      raceTimes.push_back(RacerGridRaceTime(racer, fRaceType));
      fBest.Update(racer.srStartNumber, raceTimes.back());
    }
  });
  for (int row = 0; row < static_cast<int>(raceTimes.size()); ++row)
    fGrid->SetCell(fRacePtsCol, row, RacePointsText(fFValue, fRaceType, raceTimes[row], fBest.Time()));
}

void TSkiRacerForm::RenumberStartColumn() {
  if (!fFileIsOpen || RacerCount() <= 0) return;
  WithEventReader([this](IEventAccess& s) {
    const int rows = std::min(RacerCount(), fGrid->RowCount());
    // The start number text depends on the run, so it is rewritten for each row whenever the run
    // changes.
    for (int row = 0; row < rows; ++row)
      fGrid->SetCell(rgcStartNum, row, StartNumberText(s.GetSkiRacer(fGrid->Cell(rgcBib, row)), fRaceRun));
  });
}

void TSkiRacerForm::PushRecentFile(const QString& path) {
  if (!HasPersistenceServer()) return;
  // Errors with the recent list are reported and not thrown, so opening or saving the file still
  // succeeds.
  try {
    WriteRecentFiles(::PushRecentFile(ReadRecentFiles(), path));
  } catch (const EGatelogError& e) {
    MessageDlg(this, TMsgType::Error, e.Message());
  }
}

// --- Change notifications ---

void TSkiRacerForm::RaceDataChanged(const TFileEventRecord& event) {
  // Race information changes go to RaceInfoChanged; every other event concerns one racer.
  if (event.Kind == fekRaceInfo) {
    RaceInfoChanged(event.RaceInfo, event.FValue);
    return;
  }
  // Forerunners have no row, and committed deletions carry no racer.
  if (event.Change == rcForerunner || event.Change == rcDeleteCommit) return;
  RacerChanged(event.Racer, event.Index);
}

int TSkiRacerForm::FindRacerRow(const TSkiRacerRecord& racer) const {
  const int rows = std::min(RacerCount(), fGrid->RowCount());
  const int sn = racer.srStartNumber;
  if (sn <= 0) {
    // Without a start number the bib is the only key.
    const QString bib = racer.GetBib().trimmed();
    for (int row = 0; row < rows; ++row) {
      if (fGrid->Cell(rgcBib, row) == bib) return row;
    }
    return -1;
  }
  // When the grid is in start order, racer sn sits on row sn-1 (start number 5 on row 4), which is
  // tried first. Otherwise every row is scanned. A racer with no start number is matched only by
  // its trimmed bib.
  if (sn <= rows && StartNumberOfCell(fGrid->Cell(rgcStartNum, sn - 1)) == sn) return sn - 1;
  for (int row = 0; row < rows; ++row) {
    if (StartNumberOfCell(fGrid->Cell(rgcStartNum, row)) == sn) return row;
  }
  return -1;
}

void TSkiRacerForm::RacerChanged(const TSkiRacerRecord& racer, int index) {
  if (racer.srIsDeleted || !fFileIsOpen) return;
  fLoadingRacer = true;
  try {
    WithEventReader([&](IEventAccess& s) {
      int row = FindRacerRow(racer);
      if (row < 0) {
        // A first racer takes the blank row kept for an empty race (row 0); any later new racer is
        // appended.
        row = RacerCount() == 0 ? 0 : fGrid->AddRow({});
        SetRacerCount(RacerCount() + 1);
      }
      FillRacerRow(row, racer);
      UpdateBestTime(racer.srStartNumber, RacerGridRaceTime(racer, fRaceType));

      // The race's run and the timer log follow the racer (the books `time` keeps too).
      TEventAccessBooks books(s);
      // KeepRunBooks returns the race state after this racer; the run display changes only when
      // that state differs.
      const TRaceState newState = KeepRunBooks(books, racer, index);
      if (newState != fRaceState) {
        fRaceState = newState;
        SetRunDisplay(newState);
      }
    });
    // The sort chosen by the operator is applied again so the changed row moves to its place.
    if (SortColumn() > 0) SortByColumn(SortColumn());
    UpdateActionStates();
  } catch (const EGatelogError& e) {
    fLoadingRacer = false;
    // Inside a command of this window the command's own failure handling closes the view.
    if (fSkiRacerDataFile) throw;
    SetFileIsOpen(false);
    const QString message = e.Message();
    QTimer::singleShot(0, this, [this, message] { MessageDlg(this, TMsgType::Error, message); });
    return;
  }
  fLoadingRacer = false;
}

void TSkiRacerForm::RaceInfoChanged(const TSkiRaceInfoRecord& info, int fValue) {
  if (!fFileIsOpen) return;
  try {
    fRaceLevel = info.RaceLevel();
    fRaceType = info.riRaceType;
    fScored = info.riScored;
    fRaceState = info.riRaceState;
    const int run = RaceStateRun(fRaceState);
    // A change of run renumbers the start column before the columns are laid out again.
    if (run != fRaceRun) {
      fRaceRun = run;
      RenumberStartColumn();
    }
    SetRunDisplay(fRaceState);
    LayoutGrid(true);
    // While fInImport is set, the F-value carried by the event is ignored.
    if (!fInImport) SetFValue(fValue);
    UpdateActionStates();
  } catch (const EGatelogError& e) {
    if (fSkiRacerDataFile) throw;
    SetFileIsOpen(false);
    const QString message = e.Message();
    QTimer::singleShot(0, this, [this, message] { MessageDlg(this, TMsgType::Error, message); });
  }
}
