// The racer list's sort keys and the block moves of move mode.
#include <gtest/gtest.h>

#include "RankingFixtures.h"
#include "app/logic/MoveBlock.h"
#include "app/logic/RacerSort.h"

using namespace ranking_test;

namespace {

// Five racers, identified by their bibs 12, 9, 30, 4 and 7, with ties in most columns.
TRacerRowTable Fixture() {
  TRacerRowTable t(TwoRunGS);
  //        St #   Bib   ID    YOB     Class     Gender Nation Team    Name          Seed      Run 1       Run 2      Comb.      Race Pts
  t.AddRow(QStringList{"3",   "12", "E1", "2008", "U16",    "F",   "USA", "Alta", "BAKER, Ann", "12.50",  "1:00.00",  "DNF",     "2:01.00", "0.00"});
  t.AddRow(QStringList{"1 *", "9",  "e1", "",     "U8",     "M",   "usa", "alta", "adams, Bo",  "",       "1:00.001", "DNQ",     "",        ""});
  t.AddRow(QStringList{"2",   "30", "D7", "2010", "U16",    "F",   "SUI", "Zug",  "Baker, Ann", "999.99", "DSQ",      "1:01.00", "",        "12.30"});
  t.AddRow(QStringList{"10",  "4",  "",   "2008", "U15",    "M",   "AUT", "",     "CARTER, Cy", "999.98", "NPS",      "DNS",     "",        ""});
  t.AddRow(QStringList{"3",   "7",  "E1", "2006", "Junior", "F",   "USA", "Alta", "baker, ann", "12.5",   "",         "DSQ",     "2:00.99", "0.00"});
  return t;
}

QString Sorted(const TRacerRowTable& t, int col, bool descending) {
  return Bibs(t, RacerColumnOrder(t, AllRows(t.RowCount()), col, descending));
}

}  // namespace

TEST(RacerSort, EveryColumnBothWaysWithTies) {
  struct TCase {
    int col;
    const char* ascending;
    const char* descending;
  };
  // Equal values keep their order in both directions; the run columns, whose comparison ends
  // with the rows' positions, are exactly reversed.
  const TCase cases[] = {
      {RacerCol::StartNum, "9 30 12 7 4", "4 12 7 30 9"},  // the number before " *"
      {RacerCol::Bib, "4 7 9 12 30", "30 12 9 7 4"},       // numbers, not texts
      {RacerCol::IDNum, "4 30 12 9 7", "12 9 7 30 4"},     // text without regard to case
      {RacerCol::YOB, "9 7 12 4 30", "30 12 4 7 9"},       // blank is 0
      {RacerCol::AgeClass, "7 9 4 12 30", "12 30 4 9 7"},  // by age; "Junior" has none
      {RacerCol::Gender, "12 30 7 9 4", "9 4 12 30 7"},
      {RacerCol::Nation, "4 30 12 9 7", "12 9 7 30 4"},
      {RacerCol::Team, "4 12 9 7 30", "30 12 9 7 4"},
      {RacerCol::Name, "9 12 30 7 4", "4 12 30 7 9"},
      // A blank seed counts 999.99: after 999.98, level with 999.99; 12.50 = 12.5.
      {RacerCol::SeedPts, "12 7 4 9 30", "9 30 4 12 7"},
      // Times 0.001 s apart are equal; then NPS, DNS or blank, DSQ.
      {RacerCol::Run1, "12 9 4 7 30", "30 7 4 9 12"},
      {RacerCol::Run2, "30 9 4 12 7", "7 12 4 9 30"},  // DNQ, DNS, DNF, DSQ
      // Finishers by total; then the failures of run 1 (NPS before DSQ), then those of run 2.
      {RacerCol::Total, "7 12 4 30 9", "9 30 4 12 7"},
      // Blank race points after every number.
      {13, "12 7 30 9 4", "9 4 30 12 7"},
  };
  const TRacerRowTable t = Fixture();
  for (const TCase& c : cases) {
    EXPECT_EQ(Sorted(t, c.col, false), c.ascending) << "column " << c.col;
    EXPECT_EQ(Sorted(t, c.col, true), c.descending) << "column " << c.col;
  }
}

TEST(RacerSort, ASelectedBlockSortsAlone) {
  TRacerRowTable t = Fixture();
  const std::vector<int> block = {1, 2, 3};
  const std::vector<int> order = RacerColumnOrder(t, block, RacerCol::Bib);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(RacerColumnOrder(t, {2}, RacerCol::Name), std::vector<int>{2});
}

