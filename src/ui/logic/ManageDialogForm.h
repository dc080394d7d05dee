#pragma once
// The dialog side of IManageDialog: keeps a dialog's control links and the address of its
// data record. Needs nothing of the window but its name, so logic tests can use it as is.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

#include "eventdata/ManageDialog.h"

class TManageDialogForm : public IManageDialog {
 public:
  explicit TManageDialogForm(QObject* form);

  // Names the dialog's own record (a member of the dialog that outlives this object).
  template <class R>
  void SetRecord(R& record) {
    fRecord = &record;
    fRecordType = &typeid(R);
    fSize = sizeof(R);
    fCopy = [](void* dst, const void* src) { *static_cast<R*>(dst) = *static_cast<const R*>(src); };
  }
  std::size_t RecordSize() const { return fSize; }
  int LinkCount() const { return static_cast<int>(fLinkHead.size()); }

  QString DialogName() const override;
  bool HasDialogRecord() const override { return fRecord != nullptr; }
  void AddControlLink(std::unique_ptr<IControlLink> link) override;
  void LinksToControls() override;
  void LinksFromControls() override;

 protected:
  void CopyRecordIn(const std::type_info& type, const void* record) override;
  void CopyRecordOut(const std::type_info& type, void* record) const override;

 private:
  QPointer<QObject> fForm;
  std::vector<std::unique_ptr<IControlLink>> fLinkHead;  // oldest first; run from the back
  void* fRecord = nullptr;
  const std::type_info* fRecordType = nullptr;
  std::size_t fSize = 0;
  std::function<void(void*, const void*)> fCopy;
};
