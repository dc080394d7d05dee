/*
 * Tests how age-class texts map to class numbers and indexes, and the order that ranks each
 * (class, gender) group. It also covers how that order is stored in the settings and the row
 * comparisons built on it. The fixture saves the global class order and puts it back in its
 * destructor, so each test may change it freely without affecting the next one. Rows builds a
 * two-run GS table with one row per class and gender, and SortedBy reports the bibs in the order a
 * row comparison gives.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "RankingFixtures.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "eventdata/RaceTypes.h"
#include "common/RowSort.h"
#include "scoring/startorder/ClassOrder.h"

using namespace ranking_test;

namespace {

class ClassOrderTest : public testing::Test {
 protected:
  // The global order is captured before any test body runs, so even a test that only reads it
  // cannot see another test's changes.
  ClassOrderTest() : fSaved(RaceClassOrder()) {}
  ~ClassOrderTest() override { SetRaceClassOrder(fSaved); }

  // One row per (class, gender), in the order given.
  static TRacerRowTable Rows(std::initializer_list<std::pair<const char*, const char*>> classes) {
    // Every row gets the same run times, so only class and gender can separate rows; bibs count
    // from 1, so bib n is row n - 1.
    TRacerRowTable t(TwoRunGS);
    int bib = 0;
    for (auto [ageClass, gender] : classes) {
      const QByteArray b = QByteArray::number(++bib);
      AddRow(t, {b.constData(), "50.00", "50.00", nullptr, ageClass, gender});
    }
    return t;
  }
  // The bibs sorted by a row comparison (ties in their order).
  template <class Compare>
  static QString SortedBy(const TRacerRowTable& t, Compare compare) {
    std::vector<int> rows = AllRows(t.RowCount());
    SortRowPositions(rows, [&](int a, int b) { return compare(t, a, b); });
    return Bibs(t, rows);
  }

  // Each test gets its own temporary directory, so an ini file written in one test is never read
  // by another; QTemporaryDir removes it when the fixture is destroyed.
  QTemporaryDir fDir;
  QString IniPath() const { return fDir.filePath(QStringLiteral("Gatelog.ini")); }

 private:
  TRaceClassOrder fSaved;
};

}  // namespace

TEST_F(ClassOrderTest, AgeClassTexts) {
  struct TCase {
    const char* text;
    int number;
    int index;
  };
  // U21 and U19 share index 0, then U18 is 1 through U8 at 6, and "U08" reads as 8. U15 and U20
  // parse to a number but have no index. Blanks, trailing letters, three digits or no digits give
  // -1 for both number and index.
  const TCase cases[] = {
      {"U21", 21, 0},   {"U19", 19, 0},   {"u18", 18, 1},   {"U16", 16, 2},     {"U14", 14, 3},
      {"U12", 12, 4},   {"U10", 10, 5},   {"U8", 8, 6},     {"U08", 8, 6},      {"U15", 15, -1},
      {"U20", 20, -1},  {"U0", 0, -1},    {"U5X", -1, -1},  {"Junior", -1, -1}, {"U", -1, -1},
      {"U123", -1, -1}, {" U16", -1, -1}, {"U16 ", -1, -1}, {"", -1, -1},       {"J1", -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AgeClassNumber(QString::fromUtf8(c.text)), c.number);
    EXPECT_EQ(AgeClassIndex(QString::fromUtf8(c.text)), c.index);
  }
}

TEST_F(ClassOrderTest, DefaultOrderIsWomenFirstFromU8) {
  const TRaceClassOrder order;
  for (int c = 0; c < kAgeClassCount; ++c) {
    // Default positions: women 6 - c and men 13 - c, so U8 women (c = 6) are 0, U21 women 6, U8
    // men 7 and U21 men 13; the priority is the position + 1.
    EXPECT_EQ(order.Position(c, Women), 6 - c);
    EXPECT_EQ(order.Position(c, Men), 13 - c);
  }
  SetRaceClassOrder(order);
  EXPECT_EQ(GetRaceClassPriority(6, Women), 1);  // U8
  EXPECT_EQ(GetRaceClassPriority(0, Women), 7);  // U21
  EXPECT_EQ(GetRaceClassPriority(6, Men), 8);
  EXPECT_EQ(GetRaceClassPriority(0, Men), 14);

  // A U8 woman before a U21 woman before a U8 man.
  const TRacerRowTable t = Rows({{"U8", "M"}, {"U21", "F"}, {"U8", "F"}});
  // Bib 1 is U8 men (priority 8), bib 2 U21 women (7) and bib 3 U8 women (1), so ascending
  // priority gives "3 2 1".
  EXPECT_EQ(SortedBy(t, CompareClassPriorityRows), "3 2 1");
  EXPECT_LT(CompareClassPriorityRows(t, 2, 1), 0);
  EXPECT_LT(CompareClassPriorityRows(t, 1, 0), 0);
}

TEST_F(ClassOrderTest, ProposedOrderAlternatesWomenAndMen) {
  const TRaceClassOrder proposed = TRaceClassOrder::Proposed();
  // U8 women 1, U8 men 2, U10 women 3, ... U21 men 14.
  for (int c = 0; c < kAgeClassCount; ++c) {
    // For c = 6 (U8): women 2 * 0 + 1 = 1 and men 2; for c = 0 (U21): women 13 and men 14.
    EXPECT_EQ(proposed.Position(c, Women) + 1, 2 * (6 - c) + 1) << "class " << c;
    EXPECT_EQ(proposed.Position(c, Men) + 1, 2 * (6 - c) + 2) << "class " << c;
  }
  EXPECT_NE(proposed, TRaceClassOrder());
}

TEST_F(ClassOrderTest, SettingAPriorityStoresItOneLower) {
  SetRaceClassOrder(TRaceClassOrder());
  // Priority 1 is stored as position 0. U16 women (class 2) keep their default position 6 - 2 = 4,
  // which is priority 5.
  SetRaceClassPriority(2, Men, 1);
  EXPECT_EQ(GetRaceClassPriority(2, Men), 1);
  EXPECT_EQ(RaceClassOrder().Position(2, Men), 0);
  EXPECT_EQ(GetRaceClassPriority(2, Women), 5) << "the other groups keep theirs";
  // Positions run 0 to 13, so priority 15 is out of range; class index 7 lies past U8 at 6.
  EXPECT_THROW(SetRaceClassPriority(2, Men, 15), EAssertionFailed);
  EXPECT_THROW(GetRaceClassPriority(7, Men), EAssertionFailed);
}

TEST_F(ClassOrderTest, LoadsFromTheSettingsWithDefaultsForMissingOrWrongKeys) {
  {
    TIniPersistenceServer store(IniPath());
    const QString section = Settings::RaceOrderDialog::Section;
    // The key names use J1 for class index 0 (U21) up to J7 for index 6 (U8).
    store.WriteInteger(section, QStringLiteral("J7 Women Index"), 13);  // U8 women last
    store.WriteInteger(section, QStringLiteral("J1 Men Index"), 0);     // U21 men first
    store.WriteInteger(section, QStringLiteral("J3 Men Index"), 14);    // out of range
    store.WriteString(section, QStringLiteral("J4 Women Index"), QStringLiteral("x"));
    store.UpdateFile();
  }
  TIniPersistenceServer store(IniPath());
  LoadRaceClassOrder(store);
  // Only the two valid keys move groups off their default; the out-of-range 14 and the text "x"
  // leave U14 men and U18 women where they were.
  TRaceClassOrder expected;
  expected.SetPosition(6, Women, 13);
  expected.SetPosition(0, Men, 0);
  EXPECT_EQ(RaceClassOrder(), expected);

  // Save writes all fourteen keys; loading them gives the same order.
  TRaceClassOrder proposed = TRaceClassOrder::Proposed();
  proposed.Save(store);
  // Proposed puts U21 men at position 13 and U8 women at 0, and Save writes those positions under
  // the J keys as they are.
  EXPECT_EQ(store.ReadInteger(Settings::RaceOrderDialog::Section, QStringLiteral("J1 Men Index"), -1), 13);
  EXPECT_EQ(store.ReadInteger(Settings::RaceOrderDialog::Section, QStringLiteral("J7 Women Index"), -1), 0);
  TRaceClassOrder loaded;
  loaded.Load(store);
  EXPECT_EQ(loaded, proposed);
}

TEST_F(ClassOrderTest, ClassesWithoutIndexInPriorityAndInTheAgeColumn) {
  SetRaceClassOrder(TRaceClassOrder());
  const TRacerRowTable t = Rows({{"U16", "F"},
                                 {"U15", "F"},
                                 {"Junior", "M"},
                                 {"U8", "F"},
                                 {"U5X", "F"},
                                 {"U14", "M"},
                                 {"junior", "F"}});
  // Priority: U15, Junior and U5X have no class index and come first, in their order.
  EXPECT_EQ(RowClassPriority(t, 1), -1);
  EXPECT_EQ(RowClassPriority(t, 4), -1);
  // Rows 1, 2, 4 and 6 (U15, Junior, U5X, junior) give -1 and come first in table order: bibs 2 3
  // 5 7. Next come U8 women at position 0 (bib 4), U16 women at 4 (bib 1) and U14 men at 13 - 3 =
  // 10 (bib 6).
  EXPECT_EQ(SortedBy(t, CompareClassPriorityRows), "2 3 5 7 4 1 6");
  // Age column: U15 by its number; U5X and Junior count -1, among themselves by text
  // without regard to case ("Junior" = "junior" keep their order).
  EXPECT_EQ(SortedBy(t, CompareAgeRows), "3 7 5 4 6 2 1");
  // Bibs 3 and 7 ("Junior" and "junior") compare equal; after the -1 group, the numbers 8, 14, 15
  // and 16 give bibs 4 6 2 1.
  EXPECT_EQ(CompareAgeRows(t, 2, 6), 0);
}

TEST_F(ClassOrderTest, GenderIsReadOnlyForAClassWithAnIndex) {
  SetRaceClassOrder(TRaceClassOrder());
  // Gender is read only when the class has an index, so Junior with no gender gives -1 without an
  // error, while U16 with no gender throws.
  const TRacerRowTable t = Rows({{"Junior", ""}, {"U16", ""}, {"U16", "B"}, {"U16", "Men"}});
  EXPECT_EQ(RowClassPriority(t, 0), -1);
  EXPECT_THROW(RowClassPriority(t, 1), EGenderFailed);
  EXPECT_EQ(RowClassPriority(t, 2), -1) << "the race order has no place for Both";
  // "Men" reads as M, and the result is U16 men's position 13 - 2 = 11, not the 1-based priority
  // 12.
  EXPECT_EQ(RowClassPriority(t, 3), 11) << "the first character decides";
}
