#pragma once
// What the logic needs of a dialog: its data record, copied in before the dialog is shown
// and out after it closed, as one block; and its control links. The event database fills
// and reads the race-information and forerunner dialogs through it; the window framework
// implements it (TManageDialogForm); logic and tests see only this interface.

#include <QString>

#include <memory>
#include <typeinfo>

// One binding between a dialog control's property and a program variable.
class IControlLink {
 public:
  virtual ~IControlLink() = default;
  // Writes the variable into the control.
  virtual void ToControl() = 0;
  // Reads the control back into the variable.
  virtual void FromControl() = 0;
};

class IManageDialog {
 public:
  virtual ~IManageDialog() = default;

  // The dialog's name, for messages.
  virtual QString DialogName() const = 0;
  // Whether the dialog keeps a data record at all.
  virtual bool HasDialogRecord() const = 0;

  // Copies a record into the dialog's data record / the dialog's record out. The type must
  // be the dialog's record type; another type (or a dialog without a record) is a
  // programming error.
  template <class R>
  void CopyToDialog(const R& record) {
    CopyRecordIn(typeid(R), &record);
  }
  template <class R>
  void CopyFromDialog(R& record) const {
    CopyRecordOut(typeid(R), &record);
  }

  // Adds a link; the dialog owns it. Links run newest first.
  virtual void AddControlLink(std::unique_ptr<IControlLink> link) = 0;
  // Every link writes its variable into its control / reads its control back.
  virtual void LinksToControls() = 0;
  virtual void LinksFromControls() = 0;

 protected:
  virtual void CopyRecordIn(const std::type_info& type, const void* record) = 0;
  virtual void CopyRecordOut(const std::type_info& type, void* record) const = 0;
};
