// Large lists with many equal results: times from a few hundredths, every state word, and
// times with thousandths whose ties chain (each equal to the next, the ends not), for which
// the result comparison is no strict weak ordering. The sorts must stay sound (the build
// runs the tests under the address and undefined-behaviour sanitizers), keep every row, and
// a list sorted ascending and sorted again must not change.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "RankingFixtures.h"
#include "common/Format.h"
#include "scoring/ResultRanking.h"
#include "scoring/startorder/ClassOrder.h"

using namespace ranking_test;

namespace {

constexpr int kRacers = 5000;

const char* const kWords[] = {"NPS", "DNQ", "DNS", "", "DNF", "DSQ"};
const char* const kClasses[] = {"U8",  "U10", "U12", "U14",    "U16", "U18",
                                "U21", "U19", "U15", "Junior", "u16"};

enum class TTimes { Hundredths, ChainedThousandths, Distances };

// A run text: mostly a time from a small pool, else a state word.
QString RunText(std::mt19937& rng, TTimes times) {
  std::uniform_int_distribution<int> fate(0, 9);
  if (fate(rng) < 3) return QString::fromUtf8(kWords[std::uniform_int_distribution<int>(0, 5)(rng)]);
  switch (times) {
    case TTimes::Hundredths:
      return RunTimeToHundredths(
          MicrosToTime(int64_t{50'000'000} + 10'000 * std::uniform_int_distribution<int>(0, 40)(rng)));
    case TTimes::ChainedThousandths:
      return RunTimeToStrDigits(
          MicrosToTime(int64_t{50'000'000} + 1'000 * std::uniform_int_distribution<int>(0, 60)(rng)), 3);
    case TTimes::Distances:
      return FormatFixed(40.0 + 0.5 * std::uniform_int_distribution<int>(0, 20)(rng), 2);
  }
  return QString();
}

TRacerRowTable MakeLargeTable(TRaceType raceType, TTimes times, unsigned seed) {
  std::mt19937 rng(seed);
  TRacerRowTable t(raceType);
  for (int i = 0; i < kRacers; ++i) {
    const QString run1 = RunText(rng, times);
    const QString run2 = RunText(rng, times);
    const QByteArray bib = QByteArray::number(i + 1);
    const char* ageClass = kClasses[std::uniform_int_distribution<int>(0, std::size(kClasses) - 1)(rng)];
    const int row = AddRow(t, {bib.constData(), "", "", "", ageClass, i % 3 == 0 ? "M" : "F"});
    t.SetCell(RacerCol::Run1, row, run1);
    t.SetCell(RacerCol::Run2, row, run2);
    t.SetCell(RacerCol::Total, row, DefaultTotal(raceType, run1, run2));
  }
  return t;
}

bool IsPermutation(std::vector<int> order, int n) {
  std::sort(order.begin(), order.end());
  return order == AllRows(n);
}

// Sorts the whole table with sort (a function of the table and the positions), puts the
// rows in that order and checks: every row kept, each row before the next by compare, and
// a second sort leaves the order as it is.
template <class Sort, class Compare>
void CheckSortedTwice(TRacerRowTable t, Sort sort, Compare compare) {
  const std::vector<int> order = sort(t, AllRows(kRacers));
  ASSERT_TRUE(IsPermutation(order, kRacers));
  t.Reorder(order);
  for (int i = 0; i + 1 < kRacers; ++i)
    ASSERT_LT(compare(t, i, i + 1), 0) << "rows " << i << " and " << i + 1;
  EXPECT_EQ(sort(t, AllRows(kRacers)), AllRows(kRacers));
}

// Places of a sorted list: each is the position + 1 or a tie with the row before; none once
// the key is not a time.
void CheckPlaces(const TRacerRowTable& t, const std::vector<int>& order, TResultType type) {
  const std::vector<TPlace> places = NumberPlaces(t, order, type, false);
  const int keyCol = ResultKeyColumn(t.RaceType(), type);
  for (size_t i = 0; i < places.size(); ++i) {
    const bool time = RunTimeStrRank(t.Cell(keyCol, order[i])) == 1;
    if (!time) {
      EXPECT_EQ(places[i].Place, 0) << i;
    } else if (places[i].Tie && i > 0 && places[i - 1].Tie && places[i - 1].Place == places[i].Place) {
      EXPECT_LE(places[i].Place, static_cast<int>(i));
    } else {
      EXPECT_EQ(places[i].Place, static_cast<int>(i) + 1) << i;
    }
  }
}

class RankingLargeListTest : public testing::Test {
 protected:
  RankingLargeListTest() : fSaved(RaceClassOrder()) { SetRaceClassOrder(TRaceClassOrder::Proposed()); }
  ~RankingLargeListTest() override { SetRaceClassOrder(fSaved); }

 private:
  TRaceClassOrder fSaved;
};

}  // namespace

TEST_F(RankingLargeListTest, ResultOrdersOfManyEqualResults) {
  struct TCase {
    TRaceType race;
    TTimes times;
    TResultType type;
  };
  const TCase cases[] = {
      {TwoRunGS, TTimes::Hundredths, rtCombined},
      {TwoRunGS, TTimes::Hundredths, rtRun1},
      {TwoRunGS, TTimes::Hundredths, rtRun2},
      {TwoRunGS, TTimes::ChainedThousandths, rtCombined},
      {TwoRunGS, TTimes::ChainedThousandths, rtRun2},
      {Jump, TTimes::Distances, rtJump},
      {Jump, TTimes::Distances, rtRun1},
  };
  unsigned seed = 7;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.race) + " times " + std::to_string(static_cast<int>(c.times)) + " type " +
                 std::to_string(c.type));
    const TRacerRowTable t = MakeLargeTable(c.race, c.times, ++seed);
    CheckSortedTwice(
        t, [&](const TRacerRowTable& rows, std::vector<int> p) { return ResultOrder(rows, p, c.type); },
        [&](const TRacerRowTable& rows, int a, int b) { return CompareResultRows(rows, a, b, c.type); });
    // Descending negates the comparison, positions included, so equal results turn round
    // too: with a consistent comparison that is the exact reverse.
    std::vector<int> descending = ResultOrder(t, AllRows(kRacers), c.type, true);
    ASSERT_TRUE(IsPermutation(descending, kRacers));
    if (c.times != TTimes::ChainedThousandths) {
      std::reverse(descending.begin(), descending.end());
      EXPECT_EQ(descending, ResultOrder(t, AllRows(kRacers), c.type));
    }
    CheckPlaces(t, ResultOrder(t, AllRows(kRacers), c.type), c.type);
  }
}

TEST_F(RankingLargeListTest, ConsistentResultsSortAsAnyStableSortWould) {
  // With hundredths the comparison is a strict ordering: the result must be the one a
  // library sort gives with the row comparison itself.
  const TRacerRowTable t = MakeLargeTable(TwoRunSL, TTimes::Hundredths, 99);
  for (TResultType type : {rtCombined, rtRun2}) {
    std::vector<int> expected = AllRows(kRacers);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return CompareResultRows(t, a, b, type) < 0; });
    EXPECT_EQ(ResultOrder(t, AllRows(kRacers), type), expected) << "type " << type;
  }
  std::vector<int> expected = AllRows(kRacers);
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int a, int b) { return CompareClassGenderRows(t, a, b, rtCombined, false) < 0; });
  EXPECT_EQ(ClassGenderOrder(t, AllRows(kRacers), rtCombined, false), expected);
}

TEST_F(RankingLargeListTest, ClassGenderOrdersOfManyEqualResults) {
  for (TTimes times : {TTimes::Hundredths, TTimes::ChainedThousandths}) {
    const TRacerRowTable t = MakeLargeTable(TwoRunGS, times, 1234);
    for (bool classFirst : {false, true}) {
      SCOPED_TRACE(std::string("classFirst ") + (classFirst ? "on" : "off"));
      CheckSortedTwice(
          t,
          [&](const TRacerRowTable& rows, std::vector<int> p) {
            return ClassGenderOrder(rows, p, rtCombined, classFirst);
          },
          [&](const TRacerRowTable& rows, int a, int b) {
            return CompareClassGenderRows(rows, a, b, rtCombined, classFirst);
          });
    }
  }
}

TEST_F(RankingLargeListTest, SortingPartOfTheRowsLeavesTheOthers) {
  const TRacerRowTable t = MakeLargeTable(TwoRunGS, TTimes::ChainedThousandths, 5);
  std::vector<int> odd;
  for (int i = 1; i < kRacers; i += 2) odd.push_back(i);
  const std::vector<int> order = ResultOrder(t, odd, rtCombined);
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, odd);
}
