#pragma once
// The "Export to Excel Dialog": a race's racers in a grid of the racer view's columns, the
// columns arranged by dragging (grid headers among themselves, between the grid and "Available
// Columns:"), the eight saved column lists, and Export, which writes the listed columns of
// the grid as one sheet of an .xlsx file and may open it.
//
// The main window sets, in this order, SetRaces, SetMicroDigits, SetDBFile and SetRaceIdx, then
// runs the dialog modally and frees it. The data, the column lists and the writing are the
// logic's (app/logic: TExportDM, TExportColumnEditor, WriteExportFile); the dialog wires them
// to the controls. While it is shown the program's time texts carry one sub-millisecond digit;
// the value before it comes back when the dialog ends, however it ends.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/logic/ExcelExport.h"
#include "app/logic/ExportLists.h"
#include "ui/CheckDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPushButton;
class QTableView;
class TExportDM;
class TExportTableModel;
class TSettingsLinkList;

class TExportForm : public TCheckDialog {
  Q_OBJECT
  Q_PROPERTY(QString exportDirectory READ ExportDirectory WRITE SetExportDirectory)
 public:
  static constexpr int kHelpContext = 18;

  // Chooses the file to write (an empty text: cancelled), starting in folder with a proposed
  // file name.
  using TSaveChooser =
      std::function<QString(QWidget* parent, const QString& folder, const QString& proposal)>;

  explicit TExportForm(QWidget* parent = nullptr);
  ~TExportForm() override;

  // The race selector's entries ("Race %d: %s"); extra entries are removed.
  void SetRaces(const QStringList& entries);
  // The timer's sub-millisecond digits, given to the program's time texts.
  void SetMicroDigits(int digits);
  int MicroDigits() const { return fMicroDigits; }
  // The event file: the data module connects to it and reads the races.
  void SetDBFile(const QString& file);
  // Selects a race: the sheet name becomes its code and the grid shows its racers (none for an
  // index that is no race).
  void SetRaceIdx(int index);
  int RaceIdx() const { return fRaceIdx; }

  // The save dialog and the desktop's opener (tests replace them).
  void SetSaveChooser(TSaveChooser chooser) { fSaveChooser = std::move(chooser); }
  void SetFileOpener(TFileOpener opener) { fOpener = std::move(opener); }

  QString ExportDirectory() const { return fExportDirectory; }
  void SetExportDirectory(const QString& folder) { fExportDirectory = folder; }

  // The buttons' commands.
  void Export();
  void LoadColumns();
  void SaveColumns();
  void RestoreDefaultColumns();
  // A click on a column header: sorts by its column, the direction turning each time.
  void SortByColumn(int column);

  // Drops, as the grid and the list box report them. A drag carries its source and a column
  // name (ColumnDragData); position is the grid's column position it was dropped on (past the
  // listed columns: their count). Each returns whether the arrangement changed.
  bool DropOnGrid(const QMimeData* data, int position);
  bool DropOnList(const QMimeData* data);
  // What a drag of a column from the grid (fromGrid) or the list box carries.
  static std::unique_ptr<QMimeData> ColumnDragData(const QString& column, bool fromGrid);
  static bool IsColumnDrag(const QMimeData* data);

  // The controls and state, for the tests.
  QComboBox* RaceComboBox() const { return fRaceCombo; }
  QComboBox* ColumnsComboBox() const { return fColumnsCombo; }
  QLineEdit* SheetNameEdit() const { return fSheetNameEdit; }
  QCheckBox* LaunchCheckBox() const { return fLaunchCheck; }
  QListWidget* ColumnListBox() const { return fColumnList; }
  QTableView* Grid() const { return fGrid; }
  QPushButton* LoadBtn() const { return fLoadBtn; }
  QPushButton* SaveBtn() const { return fSaveBtn; }
  QPushButton* DefaultBtn() const { return fDefaultBtn; }
  QPushButton* ExportBtn() const { return fExportBtn; }
  QPushButton* CloseBtn() const { return fCloseBtn; }
  const TExportColumnEditor& Columns() const { return *fEditor; }
  // The header texts of the grid's shown columns, left to right.
  QStringList ShownColumns() const;
  // The texts of a row of the grid's shown columns, left to right.
  QStringList ShownRow(int row) const;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void HelpClicked() override;

 private:
  void BuildControls();
  // The grid's shown columns (view columns), left to right.
  std::vector<int> ShownSections() const;
  void ArrangeExportColumns();
  void RaceChosen(int index);
  void ColumnsChosen(int index);
  void CheckSheetName();
  void RestoreMicroDigits();
  // Runs a command of the dialog, showing what it raises.
  void Run(const std::function<void()>& command);
  QString ChooseFile(const QString& proposal);

  std::unique_ptr<TExportColumnEditor> fEditor;
  std::unique_ptr<TExportDM> fData;
  TExportTableModel* fModel = nullptr;
  TSettingsLinkList* fSettingsLinks = nullptr;
  QStringList fRaceCodex;
  std::vector<int> fRaceIDs;
  int fRaceIdx = -1;
  int fMicroDigits = 0;
  std::optional<int> fPreviousMicroDigits;  // the program's, until it is put back
  int fSortColumn = -1;
  bool fSortDescending = false;
  QString fDBFile;
  QString fExportDirectory;
  TSaveChooser fSaveChooser;
  TFileOpener fOpener;

  QComboBox* fRaceCombo = nullptr;
  QComboBox* fColumnsCombo = nullptr;
  QLineEdit* fSheetNameEdit = nullptr;
  QCheckBox* fLaunchCheck = nullptr;
  QListWidget* fColumnList = nullptr;
  QTableView* fGrid = nullptr;
  QPushButton* fLoadBtn = nullptr;
  QPushButton* fSaveBtn = nullptr;
  QPushButton* fDefaultBtn = nullptr;
  QPushButton* fExportBtn = nullptr;
  QPushButton* fCloseBtn = nullptr;
  QPushButton* fHelpBtn = nullptr;
};

// The main window's "Export to Excel": the dialog over the event file, run modally.
void ShowExportForm(QWidget* parent, const QStringList& races, int microDigits, const QString& dbFile,
                    int raceIdx);
