#pragma once
// The main window ("Gatelog Racers"): the racer grid of the current race, the race selector,
// the status bar, the menus and tool bar, the event file commands, and how the window follows
// the changes other windows make to the event.
//
// The window holds only the name of the open event file. Each command opens the event for
// its own length (WithEventStream) and releases it afterwards; a failure puts the window in
// the closed state and is shown in an error box. The commands' work is done by the logic
// (app/logic, scoring/startorder); the window wires its menus to it and shows the result.
//
// The code is split by menu: SkiRacerForm.cpp (the window, the File menu, the race selector,
// following changes), SkiRacerFormEdit.cpp, SkiRacerFormRace.cpp, SkiRacerFormSort.cpp and
// SkiRacerFormExcel.cpp.

#include <QColor>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/logic/ActionStates.h"
#include "app/logic/EventAccess.h"
#include "app/logic/MoveBlock.h"
#include "app/logic/RacerGridRows.h"
#include "app/logic/RacerSort.h"
#include "eventdata/FileEvent.h"
#include "ui/BaseForm.h"
#include "ui/logic/GridSort.h"

class QAction;
class QActionGroup;
class TRaceCourseForm;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class TStringRowGrid;

// Which file dialog a command asks for, and what it proposes.
enum class TFileDialogKind { Open, SaveAs, SaveResults };
// Returns the chosen file's path, or an empty text when the dialog was cancelled.
using TFileChooser = std::function<QString(QWidget* parent, TFileDialogKind kind, const QString& proposal)>;

struct TSkiRacerFormOptions {
  bool splash = true;  // the about box as splash screen at creation
  // Opened at first showing instead of the most recent file.
  QString commandLineFile;
};

class TSkiRacerForm : public QMainWindow, public TBaseForm {
  Q_OBJECT
 public:
  TSkiRacerForm(IEventFiles& files, const TSkiRacerFormOptions& options = {}, QWidget* parent = nullptr);
  ~TSkiRacerForm() override;

  // A run is being timed (set by the timing window). Turning it off restores the window.
  bool Timing() const { return fTiming; }
  void SetTiming(bool timing);
  // The timing window (created hidden at start-up; nullptr: none). The window tells this one
  // when timing starts and stops.
  void SetTimingWindow(TRaceCourseForm* window);
  TRaceCourseForm* TimingWindow() const { return fTimingWindow; }
  // The grid's sort column (-1: none); writing a column sorts by it.
  int SortColumn() const;
  void SetSortColumn(int col);

  // Commands.
  void FileNew();
  void FileOpen();
  void FileSave() {}  // every change is already in the event file
  void FileSaveAs();
  // Export Results: the race's FIS results file, in a file the operator chooses.
  void FileSaveResults();
  void FileExit();
  // "Export to Excel": the export dialog over the open event.
  void FileExportExcel();
  void RaceAdd();
  void RaceCopy();
  void RaceDelete();
  void RaceAssign();
  void RaceAssignStart();
  void RaceMarkLosers();
  // Times a run of the current race in the timing window: timer A on line, timer B when one
  // is set up, no forerunners, no finish queue (the run settings come later).
  void RaceTimeRun();
  void EditMove();
  void EditDeleteRacer();
  void EditPurgeRacers();
  // "Racer EET": the EET creator for the first selected racer.
  void EditRacerEET();
  // The Sort menu: a column in a direction (the selected rows alone when several are selected),
  // and the orders of their own.
  void SortMenuColumn(TRacerSortKey key, TSortDirection direction);
  void SortBibbo();
  void SortBracket();
  void SortClassGender();
  void SortRandomize();
  void HelpAbout();
  void HelpContents();
  // The race selector's entry index was chosen.
  void RaceSelected(int index);
  // Applies a Style menu entry; store keeps it in the settings.
  void SelectStyle(int index, bool store = true);

  // Loads an event file into the window; upgrade offers the upgrade of an older format. A
  // failure leaves the window closed and passes the error on.
  void OpenEventFile(const QString& path, bool upgrade);
  // Opens the command-line file or the most recent one (first showing of the window).
  void OpenStartupFile();

