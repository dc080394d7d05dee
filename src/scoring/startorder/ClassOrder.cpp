/*
 * Ranks racers by age class and gender using a program-wide table that gives each class and gender
 * pair a position. That table is created on first use from the persistence store, when one exists,
 * and can be replaced or loaded later. Row helpers read the class and gender cells to get a
 * priority for sorting start orders.
 */
#include "scoring/startorder/ClassOrder.h"

#include <optional>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Assert.h"
#include "common/RowSort.h"
#include "eventdata/RaceTypes.h"
#include "scoring/RacerRows.h"

namespace {

constexpr std::array<int, kAgeClassCount> kClassAge{21, 18, 16, 14, 12, 10, 8};

int GenderSlot(TGender gender) {
  GL_ASSERT(gender == Women || gender == Men);
  return gender == Men ? 1 : 0;
}

std::optional<TRaceClassOrder>& ProgramOrder() {
  static std::optional<TRaceClassOrder> order;
  return order;
}

}  // namespace

int AgeClassNumber(QStringView ageClass) {
  const qsizetype n = ageClass.size();
  if (n < 2 || n > 3) return -1;
  // Either case of the leading letter is accepted. "U12" gives 12, and "u8" gives 8.
  if (ageClass[0] != u'U' && ageClass[0] != u'u') return -1;
  int number = 0;
  for (qsizetype i = 1; i < n; ++i) {
    const char16_t c = ageClass[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    number = number * 10 + (c - u'0');
  }
  return number;
}

int AgeClassIndex(QStringView ageClass) {
  const int number = AgeClassNumber(ageClass);
  // Class 19 is grouped with the first class of the table.
  if (number == 19) return 0;
  for (int c = 0; c < kAgeClassCount; ++c)
    if (kClassAge[c] == number) return c;
  return -1;
}

int AgeClassAge(int classIndex) {
  GL_ASSERT(classIndex >= 0 && classIndex < kAgeClassCount);
  return kClassAge[classIndex];
}

TRaceClassOrder::TRaceClassOrder() {
  for (int c = 0; c < kAgeClassCount; ++c) {
    // By default every woman ranks before every man. Within each gender, the last class of the
    // table comes first: women run positions 6 down to 0 and men run 13 down to 7.
    fPositions[0][c] = static_cast<int8_t>(6 - c);
    fPositions[1][c] = static_cast<int8_t>(13 - c);
  }
}

TRaceClassOrder TRaceClassOrder::Proposed() {
  TRaceClassOrder order;
  for (int c = 0; c < kAgeClassCount; ++c) {
    // The proposed order alternates the genders class by class. The last class gets 0 for women
    // and 1 for men, and the first class gets 12 and 13.
    order.fPositions[0][c] = static_cast<int8_t>(2 * (6 - c));
    order.fPositions[1][c] = static_cast<int8_t>(2 * (6 - c) + 1);
  }
  return order;
}

int TRaceClassOrder::Position(int classIndex, TGender gender) const {
  GL_ASSERT(classIndex >= 0 && classIndex < kAgeClassCount);
  return fPositions[GenderSlot(gender)][classIndex];
}

void TRaceClassOrder::SetPosition(int classIndex, TGender gender, int position) {
  GL_ASSERT(classIndex >= 0 && classIndex < kAgeClassCount);
  GL_ASSERT(position >= 0 && position < kOrderCount);
  fPositions[GenderSlot(gender)][classIndex] = static_cast<int8_t>(position);
}

int TRaceClassOrder::ClassPriority(QStringView ageClass, TGender gender) const {
  const int c = AgeClassIndex(ageClass);
  // A class that cannot be read, or a Both gender, gets -1, which sorts ahead of every position.
  if (c < 0 || gender == Both) return -1;
  return Position(c, gender);
}

void TRaceClassOrder::Load(IPersistenceServer& store) {
  for (int c = 0; c < kAgeClassCount; ++c)
    for (TGender g : {Women, Men})
      SetPosition(c, g, ReadSetting(store, Settings::RaceOrderDialog::ClassIndex(c, g == Men)));
}

void TRaceClassOrder::Save(IPersistenceServer& store) const {
  for (int c = 0; c < kAgeClassCount; ++c)
    for (TGender g : {Women, Men})
      WriteSetting(store, Settings::RaceOrderDialog::ClassIndex(c, g == Men), Position(c, g));
}

const TRaceClassOrder& RaceClassOrder() {
  auto& order = ProgramOrder();
  if (!order) {
    order.emplace();
    // With no persistence store, the defaults stay in place.
    if (HasPersistenceServer()) order->Load(PersistenceServer());
  }
  return *order;
}

void SetRaceClassOrder(const TRaceClassOrder& order) {
  ProgramOrder() = order;
}

void LoadRaceClassOrder(IPersistenceServer& store) {
  TRaceClassOrder order;
  order.Load(store);
  ProgramOrder() = order;
}

int GetRaceClassPriority(int ageClass, TGender gender) {
  // Positions are stored from 0 but given out from 1; SetRaceClassPriority takes the same 1-based
  // value.
  return RaceClassOrder().Position(ageClass, gender) + 1;
}

void SetRaceClassPriority(int ageClass, TGender gender, int value) {
  // The update is made on a copy, which then replaces the program's table.
  TRaceClassOrder order = RaceClassOrder();
  order.SetPosition(ageClass, gender, value - 1);
  ProgramOrder() = order;
}

int RowClassPriority(const IRacerRows& rows, int row) {
  const QString ageClass = rows.Cell(RacerCol::AgeClass, row);
  // Checks the class first, so an unreadable class never reaches StrToGender.
  if (AgeClassIndex(ageClass) < 0) return -1;
  return RaceClassOrder().ClassPriority(ageClass, StrToGender(rows.Cell(RacerCol::Gender, row)));
}

int CompareClassPriorityRows(const IRacerRows& rows, int a, int b) {
  return RowClassPriority(rows, a) - RowClassPriority(rows, b);
}

std::vector<int> ClassPriorityOrder(const IRacerRows& rows, std::vector<int> positions) {
  // Indexed by row, so only the listed positions get a priority filled in.
  std::vector<int> priority(rows.RowCount());
  for (int p : positions) {
    GL_ASSERT(p >= 0 && p < rows.RowCount());
    priority[p] = RowClassPriority(rows, p);
  }
  SortRowPositions(positions, [&](int a, int b) { return priority[a] - priority[b]; });
  return positions;
}

int CompareAgeRows(const IRacerRows& rows, int a, int b) {
  const QString ca = rows.Cell(RacerCol::AgeClass, a);
  const QString cb = rows.Cell(RacerCol::AgeClass, b);
  const int na = AgeClassNumber(ca), nb = AgeClassNumber(cb);
  // When neither class can be read, the text is compared case-insensitively. When only one can be
  // read, the unreadable one (-1) sorts first.
  if (na < 0 && nb < 0) return ca.compare(cb, Qt::CaseInsensitive);
  return na - nb;
}
