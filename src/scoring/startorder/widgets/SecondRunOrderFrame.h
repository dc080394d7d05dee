#pragma once
// The second-run order of a race: "As displayed", "Reverse", "Reverse by class" or "Bibbo"
// (item index = TRunOrder), with the Bibbo count (1..99) beside it. Embedded in the assign
// dialog, the forerunner wizard and the race information dialog.
//
// The Bibbo count is checked when it is left and when the containing dialog closes: inside a
// checked dialog its error goes through that dialog (beside the frame), elsewhere into a message
// box after which the count goes back to the one the frame was set up with.

#include <QFrame>

#include <optional>

#include "eventdata/Enums.h"

class QComboBox;
class QLabel;
class TCheckDialog;
class TRadioGroup;

class TSecondRunOrderFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TSecondRunOrderFrame(QWidget* parent = nullptr);

  // Prepares the frame for a race: an unscored race is offered no "Bibbo" (a chosen Bibbo
  // becomes "Reverse by class", a Bibbo count that is no valid count becomes "30", and the
  // count is hidden); a scored race gets "Bibbo" back at its place and the count shown.
  // bibboSeed is the count put back after an error.
  void SetControls(bool scoreRace, int bibboSeed);

  // The order chosen and the count as typed.
  TRunOrder RunOrder() const;
  void SetRunOrder(TRunOrder order);
  QString BibboText() const;
  void SetBibboText(const QString& text);

  // The Bibbo count's check: true when it is valid or need not be checked (the frame is not
  // shown, or Bibbo is not offered). Reports an error as said above.
  bool CheckBibbo();
  bool FoundError() const { return fFoundError; }
  // The error shown to the left of the frame (else to its right).
  void SetMsgToLeft(bool left) { fMsgToLeft = left; }
  bool MsgToLeft() const { return fMsgToLeft; }

  TRadioGroup* RunOrderEdit() const { return fRunOrderEdit; }
  QComboBox* TopSeedEdit() const { return fTopSeedEdit; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The checked dialog the frame sits in (nullptr: none), and its field check registered once.
  TCheckDialog* CheckDlg();
  void EnableCount();
  bool HasBibbo() const;

  TRadioGroup* fRunOrderEdit;
  QComboBox* fTopSeedEdit;
  QLabel* fTopSeedLabel;
  std::optional<TCheckDialog*> fCheckDlg;
  bool fFoundError = false;
  bool fMsgToLeft = false;
  int fTopSeed = 30;
  int fBibboPosition = roBibbo;  // where "Bibbo" goes back when it was taken out
};