  // Change notifications of the event file: the handler registered with the process-wide
  // notifier, and the two kinds it dispatches to.
  void RaceDataChanged(const TFileEventRecord& event);
  void RacerChanged(const TSkiRacerRecord& racer, int index);
  void RaceInfoChanged(const TSkiRaceInfoRecord& info, int fValue);
  // The F-value of the race points column (0: none).
  void SetFValue(int fValue);
  int FValue() const { return fFValue; }
  // What the Assign dialog calls back: the grid in a random order (the selected rows alone when
  // several are selected), and the grid's order made the start order of the race's run (with
  // the event of the running command).
  void RandomizeRows();
  void CommitGridOrder();

  // Log-out, shutdown, a closed terminal or Ctrl+C: the program ends as on Exit, without
  // questions; a modal question or wait that is open gets its cautious answer.
  void CloseForShutdown();

  // Window state, for the other windows and for tests.
  bool FileIsOpen() const { return fFileIsOpen; }
  const QString& FileName() const { return fFileName; }
  int RaceRun() const { return fRaceRun; }
  int RacePtsCol() const { return fRacePtsCol; }
  TDateTime BestTime() const { return fBest.Time(); }
  int BestRacer() const { return fBest.Racer(); }
  int CurrentStyle() const { return fCurrentStyle; }
  TStringRowGrid* Grid() const { return fGrid; }
  QComboBox* RaceSelector() const { return fRaceSelector; }
  QLabel* StatusPanel(int i) const { return fStatusPanels[i]; }
  QToolBar* ToolBar() const { return fToolBar; }
  // The action of a command; nullptr for commands this window does not offer.
  QAction* Action(TMainAction a) const;
  const std::vector<QAction*>& StyleActions() const { return fStyleActions; }
  TActionStates ActionStates() const { return fStates; }
  QMenu* SortMenu() const { return fSortMenu; }
  bool MoveInProgress() const { return fMoveInProgress; }

