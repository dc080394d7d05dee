/*
 * Tests the racer grid's layout and text helpers: column headers, counts and widths for one- and
 * two-run races, the cells of one racer's row, start-number text, race time, race points,
 * best-time tracking, and the status and race-selector texts. Most tests fill a local TRunTime
 * with the fixture helpers SetRun, Timed, Hand and State, then build a record with Racer that
 * points at it. Each test then compares the helpers' strings or numbers with expected values.
 * Because the record only holds the run time's address, the TRunTime must outlive the record.
 */
#include <gtest/gtest.h>

#include "ScoringFixtures.h"
#include "app/logic/RacerGridRows.h"
#include "eventdata/TimeClass.h"
#include "scoring/RacerRows.h"

namespace {

using namespace scoring_test;

// Parses a run-time text such as "1:01.23" with StrToRunTime, so expected times go through the
// same parser the code under test uses.
TDateTime T(const char* text) {
  return StrToRunTime(QString::fromUtf8(text));
}

// A two-run grid has 14 columns with race points last (13). One run drops Run 2 and Comb., leaving
// 12 columns with race points at 11. Passing true as the second argument turns the Comb. header
// into "Best".
TEST(RacerGridLayout, TwoRunAndOneRunColumns) {
  const QStringList two = RacerGridHeaders(2, false);
  ASSERT_EQ(two.size(), 14);
  EXPECT_EQ(RacerGridColCount(2), 14);
  EXPECT_EQ(RacePointsCol(2), 13);
  EXPECT_EQ(two.at(0), "St #");
  EXPECT_EQ(two.at(2), "ID #");
  EXPECT_EQ(two.at(12), "Comb.");
  EXPECT_EQ(two.at(13), "Race Pts");
  EXPECT_EQ(RacerGridHeaders(2, true).at(12), "Best");

  const QStringList one = RacerGridHeaders(1, false);
  ASSERT_EQ(one.size(), 12);
  EXPECT_EQ(RacePointsCol(1), 11);
  EXPECT_EQ(one.at(10), "Run 1");
  EXPECT_EQ(one.at(11), "Race Pts");

  EXPECT_EQ(RacerGridWidths(2), (std::vector<int>{35, 35, 60, 35, 35, 45, 40, 50, 190, 55, 50, 50, 50, 55}));
  EXPECT_EQ(RacerGridWidths(1).size(), 12u);
  EXPECT_EQ(RacerGridWidths(1).back(), 55);
  // A scaled screen multiplies every width.
  EXPECT_EQ(RacerGridWidths(2, 3, 2).at(8), 285);
  // 35 * 3 / 2 = 52.5 comes back as 53, so a scaled width is rounded rather than truncated; 190 *
  // 3 / 2 = 285 is exact.
  EXPECT_EQ(RacerGridWidths(2, 3, 2).at(0), 53);
}

// Every points slot is 999.99 except giant slalom, where FIS and USSA differ. This lets a test
// tell from the seed cell which list and which discipline were read. Start numbers are 4 for run 1
// and 9 for run 2.
TSkiRacerRecord Racer(TRunTime& rt) {
  TSkiRacerRecord r;
  r.srRunTime = &rt;
  r.SetBib(QStringLiteral("17"));
  r.SetName(QStringLiteral("MOSER, Anna"));
  r.SetTeam(QStringLiteral("SCA"));
  r.SetAgeClass(QStringLiteral("U16"));
  r.srGender = Women;
  r.SetNation(QStringLiteral("AUT"));
  r.SetFISNum(QStringLiteral("512345"));
  r.SetUSSANum(QStringLiteral("E6543210"));
  r.srYearOfBirth = 2009;
  r.srStartNums = {4, 9};
  r.srFISPoints.fill(999.99);
  r.srUSSAPoints.fill(999.99);
  r.srFISPoints[rpGiantSlalom] = 45.678;
  r.srUSSAPoints[rpGiantSlalom] = 120.5;
  return r;
}

// A USSA race shows the USSA number and the USSA GS points. Women reads "F", run 1's start number
// is 4, and the total is 1:01.23 + 59.80 = 2:01.03. The race-points cell stays blank.
TEST(RacerGridRow, TwoRunRowOfAUSSARace) {
  TRunTime rt;
  SetRun(rt, 1, Timed("1:01.23"));
  SetRun(rt, 2, Timed("59.80"));
  const TSkiRacerRecord r = Racer(rt);
  const QStringList c = RacerRowCells(r, {rlUSSA, TwoRunGS, 1});
  EXPECT_EQ(c, (QStringList{"4", "17", "E6543210", "2009", "U16", "F", "AUT", "SCA", "MOSER, Anna", "120.50",
                            "1:01.23", "59.80", "2:01.03", ""}));
}

// A NorAm race shows the FIS number and FIS points, with 45.678 rounded to "45.68". An empty run
// time reads DNS in run 1 and gives a blank combined cell.
TEST(RacerGridRow, FISRaceShowsFISNumberAndPoints) {
  TRunTime rt;
  const TSkiRacerRecord r = Racer(rt);
  const QStringList c = RacerRowCells(r, {rlNorAm, TwoRunGS, 1});
  EXPECT_EQ(c.at(rgcID), "512345");
  EXPECT_EQ(c.at(rgcSeedPts), "45.68");
  EXPECT_EQ(c.at(rgcRun1), "DNS");
  EXPECT_EQ(c.at(rgcComb), "");
}

// The snow-seed mark " *" is added to run 1's start number only. A zeroed start number is still
// printed, as "0".
TEST(RacerGridRow, StartNumberOfTheShownRunAndSnowSeed) {
  TRunTime rt;
  TSkiRacerRecord r = Racer(rt);
  r.srSnowSeed = true;
  EXPECT_EQ(StartNumberText(r, 1), "4 *");
  EXPECT_EQ(StartNumberText(r, 2), "9");
  EXPECT_EQ(RacerRowCells(r, {rlUSSA, TwoRunGS, 2}).at(0), "9");
  r.srStartNums[1] = 0;  // not qualified for run 2
  EXPECT_EQ(StartNumberText(r, 2), "0");
}

// An unknown birth year leaves the YOB cell blank. Slalom points of 991 are shown as 999.99. A
// jump keeps the two-run layout of 14 cells, and its combined cell equals run 1 even though run 2
// is DSQ.
TEST(RacerGridRow, UnknownYearNoPointsOneRunAndJump) {
  TRunTime rt;
  SetRun(rt, 1, Hand("85.5"));
  SetRun(rt, 2, State(TRacerState::DSQ));
  TSkiRacerRecord r = Racer(rt);
  r.srYearOfBirth = kUnknownBirthYear;
  r.srUSSAPoints[rpSlalom] = 991;  // above 990: no points

  const QStringList one = RacerRowCells(r, {rlUSSA, OneRunSL, 1});
  ASSERT_EQ(one.size(), 12);
  EXPECT_EQ(one.at(rgcYOB), "");
  EXPECT_EQ(one.at(rgcSeedPts), "999.99");
  EXPECT_EQ(one.at(11), "");

  const QStringList jump = RacerRowCells(r, {rlUSSA, Jump, 1});
  ASSERT_EQ(jump.size(), 14);
  EXPECT_EQ(jump.at(rgcRun1), "85.50");
  EXPECT_EQ(jump.at(rgcRun2), "DSQ");
  EXPECT_EQ(jump.at(rgcComb), "85.50");
}

// A one-run race returns run 1's time only when it is timed or hand-entered. A two-run race
// without run 2, a DNF, or a null run-time pointer all give a negative value.
TEST(RacerGridRaceTime, RunOneOfAOneRunRaceOnlyWhenTimedOrHandEntered) {
  TRunTime rt;
  TSkiRacerRecord r = Racer(rt);
  SetRun(rt, 1, Timed("1:01.23"));
  EXPECT_EQ(TimeToMicros(RacerGridRaceTime(r, OneRunGS)), TimeToMicros(T("1:01.23")));
  EXPECT_LT(RacerGridRaceTime(r, TwoRunGS), 0);  // no run 2: no total
  SetRun(rt, 1, State(TRacerState::DNF));
  EXPECT_LT(RacerGridRaceTime(r, OneRunGS), 0);
  r.srRunTime = nullptr;
  EXPECT_LT(RacerGridRaceTime(r, OneRunGS), 0);
}

// For every race type, the grid's cells match the report texts once the trailing race-points cell
// is removed.
TEST(RacerGridRow, TheSameTextsAsTheReportsRead) {
  TRunTime rt;
  SetRun(rt, 1, Timed("1:01.23"));
  SetRun(rt, 2, State(TRacerState::DNF));
  const TSkiRacerRecord r = Racer(rt);
  for (TRaceType type : {TwoRunGS, OneRunSL, Jump}) {
    QStringList cells = RacerRowCells(r, {rlNorAm, type, 1});
    EXPECT_EQ(cells.takeLast(), "");  // race points
    EXPECT_EQ(cells, RacerRowTexts(r, type, true, 1)) << int(type);
  }
}

struct TPointsCase {
  int f;
  TRaceType type;
  const char* t;
  const char* best;
  const char* expected;
};

// (61.23 / 60 - 1) * 1010 = 20.705, rounded half up to 20.71. (45.67 / 44.12 - 1) * 730 = 25.646,
// which gives 25.65. (540 / 30 - 1) * 1010 = 17170, which is capped at 999.99.
TEST(RacePointsText, RuleAndRounding) {
  const TPointsCase cases[] = {
      {1010, TwoRunGS, "1:01.23", "1:00.00", "20.71"},  // 20.705 exactly: half up
      {1010, TwoRunGS, "1:00.00", "1:00.00", "0.00"},  {730, OneRunSL, "45.67", "44.12", "25.65"},
      {1010, TwoRunGS, "9:00.00", "30.00", "999.99"},  // capped
      {0, TwoRunGS, "1:01.23", "1:00.00", ""},         // no F-value
      {1010, Jump, "1:01.23", "1:00.00", ""},          // jumps have no race points
      {1010, TwoRunGS, nullptr, "1:00.00", ""},        // no race time
      {1010, TwoRunGS, "1:01.23", nullptr, ""},        // no best time
  };
  for (const auto& c : cases) {
    // A missing race time becomes NoTime and a missing best time becomes 0, so both "no time"
    // forms are exercised.
    const TDateTime t = c.t ? T(c.t) : NoTime;
    const TDateTime best = c.best ? T(c.best) : 0;
    EXPECT_EQ(RacePointsText(c.f, c.type, t, best), QString::fromLatin1(c.expected))
        << c.f << " " << (c.t ? c.t : "-") << " " << (c.best ? c.best : "-");
  }
}

// Each step feeds one start number and time to Update, then checks the returned change, the kept
// time and the holder. BestSlowed comes only from the current holder getting slower or losing the
// time, and Time() still reports the old best. A faster time from anyone, the holder included,
// gives NewBest.
TEST(BestTime, FollowsTheFastestAndReportsWhatToRedo) {
  using C = TBestTime::TChange;
  struct TStep {
    int startNumber;
    const char* t;  // nullptr: no time
    C change;
    const char* best;
    int holder;
  };
  const TStep steps[] = {
      {1, nullptr, C::None, nullptr, 0},  // no time yet: no best
      {1, "1:05.00", C::NewBest, "1:05.00", 1},
      {2, "1:06.00", C::None, "1:05.00", 1},  // slower
      {3, "1:04.00", C::NewBest, "1:04.00", 3},
      {4, "1:04.00", C::None, "1:04.00", 4},  // equal: the holder moves, the time stays
      {3, "1:07.00", C::None, "1:04.00", 4},  // not the holder any more
      {4, "1:04.50", C::BestSlowed, "1:04.00", 4},
      {4, nullptr, C::BestSlowed, "1:04.00", 4},  // the holder lost the time (DSQ)
      {4, "1:03.00", C::NewBest, "1:03.00", 4},   // the holder got faster
  };
  TBestTime b;
  for (const auto& s : steps) {
    const C got = b.Update(s.startNumber, s.t ? T(s.t) : NoTime);
    EXPECT_EQ(got, s.change) << s.startNumber << " " << (s.t ? s.t : "-");
    if (s.best)
      EXPECT_EQ(TimeToMicros(b.Time()), TimeToMicros(T(s.best)));
    else
      EXPECT_LE(b.Time(), 0);
    EXPECT_EQ(b.Racer(), s.holder);
  }
  // After Reset there is no best time and the holder is 0, as before the first update.
  b.Reset();
  EXPECT_LE(b.Time(), 0);
  EXPECT_EQ(b.Racer(), 0);
}

// Races are numbered from 1 in the selector, and "-- Add New Race --" is always appended, even to
// an empty list.
TEST(StatusAndSelector, RunDisplayAndRaceEntries) {
  EXPECT_EQ(RunDisplayText(rsLoadRun1), "Before Run 1");
  EXPECT_EQ(RunDisplayText(rsRun1), "Run 1");
  EXPECT_EQ(RunDisplayText(rsLoadRun2), "Before Run 2");
  EXPECT_EQ(RunDisplayText(rsRun2), "Run 2");
  EXPECT_EQ(RaceSelectorItems({"F GS U1 01/10/2027", "M GS U2 01/10/2027"}),
            (QStringList{"Race 1: F GS U1 01/10/2027", "Race 2: M GS U2 01/10/2027", "-- Add New Race --"}));
  EXPECT_EQ(RaceSelectorItems({}), QStringList{"-- Add New Race --"});
}

}  // namespace