TEST(RacerSort, AgeClassesWithoutAnAgeGoByTheirText) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {{"1", "", "", nullptr, "u5x"},
                                                {"2", "", "", nullptr, "U10"},
                                                {"3", "", "", nullptr, "Junior"},
                                                {"4", "", "", nullptr, "U5X"},
                                                {"5", "", "", nullptr, "U15"}});
  EXPECT_EQ(Sorted(t, RacerCol::AgeClass, false), "3 1 4 2 5");
}

TEST(RacerSort, KeysByNameAndColumnsOfAOneRunRace) {
  for (const QString& name : RacerSortKeyNames()) {
    const auto key = RacerSortKeyOfName(name);
    ASSERT_TRUE(key) << name.toStdString();
    EXPECT_EQ(RacerSortKeyName(*key), name);
  }
  EXPECT_FALSE(RacerSortKeyOfName("Bib"));
  EXPECT_EQ(RacerSortColumn(TRacerSortKey::RacePoints, 2), 13);
  EXPECT_EQ(RacerSortColumn(TRacerSortKey::RacePoints, 1), 11);
  EXPECT_EQ(RacerSortColumn(TRacerSortKey::Run2, 1), -1);
  EXPECT_EQ(RacerSortColumn(TRacerSortKey::Combined, 1), -1);
  EXPECT_EQ(RacerSortColumn(TRacerSortKey::Bibbo, 2), -1);

  // One run: column 11 holds race points.
  TRacerRowTable one(OneRunSL);
  one.AddRow(QStringList{"1", "1", "", "", "", "F", "", "", "A", "", "50.00", ""});
  one.AddRow(QStringList{"2", "2", "", "", "", "F", "", "", "B", "", "49.00", "3.10"});
  one.AddRow(QStringList{"3", "3", "", "", "", "F", "", "", "C", "", "DNF", "0.00"});
  EXPECT_EQ(Sorted(one, 11, false), "3 2 1");
  EXPECT_EQ(Sorted(one, RacerCol::Run1, false), "2 1 3");
}

TEST(MoveBlock, KeysMoveTheBlockOrRefuse) {
  // 20 rows, 10 of them visible; the block is rows top..bottom.
  struct TCase {
    TMoveKey key;
    int top, bottom;
    int expected;  // the new first row, -1: refused (the window beeps)
  };
  const TCase cases[] = {
      {TMoveKey::Up, 5, 6, 4},          {TMoveKey::Up, 0, 1, -1},
      {TMoveKey::Down, 5, 6, 6},        {TMoveKey::Down, 17, 19, -1},
      {TMoveKey::PageUp, 12, 13, 6},    // 10 - 2 - 2 rows
      {TMoveKey::PageDown, 5, 6, 12},   // 10 - 2 - 1 rows
      {TMoveKey::PageUp, 3, 4, 0},      // stops at the first row
      {TMoveKey::PageDown, 14, 15, 18}, // stops at the last row
      // A block as tall as the view or taller still pages one row, never the other way.
      {TMoveKey::PageUp, 8, 17, 7},     {TMoveKey::PageDown, 2, 14, 3},
      {TMoveKey::PageUp, 0, 12, -1},    {TMoveKey::PageDown, 7, 19, -1},
      {TMoveKey::Home, 9, 11, 0},       {TMoveKey::Home, 0, 3, -1},
      {TMoveKey::End, 2, 4, 17},        {TMoveKey::End, 15, 19, -1},
  };
  for (const TCase& c : cases) {
    const auto top = MoveBlockTarget(c.key, c.top, c.bottom, 20, 10);
    EXPECT_EQ(top.value_or(-1), c.expected) << int(c.key) << " " << c.top << ".." << c.bottom;
  }
}

TEST(MoveBlock, AClickPutsTheBlockOnTheRowKeptInside) {
  EXPECT_EQ(MoveBlockToRow(5, 7, 20, 2).value_or(-1), 2);
  EXPECT_EQ(MoveBlockToRow(5, 7, 20, 19).value_or(-1), 17);  // the block stays inside
  EXPECT_FALSE(MoveBlockToRow(5, 7, 20, 5));
  EXPECT_FALSE(MoveBlockToRow(17, 19, 20, 18));  // already as low as it goes
}