  void SetFileChooser(TFileChooser chooser) { fFileChooser = std::move(chooser); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Move mode takes the grid's keys and clicks.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void OnScale(int mv, int dv, int mh, int dh) override;

 private:
  // Bulk changes of the event are not followed racer by racer: the window leaves the
  // notifier (which also clears the sort column) and joins it again at the end.
  class TSuspendNotifications {
   public:
    explicit TSuspendNotifications(TSkiRacerForm& form);
    ~TSuspendNotifications();
    TSuspendNotifications(const TSuspendNotifications&) = delete;
    TSuspendNotifications& operator=(const TSuspendNotifications&) = delete;

   private:
    TSkiRacerForm& fForm;
  };

  // The start numbers of another run shown while an order is made from them (Bibbo: run 1);
  // the race's own run comes back at the end, on a failure too.
  class TForcedRaceState {
   public:
    TForcedRaceState(TSkiRacerForm& form, TRaceState forced);
    ~TForcedRaceState();
    TForcedRaceState(const TForcedRaceState&) = delete;
    TForcedRaceState& operator=(const TForcedRaceState&) = delete;
    // Shows the race's own run again (a failure passes on).
    void Restore();

   private:
    TSkiRacerForm& fForm;
  };

  // One entry of the Sort menu.
  struct TSortEntry {
    TMainAction group;  // whose state it follows
    QAction* action;    // the entry (a submenu's for a column)
  };

  void CreateActions();
  void CreateMenus();
  void CreateSortMenu();
  void CreateToolBar();
  void CreateGrid();
  void CreateStatusBar();
  void FormFirstShow();

  // Runs body with the event open in fSkiRacerDataFile; a failure closes the window's view
  // and is shown. Returns whether body ran to its end.
  bool WithEventStream(const std::function<void()>& body);
  // The event for a read or write outside a command of this window (notifications): the
  // command's when one is running, else one opened for the call.
  void WithEventReader(const std::function<void(IEventAccess&)>& body);
  IEventAccess& Stream();
  // Runs body on the program's shared access to the event, as the commands that only read
  // do. When the event cannot be reached the window is closed and that is shown; other
  // failures pass on. Returns whether body ran to its end.
  bool WithSharedEvent(const std::function<void(IEventAccess&)>& body);
  // Loads fFileName again (after a command changed races).
  void Reload();
  // Loads it again after a command rewrote the race, sorted by start number.
  void ReloadInStartOrder();
  // Runs a command handler, showing what it raises.
  void RunCommand(const std::function<void()>& command);
  bool ConfirmExit();
  // Before the current race is left (another race chosen, or the program closing): when the
  // race's automatic export is on and it has a NatFIS link, offers to export it there. A
  // failed export is shown; leaving goes on.
  void OfferNationalExport(IEventAccess& event, bool exiting);

  void SetFileIsOpen(bool open);
  void UpdateActionStates();
  void FillRaceSelector();
  void SetStatusFileName();
  void SetRunDisplay(TRaceState state);
  TRowContext RowContext() const;
  void FillRacerRow(int row, const TSkiRacerRecord& racer);
  void UpdateBestTime(int startNumber, TDateTime t);
  void RecomputeBestTime();
  void RefreshRacePoints();
  void BlankRacePoints();
  // Lays the grid out for the race type when it changed since the last layout.
  void LayoutGrid(bool refill = true);
  // The design widths at the current text size, widened where a header or a usual value
  // would not fit.
  void FitColumnWidths();
  // Rewrites every row from the stored racers (after the columns changed).
  void RefillRows();
  // Rewrites the "St #" column for the run shown.
  void RenumberStartColumn();
  void SetGridRowCount(int racers);
  int FindRacerRow(const TSkiRacerRecord& racer) const;
  // Sorts the grid by a column (the selected rows alone when the grid says so) in its direction.
  void SortByColumn(int col);
  // Puts the rows at positions in a new order.
  void ReorderRows(const std::vector<int>& positions, const std::vector<int>& order);
  std::vector<int> SelectedRacerRows() const;
  QStringList BibsOfRows(const std::vector<int>& rows) const;
  // Move mode.
  void MoveBlockTo(int top);
  void EndMove();
  bool MoveKey(int key);
  void MoveClick(int row);
  void PushRecentFile(const QString& path);
  void CheckScreenSize();
  QString ChooseFile(TFileDialogKind kind, const QString& proposal);

  IEventFiles& fFiles;
  TSkiRacerFormOptions fOptions;
  TFileChooser fFileChooser;

  // Window state.
  TBestTime fBest;
  bool fBestStale = false;  // the best time's holder slowed while race points were off
  bool fClosing = false;
  int fCurrentStyle = -1;
  int fDH = 0;
  int fMH = 0;
  bool fFileIsOpen = false;
  QString fFileName;
  int fFValue = 0;
  bool fInImport = false;
  TRaceType fLastRaceType = OneRunGS;
  TRaceLevel fLastRaceLevel = rlUSSA;  // of the rows' ID and seed points cells
  bool fLoadingRacer = false;
  QString fNewFileName;
  bool fNewMode = false;
  int fNumberOfRuns = 2;
  bool fOnLine = false;
  TRaceLevel fRaceLevel = rlUSSA;
  int fRaceRun = 1;
  TRaceState fRaceState = rsLoadRun1;
  TRaceType fRaceType = TwoRunGS;
  bool fScored = false;
  bool fTiming = false;
  TRaceCourseForm* fTimingWindow = nullptr;
  TSkiFileVersion fSkiFileVersion = sfvInvalid;
  int fSkiRaceCount = 0;
  std::unique_ptr<IEventAccess> fSkiRacerDataFile;
  IEventAccess* fReader = nullptr;  // the event of a notification being applied
  int fRacePtsCol = 13;
  TRaceState fSavedRaceState = rsLoadRun1;  // while another run's start numbers are shown
  bool fChangedState = false;
  bool fMoveInProgress = false;
  int fMoveTop = 0;  // the block being moved
  int fMoveBottom = 0;
  int fMoveOrigRow = 0;  // where its first row started
  QColor fDefaultSelectedColor;
  QColor fDefaultFontColor;
  bool fDefaultColorsSet = false;  // the owner had set them (else they follow the style)
  bool fShutdown = false;
  bool fFirstShown = false;
  int fEventHandle = 0;
  TActionStates fStates;

  // Widgets.
  TStringRowGrid* fGrid = nullptr;
  QComboBox* fRaceSelector = nullptr;
  QToolBar* fToolBar = nullptr;
  QLabel* fStatusPanels[3] = {};
  std::map<TMainAction, QAction*> fActions;
  QAction* fHelpAboutAction = nullptr;
  QAction* fHelpContentsAction = nullptr;
  QAction* fRaceSelectorAction = nullptr;
  QMenu* fStyleMenu = nullptr;
  QActionGroup* fStyleGroup = nullptr;
  std::vector<QAction*> fStyleActions;
  QMenu* fSortMenu = nullptr;
  std::vector<TSortEntry> fSortEntries;
};
