/*
 * Asks for confirmation of an irreversible step by showing a warning icon, the prompt and a short
 * edit, and treats the step as confirmed only when the dialog closes with OK and YES was typed, in
 * any case. ConfirmYes builds the dialog, runs it and reads Confirmed.
 */
#include "app/ConfirmYesDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "app/HelpViewer.h"
#include "common/Messages.h"

TConfirmYesDlgForm::TConfirmYesDlgForm(QWidget* parent, const QString& prompt, int helpContext)
    : TBaseDialog(parent), fHelpContext(helpContext) {
  setObjectName(QStringLiteral("ConfirmYesDlgForm"));
  SetTitle(MsgText(TMsg::MwConfirmCaption));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Picture"));
  // The icon follows the scaling factor: from 175% it is 64 pixels, from 130% it is 48, otherwise
  // 32. At ScaleV(100) = 150 it is 48.
  const int size = IsScaled() && ScaleV(100) >= 175 ? 64 : IsScaled() && ScaleV(100) >= 130 ? 48 : 32;
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  picture->setAlignment(Qt::AlignTop);

  fPrompt = new QLabel(prompt, this);
  fPrompt->setObjectName(QStringLiteral("PromptLabel"));
  auto* enter = new QLabel(MsgText(TMsg::MwEnterYes), this);
  fYesEdit = new QLineEdit(this);
  fYesEdit->setObjectName(QStringLiteral("YesEdit"));
  // At most three characters fit YES; the width of four W characters plus a margin keeps the edit
  // narrow.
  fYesEdit->setMaxLength(3);
  fYesEdit->setMaximumWidth(fYesEdit->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 16);
  enter->setBuddy(fYesEdit);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 16, 16, 12);
  grid->setHorizontalSpacing(14);
  // The picture spans the prompt and entry rows; row 2 is an empty gap of 8 pixels above the
  // buttons.
  grid->addWidget(picture, 0, 0, 2, 1);
  grid->addWidget(fPrompt, 0, 1, 1, 2);
  grid->addWidget(enter, 1, 1);
  grid->addWidget(fYesEdit, 1, 2, Qt::AlignLeft);
  grid->setRowMinimumHeight(2, 8);
  grid->addWidget(MakeButtonBox(true), 3, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  fYesEdit->setFocus();
}

bool TConfirmYesDlgForm::Confirmed() const {
  // Cancel or close gives false even when YES was typed.
  return DialogOK() && fYesEdit->text().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

void TConfirmYesDlgForm::HelpClicked() {
  ShowHelpTopic(this, fHelpContext);
}

bool ConfirmYes(QWidget* parent, const QString& prompt, int helpContext) {
  TConfirmYesDlgForm dlg(parent, prompt, helpContext);
  dlg.Execute(false);
  return dlg.Confirmed();
}
