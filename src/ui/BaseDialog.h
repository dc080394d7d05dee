#pragma once
// The base of the program's dialogs: a TBaseForm that is a QDialog, with control links and
// an optional data record (TManageDialogForm), and Execute:
//
//   TAssignDialog dlg(this);
//   dlg.ManageDialog().AddControlLink(std::make_unique<TIntegerControlLink>(dlg.FirstBibEdit(), "value", &firstBib));
//   if (dlg.Execute(true)) ...   // firstBib now holds what the user confirmed

#include <QDialog>
#include <QDialogButtonBox>

#include <memory>
#include <utility>

#include "ui/BaseForm.h"
#include "ui/logic/ManageDialogForm.h"

class TBaseDialog : public QDialog, public TBaseForm {
  Q_OBJECT
 public:
  explicit TBaseDialog(QWidget* parent = nullptr);
  ~TBaseDialog() override;

  // Prepares the dialog (InitDialog); with edit every link writes its variable into its
  // control; shows the dialog modally; only when it closes with OK every link reads its
  // control back. Returns (and keeps in DialogOK) whether it closed with OK.
  bool Execute(bool edit = true);
  bool DialogOK() const { return fDialogOK; }

  QString Title() const { return windowTitle(); }
  void SetTitle(const QString& title) { setWindowTitle(title); }

  IManageDialog& ManageDialog() { return fManageDialog; }
  TManageDialogForm& ManageDialogForm() { return fManageDialog; }

  // Makes a link and adds it to the dialog: AddLink<TStringControlLink>(edit, "text", &name).
  template <class TLink, class... TArgs>
  TLink& AddLink(TArgs&&... args) {
    auto link = std::make_unique<TLink>(std::forward<TArgs>(args)...);
    TLink& ref = *link;
    fManageDialog.AddControlLink(std::move(link));
    return ref;
  }

  // The standard button row: OK ("OKBtn", with the tick), Cancel ("CancelBtn", the cross)
  // and, when asked, Help ("HelpBtn", the question mark), wired to accept, reject and
  // HelpClicked. The caller places it in its layout.
  QDialogButtonBox* MakeButtonBox(bool withHelp = false);

 protected:
  // The dialog's data record (none by default): a descendant names its record member.
  template <class R>
  void SetDialogRecord(R& record) {
    fManageDialog.SetRecord(record);
  }
  // Runs before the links fill the controls (nothing by default).
  virtual void InitDialog() {}
  // The Help button (nothing by default).
  virtual void HelpClicked() {}

 private:
  TManageDialogForm fManageDialog;
  bool fDialogOK = false;
};
