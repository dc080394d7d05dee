/*
 * Holds a dialog's control links and runs them newest first in both directions. SetRecord stores
 * the record's address, its type and a typed copy function; CopyRecordIn and CopyRecordOut check
 * the caller's type and copy through that function.
 */
#include "ui/logic/ManageDialogForm.h"

#include "common/Assert.h"

TManageDialogForm::TManageDialogForm(QObject* form) : fForm(form) {}

QString TManageDialogForm::DialogName() const {
  // The name is empty once the form is destroyed.
  return fForm ? fForm->objectName() : QString();
}

void TManageDialogForm::AddControlLink(std::unique_ptr<IControlLink> link) {
  GL_ASSERT(link != nullptr);
  fLinkHead.push_back(std::move(link));
}

void TManageDialogForm::LinksToControls() {
  for (auto it = fLinkHead.rbegin(); it != fLinkHead.rend(); ++it) (*it)->ToControl();
}

void TManageDialogForm::LinksFromControls() {
  for (auto it = fLinkHead.rbegin(); it != fLinkHead.rend(); ++it) (*it)->FromControl();
}

void TManageDialogForm::CopyRecordIn(const std::type_info& type, const void* record) {
  // A record must be set, and the type must match exactly.
  GL_ASSERT(fRecord != nullptr && *fRecordType == type);
  fCopy(fRecord, record);
}

void TManageDialogForm::CopyRecordOut(const std::type_info& type, void* record) const {
  GL_ASSERT(fRecord != nullptr && *fRecordType == type);
  fCopy(record, fRecord);
}
