#pragma once
// "EET Creator": the user names the racer whose start or finish System A missed, picks System
// B's time of that impulse (or types a hand time), and lets "Fill-in Bibs" find the ten sample
// racers and their times in the event's timer log. "Create EET" hands everything to the
// worksheet (ShowEETCreator).
//
// The timer-B list holds the run's times of the missed event in order of time; its drop-down
// shows whose impulse each is: nobody's in green, the missed racer's in bold black, another
// racer's in red with that racer's bib.
//
// The event is borrowed from the caller for the window's life. Main thread.

#include <QColor>

#include <functional>

#include "scoring/eet/EETFillIn.h"
#include "scoring/eet/widgets/EETForm.h"
#include "ui/BaseDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;
class TSkiRacerStream;

class TEETCreatorForm : public TBaseDialog {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 66;
  enum { kColSample, kColBib, kColSystemA, kColSystemB };

  explicit TEETCreatorForm(TSkiRacerStream& skiFile, QWidget* parent = nullptr);
  ~TEETCreatorForm() override;

  // "Bib for Missing ToD:".
  QString Bib() const;
  void SetBib(const QString& bib);
  int Run() const;
  TEETMissing Missing() const;
  bool UseTimerB() const;
  // The precision of the configured timers (0..3), which the worksheet starts with.
  int Precision() const { return fPrecision; }
  // The racer's time of day of the other impulse; -1 when unknown.
  TDateTime Exists() const { return fExists; }
  TEETGrid::TCheckState CheckState() const { return fCheckSt; }
  void SetHelp(std::function<void(QWidget*, int)> showHelp) { fShowHelp = std::move(showHelp); }

  // Leaving the bib field: the racer's other time of day; a warning for a bib not in the race.
  void BibLeft();
  // A choice of run, missing impulse or times changed: the timer-B list and every row anew.
  void OptionsChanged();
  // "Fill-in Bibs".
  void FillInBibs();
  // Everything the worksheet starts with.
  TEETSheet MakeSheet();

  // The timer-B list as its drop-down shows it.
  int ListCount() const;
  QString ListItemText(int index) const;
  QColor ListItemColor(int index) const;
  bool ListItemBold(int index) const;

  TEETGrid* Grid() const { return fGrid; }
  QComboBox* MissingToDComboBox() const { return fMissingToD; }

 protected:
  void HelpClicked() override;

 private:
  void ReadLog();
  void FillMissingList();
  void UpdateExisting(bool warn);
  void FillRowTimes(int row);
  void FillAllRowTimes();
  void CellEdited(int row, int col);

  TSkiRacerStream& fSkiFile;
  TEETGrid::TCheckState fCheckSt = TEETGrid::csIdle;
  TDateTime fExists = NoTime;
  int fLastCol = kColBib;
  int fLastRow = 0;
  int fPrecision = 1;
  QString fWarnedBib;  // the unknown bib last warned about
  TEETRunLog fLog;
  std::function<void(QWidget*, int)> fShowHelp;

  QLineEdit* fBibMissing = nullptr;
  QComboBox* fMissingToD = nullptr;
  QLabel* fExistingLabel = nullptr;
  QLineEdit* fExistingToD = nullptr;
  TRadioGroup* fRunNumber = nullptr;
  TRadioGroup* fStartFinish = nullptr;
  TRadioGroup* fReplaceUsing = nullptr;
  QPushButton* fFillInBtn = nullptr;
  TEETGrid* fGrid = nullptr;
};

// The creator on the event for the bib (none when bib <= 0); on "Create EET" the worksheet
// with the creator's data. Both are modal and gone when this returns.
void ShowEETCreator(QWidget* owner, TSkiRacerStream& skiFile, int bib,
                    std::function<void(QWidget*, int)> showHelp = {});
