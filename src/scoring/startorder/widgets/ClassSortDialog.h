#pragma once
// The "Race Order Dialog": the position (1..14) of each of the fourteen class/gender groups,
// U8 to U21, women and men, in drop-down lists kept a permutation. The lists show what the
// settings hold (the order U8 women, U8 men, U10 women, ... when nothing is stored yet); OK
// makes the shown order the program's race order and saves it in the settings.
//
// Run it with Execute(false): the lists are filled from the settings, not from the table.

#include <QComboBox>

#include <array>

#include "eventdata/Enums.h"
#include "scoring/startorder/ClassOrder.h"
#include "ui/BaseDialog.h"

class TSettingsLinkList;

class TClassSortDialog : public TBaseDialog {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 103;

  explicit TClassSortDialog(QWidget* parent = nullptr);

  // The drop-down of a class index (0 U21 .. 6 U8) and gender (Women, Men), named
  // "J1SortEditWomen" .. "J7SortEditMen".
  QComboBox* SortEdit(int classIndex, TGender gender) const;
  // The order the drop-downs show (a drop-down without a choice counts as its proposal).
  TRaceClassOrder ShownOrder() const;
  TSettingsLinkList& SettingsLinks() const { return *fSettingsLinks; }

  // After the user chose a position in changed: the other drop-down holding that position
  // receives the one no drop-down holds any more.
  void UpdateOrder(QComboBox* changed);

 public slots:
  void accept() override;

 private:
  std::array<std::array<QComboBox*, kAgeClassCount>, 2> fSortEdits{};
  TSettingsLinkList* fSettingsLinks;
};
