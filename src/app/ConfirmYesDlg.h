#pragma once
// The confirmation of an operation that cannot be undone: the user must type YES.

#include "ui/BaseDialog.h"

class QLabel;
class QLineEdit;

class TConfirmYesDlgForm : public TBaseDialog {
  Q_OBJECT
 public:
  TConfirmYesDlgForm(QWidget* parent, const QString& prompt, int helpContext);

  QLineEdit* YesEdit() const { return fYesEdit; }
  QLabel* PromptLabel() const { return fPrompt; }
  // Whether the dialog was closed with OK and the text was YES (any case).
  bool Confirmed() const;

 protected:
  void HelpClicked() override;

 private:
  QLabel* fPrompt;
  QLineEdit* fYesEdit;
  int fHelpContext;
};

// Shows the dialog; true only for OK with YES typed.
bool ConfirmYes(QWidget* parent, const QString& prompt, int helpContext);
