#pragma once
// "Replacement Time (EET) Worksheet": the ten samples and the racer with the missed time in a
// grid, the header fields, the precision, and what follows from them (differences, total,
// correction, replacement time of day, net time), recomputed after every change. "Preview"
// prints the worksheet through the report output. Nothing is stored: the values go to paper.
//
// Cells: Bib, System A and System B of the samples, and Bib and System B of the missed racer,
// take typing ("MISSING" can be selected, not typed over). A time cell is checked when its
// edit ends: trimmed, an empty text accepted, a time rewritten in the sheet's precision; any
// other text is an error, and the selection stays on that cell until it is corrected.
//
// The sheet's precision is its own: the program-wide precision of time texts is not touched.

#include <QPointer>

#include <functional>

#include "eventdata/DateTime.h"
#include "scoring/eet/EETWorksheet.h"
#include "scoring/eet/widgets/EETGrid.h"
#include "ui/CheckDialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class TEETForm : public TCheckDialog {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 67;
  // Grid columns and the missed racer's row.
  enum { kColSample, kColBib, kColSystemA, kColSystemB, kColDifference };
  static constexpr int kMissedRow = kEETSamples;

  explicit TEETForm(QWidget* parent = nullptr);
  ~TEETForm() override;

  // The sheet as shown; setting it fills every control and recomputes.
  TEETSheet Sheet() const;
  void SetSheet(const TEETSheet& sheet);
  // The racer's time of day of the other impulse (0: none).
  TDateTime ExistingToD() const { return fExists; }
  void SetExistingToD(TDateTime tod);
  // The worksheet as the application's main window: no OK, Help or net time.
  bool MainFrm() const { return fMainFrm; }
  void SetMainFrm(bool mainFrm);
  // The precision index (0..3); changing it rewrites the times and recomputes.
  int Precision() const;
  void SetPrecision(int precision);
  TEETGrid::TCheckState CheckState() const { return fCheckSt; }
  void SetHelp(std::function<void(QWidget*, int)> showHelp) { fShowHelp = std::move(showHelp); }

  TEETGrid* Grid() const { return fGrid; }
  // "Preview": the worksheet in the report preview.
  void Preview();

 protected:
  void HelpClicked() override;

 private:
  void BuildControls();
  void PrecisionChanged();
  void Recompute();
  void CellEdited(int row, int col);
  void CurrentCellChanged(int row, int col, int previousRow, int previousCol);
  void ShowCellError();
  void SelectCell(int row, int col);
  bool IsTimeCell(int row, int col) const;

  TEETGrid::TCheckState fCheckSt = TEETGrid::csIdle;
  TDateTime fExists = 0;
  int fLastCol = kColBib;
  int fLastRow = 0;
  bool fMainFrm = false;
  std::function<void(QWidget*, int)> fShowHelp;

  TEETGrid* fGrid = nullptr;
  QComboBox* fPrecision = nullptr;
  QLineEdit* fDifference = nullptr;
  QLineEdit* fCorrection = nullptr;
  QDateEdit* fDate = nullptr;
  QLineEdit* fEvent = nullptr;
  TRadioGroup* fGender = nullptr;
  TRadioGroup* fToDMissing = nullptr;
  TRadioGroup* fRun = nullptr;
  QLineEdit* fChiefTC = nullptr;
  QLineEdit* fReplacement = nullptr;
  QLineEdit* fCalculatedNet = nullptr;
  QLabel* fCalculatedNetLabel = nullptr;
  QPushButton* fPreviewBtn = nullptr;
};
