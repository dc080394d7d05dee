/*
 * Builds demo events with MakeDemoEvent from a TDemoOptions and checks what comes out: the number
 * of races and racers, the fields of each racer, how the run results are spread, the start order
 * of run 2, and that the same seed gives the same event. CountState reads each racer's state for
 * one run and is shared by the tests.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "app/logic/DemoEvent.h"
#include "eventdata/RaceTypes.h"

namespace {

// Counts the racers of the race whose state in the given run equals s.
int CountState(const TDemoRace& race, int run, TRacerState s) {
  int n = 0;
  // The comparison gives a bool, which adds as 0 or 1.
  for (const auto& r : race.racers) n += r.times.GetRacerState(run) == s;
  return n;
}

TEST(DemoEvent, RacesOfRealisticRacers) {
  TDemoOptions o;
  o.races = 3;
  o.racers = 60;
  const std::vector<TDemoRace> races = MakeDemoEvent(o);
  ASSERT_EQ(races.size(), 3u);
  for (const TDemoRace& race : races) {
    ASSERT_EQ(race.racers.size(), 60u);
    EXPECT_GT(race.info.friFValue, 0);
    QSet<QString> bibs;
    for (int i = 0; i < 60; ++i) {
      const TSkiRacerRecord& r = race.racers[i].rec;
      // srStartNums[0] is the run-1 start number, which follows the racer's place in the vector: 1
      // to 60.
      EXPECT_EQ(r.srStartNums[0], i + 1);
      bibs.insert(r.GetBib());
      EXPECT_TRUE(r.GetName().contains(", "));
      EXPECT_FALSE(r.GetTeam().isEmpty());
      EXPECT_EQ(r.GetNation().size(), 3);
      EXPECT_GE(r.srYearOfBirth, 2006);
      EXPECT_TRUE(r.GetAgeClass().startsWith("U"));
      const double pts = RacerSeedPoints(r, false, race.info.friRaceInfo.riRaceType);
      EXPECT_GT(pts, 0);
      EXPECT_LT(pts, 400);
    }
    EXPECT_EQ(bibs.size(), 60);
    // With 60 racers, more than 45 are timed in run 1, and at least one is out through DNF, DSQ or
    // DNS.
    EXPECT_GT(CountState(race, 1, TRacerState::Timed), 45);
    EXPECT_GT(CountState(race, 1, TRacerState::DNF) + CountState(race, 1, TRacerState::DSQ) +
                  CountState(race, 1, TRacerState::DNS),
              0);
  }
  // The first two races are finished two-run races; the last is half way through run 2.
  EXPECT_EQ(races[0].info.friRaceInfo.riRaceType, TwoRunGS);
  EXPECT_EQ(races[0].info.friRaceInfo.riRaceGender, Women);
  EXPECT_EQ(races[1].info.friRaceInfo.riRaceGender, Men);
  EXPECT_EQ(races[0].info.friRaceInfo.riRaceState, rsRun2);
  // In a finished race, every racer not timed in run 1 is DNS in run 2. For example, 52 timed
  // gives 8 DNS.
  EXPECT_EQ(CountState(races[0], 2, TRacerState::DNS), 60 - CountState(races[0], 1, TRacerState::Timed));
  // Race 3 has more DNS in run 2 than the non-qualifiers alone, by over 10, because part of run 2
  // has not started yet.
  EXPECT_GT(CountState(races[2], 2, TRacerState::DNS), 60 - CountState(races[2], 1, TRacerState::Timed) + 10);
}

TEST(DemoEvent, RunTwoStartsTheBestThirtyReversed) {
  TDemoOptions o;
  o.races = 1;
  o.racers = 50;
  const TDemoRace race = MakeDemoEvent(o)[0];
  // The racer starting 30th in run 2 was the fastest of run 1.
  const TDemoRacer* first = nullptr;
  // Starts at 1, so any timed run-1 result below it replaces it. first stays null if none is
  // below.
  TDateTime best = 1;
  for (const auto& r : race.racers) {
    const TDateTime t = r.times.RunResult()[1];
    if (r.times.GetRacerState(1) == TRacerState::Timed && t < best) {
      best = t;
      first = &r;
    }
  }
  ASSERT_NE(first, nullptr);
  // srStartNums[1] is the run-2 start number. The fastest of run 1 starts 30th, as the best thirty
  // go in reverse order.
  EXPECT_EQ(first->rec.srStartNums[1], 30);
  for (const auto& r : race.racers) {
    if (r.times.GetRacerState(1) != TRacerState::Timed) {
      // A racer without a run-1 time gets start number 0 in run 2.
      EXPECT_EQ(r.rec.srStartNums[1], 0);
    }
  }
}

TEST(DemoEvent, TheSameSeedGivesTheSameEvent) {
  TDemoOptions o;
  o.racers = 20;
  // Both events are made from identical options, so their third races must match in names and
  // run-1 results.
  const auto a = MakeDemoEvent(o), b = MakeDemoEvent(o);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(a[2].racers[i].rec.GetName(), b[2].racers[i].rec.GetName());
    EXPECT_EQ(a[2].racers[i].times.RunResult()[1], b[2].racers[i].times.RunResult()[1]);
  }
  // Joining two names keeps a chance match of a single name from hiding the difference a new seed
  // makes.
  o.seed = 7;
  EXPECT_NE(MakeDemoEvent(o)[0].racers[0].rec.GetName() + MakeDemoEvent(o)[0].racers[1].rec.GetName(),
            a[0].racers[0].rec.GetName() + a[0].racers[1].rec.GetName());
}

}  // namespace
