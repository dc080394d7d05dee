/*
 * Builds a grid of drop-downs, one per class and gender, each listing positions 1..kOrderCount,
 * binds each drop-down's index to its own integer setting, and loads those settings over the
 * proposed order. A choice by the user runs UpdateOrder, which hands the freed position to
 * whichever other drop-down held the chosen one, so the positions remain a permutation. On OK,
 * ShownOrder becomes the race order and the settings are saved.
 */
#include "scoring/startorder/widgets/ClassSortDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/SettingsLinks.h"
#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"

namespace {

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setUnderline(true);
  label->setFont(font);
  return label;
}

// Men use slot 1 and every other gender slot 0; the slot picks both the row of fSortEdits and the
// grid column pair, 0–1 or 2–3.
int Slot(TGender gender) {
  return gender == Men ? 1 : 0;
}

}  // namespace

TClassSortDialog::TClassSortDialog(QWidget* parent)
    : TBaseDialog(parent), fSettingsLinks(new TSettingsLinkList(this)) {
  setObjectName(QStringLiteral("ClassSortDlg"));
  setWindowTitle(MsgText(TMsg::ClassSortCaption));

  auto* grid = new QGridLayout;
  grid->addWidget(Heading(MsgText(TMsg::ClassSortWomenHeading), this), 0, 0, 1, 2);
  grid->addWidget(Heading(MsgText(TMsg::ClassSortMenHeading), this), 0, 2, 1, 2);
  QStringList positions;
  // Item index p shows position p + 1, so a combo index is the zero-based position that
  // TRaceClassOrder's Position and SetPosition use.
  for (int p = 1; p <= kOrderCount; ++p) positions << QString::number(p);
  const TRaceClassOrder proposed = TRaceClassOrder::Proposed();
  for (TGender gender : {Women, Men}) {
    const int col = 2 * Slot(gender);
    // U8 (class index 6) at the top, U21 (0) at the bottom.
    for (int c = kAgeClassCount - 1; c >= 0; --c) {
      auto* edit = new QComboBox(this);
      edit->setObjectName(
          FormatText(QStringLiteral("J%dSortEdit%s"),
                     {c + 1, gender == Men ? QStringLiteral("Men") : QStringLiteral("Women")}));
      edit->addItems(positions);
      edit->setCurrentIndex(proposed.Position(c, gender));
      auto* label = new QLabel(FormatMsg(TMsg::ClassSortClassLabel, {AgeClassAge(c)}), this);
      label->setBuddy(edit);
      // The highest class index lands on row 1, just under the headings, and class 0 on row
      // kAgeClassCount.
      const int row = kAgeClassCount - c;
      grid->addWidget(label, row, col);
      grid->addWidget(edit, row, col + 1);
      fSortEdits[Slot(gender)][c] = edit;
      // activated fires only on a user's choice, so the setCurrentIndex calls made here, by Load
      // and by UpdateOrder itself do not run UpdateOrder again.
      connect(edit, &QComboBox::activated, this, [this, edit] { UpdateOrder(edit); });
      const TIntegerSetting key = Settings::RaceOrderDialog::ClassIndex(c, gender == Men);
      fSettingsLinks->Add(new TIntegerLink(edit, "currentIndex", PersistenceServer(), key.section, key.key));
    }
  }
  grid->setColumnMinimumWidth(2, 24);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(MakeButtonBox(true));

  fSettingsLinks->Load();
  // A stored value that is no position leaves a drop-down without a choice: propose one.
  for (TGender gender : {Women, Men})
    for (int c = 0; c < kAgeClassCount; ++c) {
      QComboBox* edit = fSortEdits[Slot(gender)][c];
      if (edit->currentIndex() < 0) edit->setCurrentIndex(proposed.Position(c, gender));
    }
}

QComboBox* TClassSortDialog::SortEdit(int classIndex, TGender gender) const {
  GL_ASSERT(classIndex >= 0 && classIndex < kAgeClassCount);
  GL_ASSERT(gender == Women || gender == Men);
  return fSortEdits[Slot(gender)][classIndex];
}

TRaceClassOrder TClassSortDialog::ShownOrder() const {
  TRaceClassOrder order = TRaceClassOrder::Proposed();
  for (TGender gender : {Women, Men})
    for (int c = 0; c < kAgeClassCount; ++c) {
      const int p = SortEdit(c, gender)->currentIndex();
      if (p >= 0 && p < kOrderCount) order.SetPosition(c, gender, p);
    }
  return order;
}

// Marks every held position, takes the lowest free one and gives it to the first other drop-down
// that shares the changed one's position, searching women before men and class 0 upward. Example:
// the changed drop-down held position 3 and the user picks 1, which U8 women holds; 3 is now free,
// so U8 women receives it. If the same position is picked again, nothing is free and nothing
// changes.
void TClassSortDialog::UpdateOrder(QComboBox* changed) {
  std::array<bool, kOrderCount> held{};
  for (const auto& edits : fSortEdits)
    for (const QComboBox* edit : edits) {
      const int p = edit->currentIndex();
      if (p >= 0 && p < kOrderCount) held[p] = true;
    }
  const auto freePos = std::find(held.begin(), held.end(), false);
  if (freePos == held.end()) return;
  for (const auto& edits : fSortEdits)
    for (QComboBox* edit : edits)
      if (edit != changed && edit->currentIndex() == changed->currentIndex()) {
        edit->setCurrentIndex(static_cast<int>(freePos - held.begin()));
        return;
      }
}

// The order is applied before the settings are saved and before the base class closes the dialog.
void TClassSortDialog::accept() {
  SetRaceClassOrder(ShownOrder());
  fSettingsLinks->Save();
  TBaseDialog::accept();
}
