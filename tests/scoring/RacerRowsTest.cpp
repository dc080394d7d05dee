/*
 * Checks the texts a racer record gives for each racer-grid column in two-run, one-run and jump
 * races, and how a row table accepts them. TRacer keeps the run times and the record together, and
 * the record points into that same object.
 */
#include <gtest/gtest.h>

#include "ScoringFixtures.h"
#include "scoring/RacerRows.h"

using scoring_test::Hand;
using scoring_test::SetRun;
using scoring_test::State;
using scoring_test::Timed;

namespace {

struct TRacer {
  TRunTime times;
  TSkiRacerRecord record;

  TRacer(scoring_test::TRun run1, scoring_test::TRun run2) {
    SetRun(times, 1, run1);
    SetRun(times, 2, run2);
    // The record holds only a pointer to times, so a TRacer must stay where it was built; a copy's
    // record would still point at the original's times.
    record.srRunTime = &times;
    record.SetBib("17");
    record.SetName("DOE, Jane");
    record.SetAgeClass("U16");
    record.srGender = Women;
    record.SetNation("USA");
    record.SetTeam("RMSC");
    record.SetFISNum("123456");
    record.SetUSSANum("E654321");
    record.srYearOfBirth = 2009;
    record.srStartNums = {4, 9};
    record.srFISPoints.fill(45.5);
    record.srUSSAPoints.fill(12.345);
  }
};

}  // namespace

TEST(RacerRowsTest, TextsOfATwoRunRace) {
  TRacer r(Timed("50.12"), Timed("51.05"));
  // With the third argument false, the ID column shows the USSA number and the seed points show
  // USSA points 12.345 as 12.35. The total is 50.12 + 51.05 = 1:41.17.
  EXPECT_EQ(RacerRowTexts(r.record, TwoRunGS, false, 1),
            (QStringList{"4", "17", "E654321", "2009", "U16", "F", "USA", "RMSC", "DOE, Jane", "12.35",
                         "50.12", "51.05", "1:41.17"}));
  r.record.srSnowSeed = true;
  r.record.srGender = Men;
  r.record.srYearOfBirth = kUnknownBirthYear;
  // With true, the FIS number and FIS points 45.50 are shown instead, a snow seed adds " *" to the
  // run-1 start number, and an unknown birth year prints blank.
  const QStringList fis = RacerRowTexts(r.record, TwoRunSL, true, 1);
  EXPECT_EQ(fis[RacerCol::StartNum], "4 *");
  EXPECT_EQ(fis[RacerCol::IDNum], "123456");
  EXPECT_EQ(fis[RacerCol::YOB], "");
  EXPECT_EQ(fis[RacerCol::Gender], "M");
  EXPECT_EQ(fis[RacerCol::SeedPts], "45.50");
  EXPECT_EQ(RacerRowTexts(r.record, TwoRunSL, true, 2)[RacerCol::StartNum], "9")
      << "no snow seed mark in run 2";

  TRacer failed(Timed("50.12"), State(TRacerState::DNF));
  const QStringList row = RacerRowTexts(failed.record, TwoRunGS, false, 2);
  // With run 2 DNF there is no total, so the last column is empty.
  EXPECT_EQ(row.mid(RacerCol::Run1), (QStringList{"50.12", "DNF", ""}));
}

TEST(RacerRowsTest, TextsOfOneRunAndJumpRaces) {
  TRacer r(Timed("1:02.34"), {});
  const QStringList one = RacerRowTexts(r.record, OneRunGS, false, 1);
  // A one-run row has no run-2 or total column, so it ends with the run-1 time.
  EXPECT_EQ(one.size(), 11);
  EXPECT_EQ(one.last(), "1:02.34");

  TRacer jumper(Hand("45.5"), Hand("47.0"));
  const QStringList jump = RacerRowTexts(jumper.record, Jump, false, 1);
  // In a jump race the last column holds the longer distance, 47.00, rather than a sum.
  EXPECT_EQ(jump.mid(RacerCol::Run1), (QStringList{"45.50", "47.00", "47.00"}));

  // A table takes the texts and leaves the race points blank.
  TRacerRowTable table(TwoRunGS);
  table.AddRow(RacerRowTexts(r.record, TwoRunGS, false, 1));
  EXPECT_EQ(table.Cell(RacePtsColumn(2), 0), "");
  // A two-run table takes 13 cells, so a row of 15 is rejected.
  EXPECT_THROW(table.AddRow(QStringList(15, "x")), EAssertionFailed);
}
