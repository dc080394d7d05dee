/*
 * Runs a dialog through its control links and builds the standard button row. Execute calls
 * InitDialog, has the links fill the controls only when editing, runs the modal loop, and lets the
 * links read the controls back only when the dialog closed with OK.
 */
#include "ui/BaseDialog.h"

#include <QPushButton>

#include "ui/ButtonIcons.h"

TBaseDialog::TBaseDialog(QWidget* parent) : QDialog(parent), TBaseForm(this), fManageDialog(this) {}

TBaseDialog::~TBaseDialog() = default;

bool TBaseDialog::Execute(bool edit) {
  InitDialog();
  // The links fill the controls after InitDialog, so whatever InitDialog prepares in the controls
  // is in place before the values are written.
  if (edit) fManageDialog.LinksToControls();
  fDialogOK = exec() == QDialog::Accepted;
  // On Cancel or close the linked variables keep their old values.
  if (fDialogOK) fManageDialog.LinksFromControls();
  return fDialogOK;
}

QDialogButtonBox* TBaseDialog::MakeButtonBox(bool withHelp) {
  auto buttons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
  if (withHelp) buttons |= QDialogButtonBox::Help;
  auto* box = new QDialogButtonBox(buttons, this);
  box->setObjectName(QStringLiteral("ButtonBox"));
  auto* ok = box->button(QDialogButtonBox::Ok);
  auto* cancel = box->button(QDialogButtonBox::Cancel);
  ok->setObjectName(QStringLiteral("OKBtn"));
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  ok->setIcon(ButtonIcon(QStringLiteral("TICK")));
  cancel->setIcon(ButtonIcon(QStringLiteral("CROSS")));
  ok->setDefault(true);
  if (withHelp) {
    auto* help = box->button(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setIcon(ButtonIcon(QStringLiteral("QUESTION")));
    // HelpClicked is virtual, so a descendant's override is the one that runs.
    connect(box, &QDialogButtonBox::helpRequested, this, [this] { HelpClicked(); });
  }
  // The pointer to QDialog::accept dispatches virtually, so a descendant that overrides accept,
  // such as TCheckDialog, receives the OK click.
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  return box;
}
