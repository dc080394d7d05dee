/*
 * Buttons sit in a button group with ids equal to their positions, and only the newly checked
 * button's toggle becomes ItemIndexChanged. SetItems rebuilds every button and keeps the chosen
 * index while it still exists.
 */
#include "ui/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), fButtons(new QButtonGroup(this)), fLayout(new QVBoxLayout(this)) {
  connect(fButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit ItemIndexChanged(id);
  });
}

void TRadioGroup::SetItems(const QStringList& items) {
  // An identical list keeps its buttons and choice.
  if (items == Items()) return;
  const int index = ItemIndex();
  for (QAbstractButton* b : fButtons->buttons()) {
    fButtons->removeButton(b);
    delete b;
  }
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    b->setObjectName(objectName() + QStringLiteral("Item") + QString::number(i));
    fButtons->addButton(b, i);
    fLayout->addWidget(b);
  }
  // For example a choice of 3 with two new items becomes none.
  SetItemIndex(index < items.size() ? index : -1);
}

QStringList TRadioGroup::Items() const {
  QStringList items;
  for (QAbstractButton* b : fButtons->buttons()) items.append(b->text());
  return items;
}

int TRadioGroup::ItemIndex() const {
  return fButtons->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = fButtons->button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* checked = fButtons->checkedButton()) {
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted briefly;
    // unchecking emits no ItemIndexChanged.
    fButtons->setExclusive(false);
    checked->setChecked(false);
    fButtons->setExclusive(true);
  }
}
