#pragma once
// A titled group of radio buttons whose chosen item is one number (-1: none), as the dialogs
// use them: the items may change while the dialog is open (the report options, the second-run
// order).

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  // New items (the buttons are named after the group: "<name>Item0", ...); the choice is kept
  // when it still exists.
  void SetItems(const QStringList& items);
  QStringList Items() const;
  int ItemIndex() const;
  void SetItemIndex(int index);

 signals:
  // Another item was chosen, by the user or by SetItemIndex.
  void ItemIndexChanged(int index);

 private:
  QButtonGroup* fButtons;
  QVBoxLayout* fLayout;
};
