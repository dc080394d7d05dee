#pragma once
// The "Assign Dialog": what the Assign command does to the current race. Run 1: draw the
// racers, or seed them by points with a drawn top seed (scored race), or sort them by class and
// gender (unscored race); new bibs from a first bib, skipping excluded bibs; a snow seed. Run 2:
// the second-run order and, in a FIS race, the number of qualifiers.
//
// The fields are checked as they are left and again on OK (exclude bibs, first bib, qualifiers,
// snow seed, top seed, Bibbo count); OK then asks for confirmation with a text that says what
// will happen, and keeps the dialog open on No. The first bib and the exclude list are the
// program's settings ("Assign Dialog"), saved only when the dialog is confirmed; the run
// settings come from the race and go back with the assignment.
//
//   TAssignDialog dlg(stream, this);
//   if (dlg.Execute()) AssignStartOrder(stream, list, dlg.Choices());

#include <QPointer>

#include "eventdata/Records.h"
#include "scoring/startorder/AssignStartOrder.h"
#include "scoring/startorder/widgets/ClassSortDialog.h"
#include "ui/CheckDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;
class TSecondRunOrderFrame;
class TSettingsLinkList;
class TSkiRacerStream;

class TAssignDialog : public TCheckDialog {
  Q_OBJECT
 public:
  // For the current race of the stream (which must be open).
  explicit TAssignDialog(TSkiRacerStream& stream, QWidget* parent = nullptr);
  ~TAssignDialog() override;

  // What the operator confirmed (valid once Execute returned true).
  const TAssignChoices& Choices() const { return fChoices; }
  const QString& ConfirmMsg() const { return fConfirmMsg; }
  // The race's run settings as the dialog will have them saved.
  const TForerunnersRecord& Forerunners() const { return fForerunners; }
  bool RaceScored() const { return fStored.frScored; }
  TSkiRacerStream& RacerStream() const { return fRacerStream; }
  // The race order dialog while the Setup button has it open.
  TClassSortDialog* ClassSortDlg() const { return fClassSortDlg; }

  // The controls, by their names.
  TRadioGroup* RunNumberEdit() const { return fRunNumberEdit; }
  QGroupBox* FirstRunGroup() const { return fFirstRunGroup; }
  QCheckBox* RandomizeBox() const { return fRandomizeBox; }
  QCheckBox* SortByClassBox() const { return fSortByClassBox; }
  QComboBox* TopSeedComboBox() const { return fTopSeedComboBox; }
  QPushButton* SetupBtn() const { return fSetupBtn; }
  QCheckBox* AssignBibBox() const { return fAssignBibBox; }
  QLineEdit* FirstBibEdit() const { return fFirstBibEdit; }
  QLineEdit* ExcludeBibsEdit() const { return fExcludeBibsEdit; }
  QCheckBox* AssignSnowSeedBox() const { return fAssignSnowSeedBox; }
  QLineEdit* SnowSeedEdit() const { return fSnowSeedEdit; }
  QLineEdit* Run2CntEdit() const { return fRun2CntEdit; }
  TSecondRunOrderFrame* SecondRunOrderFrame() const { return fSecondRunOrderFrame; }

  // The run chosen (1 or 2).
  int Run() const;

 protected:
  void done(int result) override;

 private:
  // Captions, visibility and enabled states after any change (guarded against re-entry).
  void SetControls();
  void RunSelected(int run);
  void CheckExcludeBibs();
  void CheckFirstBib();
  // A field's check when it applies; otherwise its error (if any) is cleared.
  void CheckIf(QWidget* field, bool applies, const TAssignCheck& check);
  void Setup();
  // The choices as the controls hold them.
  TAssignChoices ReadChoices() const;

  TSkiRacerStream& fRacerStream;
  TForerunnersRecord fStored;       // as the race has them
  TForerunnersRecord fForerunners;  // as they will be saved
  TAssignChoices fChoices;
  QString fConfirmMsg;
  bool fShowConfirm = true;
  bool fInSetCntrls = false;
  bool fTwoRuns = true;
  QPointer<TClassSortDialog> fClassSortDlg;
  TSettingsLinkList* fSettingsLinks;

  TRadioGroup* fRunNumberEdit;
  QGroupBox* fFirstRunGroup;
  QCheckBox* fRandomizeBox;
  QCheckBox* fSortByClassBox;
  QComboBox* fTopSeedComboBox;
  QPushButton* fSetupBtn;
  QCheckBox* fAssignBibBox;
  QLabel* fFirstBibLabel;
  QLineEdit* fFirstBibEdit;
  QLabel* fExcludeBibsLabel;
  QLineEdit* fExcludeBibsEdit;
  QCheckBox* fAssignSnowSeedBox;
  QLineEdit* fSnowSeedEdit;
  QLabel* fRun2CntLabel;
  QLineEdit* fRun2CntEdit;
  TSecondRunOrderFrame* fSecondRunOrderFrame;
};
