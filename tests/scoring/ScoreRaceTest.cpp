#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "ScoringFixtures.h"
#include "common/Assert.h"
#include "scoring/Config.h"
#include "scoring/ScoreRace.h"

using namespace scoring_test;

namespace {

Currency Cur(const char* text) {
  return *Currency::FromText(QString::fromLatin1(text));
}

class ScoreRaceTest : public ::testing::Test {
 protected:
  TSkiRacerRecord& Add(const TRacerSpec& s) { return AddRacer(fRace, s); }

  // Scores every racer added, F 1010 and MaxSeed 220 unless changed.
  void Score(TRaceType type = OneRunGS, bool ussa = false) {
    fList = fRace.All();
    fScore.SetRacerList(&fList);
    fScore.SetRaceType(type);
    fScore.SetUSSARace(ussa);
    if (fScore.FValue() == 0 && !fKeepF) fScore.SetFValue(1010);
    if (fScore.MaxSeed() == Currency()) fScore.SetMaxSeed(Currency::FromInt(220));
    fScore.CalculatePoints();
  }

  // "bib:place" in result order, a "T" after a tied place.
  QString Order() const {
    QStringList parts;
    for (int i = 0; i < fScore.EntryCount(); ++i) {
      const TScoreEntry& e = fScore.Entry(i);
      parts << e.Racer->GetBib() + u':' + QString::number(e.Place) + (e.Tie ? "T" : "");
    }
    return parts.join(u' ');
  }

  const TScoreEntry& ByBib(const char* bib) const {
    for (int i = 0; i < fScore.EntryCount(); ++i)
      if (fScore.Entry(i).Racer->GetBib() == QLatin1String(bib)) return fScore.Entry(i);
    throw std::runtime_error(std::string("no bib ") + bib);
  }

  QStringList Flagged(bool TScoreEntry::*flag) const {
    QStringList bibs;
    for (int i = 0; i < fScore.EntryCount(); ++i)
      if (fScore.Entry(i).*flag) bibs << fScore.Entry(i).Racer->GetBib();
    bibs.sort();
    return bibs;
  }

  TRaceEntries fRace;
  TRacerRefList fList;
  TScoreRace fScore;
  bool fKeepF = false;
};

}  // namespace

// Standard competition ranking: tied racers share the place of the first of them and the
// next racer's place is its position. The tie marks and places come out the same whatever
// order the racers are listed in.
TEST(ScoreRacePlaces, CompetitionRankingWhateverTheListOrder) {
  struct Case {
    std::vector<const char*> times;  // bib i + 1 gets times[i]
    const char* places;              // places in result order
    const char* tiedBibs;            // bibs marked as tied
  };
  const Case cases[] = {
      {{"1:00.00", "1:01.00", "1:01.00", "1:02.00"}, "1 2 2 4", "2 3"},
      {{"1:00.00", "1:00.00", "1:01.00", "1:01.00", "1:02.00"}, "1 1 3 3 5", "1 2 3 4"},
      {{"59.99", "1:00.00", "1:00.00", "1:00.00", "1:00.01"}, "1 2 2 2 5", "2 3 4"},
      {{"1:00.00", "1:00.00", "1:00.00"}, "1 1 1", "1 2 3"},
      {{"1:00.00", "1:00.01", "1:00.02"}, "1 2 3", ""},
  };
  for (const auto& c : cases) {
    std::vector<int> order(c.times.size());
    std::iota(order.begin(), order.end(), 0);
    do {
      TRaceEntries race;
      for (int i : order) {
        const QByteArray bib = QByteArray::number(i + 1);
        AddRacer(race, {bib.constData(), Timed(c.times[static_cast<size_t>(i)])});
      }
      TRacerRefList list = race.All();
      TScoreRace score;
      score.SetRacerList(&list);
      score.SetRaceType(OneRunSL);
      score.SetFValue(730);
      score.CalculatePoints();
      QStringList places, tied;
      for (int i = 0; i < score.EntryCount(); ++i) {
        const TScoreEntry& e = score.Entry(i);
        places << QString::number(e.Place);
        if (e.Tie) tied << e.Racer->GetBib();
      }
      tied.sort();
      EXPECT_EQ(places.join(u' '), QLatin1String(c.places)) << c.times.size();
      EXPECT_EQ(tied.join(u' '), QLatin1String(c.tiedBibs)) << c.places;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// Without a race time: not qualified for run 2 first, then by the run-1 result (not
// permitted, not started, not finished, disqualified, a time), then by the run-2 result, then
// by start number. Equal race times are ordered by start number and share the place.
TEST_F(ScoreRaceTest, OrderOfRacersWithoutARaceTime) {
  Add({"1", Timed("30.00"), State(TRacerState::DNQ)});
  Add({"2", State(TRacerState::NPS)});
  Add({"3", State(TRacerState::DNS)});
  Add({"4", State(TRacerState::DNF)});
  Add({"5", State(TRacerState::DSQ)});
  Add({"6", Timed("30.00"), State(TRacerState::NPS)});
  Add({"7", Timed("30.00"), State(TRacerState::DNS)});
  Add({"8", Timed("30.00"), State(TRacerState::DNF)});
  Add({"9", Timed("30.00"), State(TRacerState::DSQ)});
  Add({"10", Timed("30.00"), Timed("30.50")});
  Add({"11", Timed("30.50"), Hand("30.00")});
  Add({"12", Timed("30.00"), State(TRacerState::DNF)});
  Add({"13", State(TRacerState::DNS), State(TRacerState::DNS)});
  Add({"14", Timed("29.00"), State(TRacerState::OnCourse)});
  Score(TwoRunGS);
  EXPECT_EQ(Order(), "10:1T 11:1T 1:0 2:0 3:0 13:0 4:0 5:0 6:0 7:0 14:0 8:0 12:0 9:0");
  EXPECT_EQ(ByBib("11").RacePoints, Currency());
  EXPECT_EQ(ByBib("14").RaceTime, NoTime);
}

TEST(RacerRaceTime, RunOneOrTheTotal) {
  struct Case {
    int runs;
    TRun run1, run2;
    const char* expected;  // nullptr: no race time
  };
  const Case cases[] = {
      {1, Timed("1:01.23"), {}, "1:01.23"},
      {1, Hand("58.7"), {}, "58.70"},
      {1, State(TRacerState::DNF), Timed("30.00"), nullptr},
      {1, State(TRacerState::OnCourse), {}, nullptr},
      {1, {TRacerState::HandEntry, nullptr}, {}, nullptr},
      {2, Timed("30.00"), Timed("31.23"), "1:01.23"},
      {2, Hand("30.00"), Timed("31.23"), "1:01.23"},
      {2, Timed("30.00"), State(TRacerState::DSQ), nullptr},
      {2, State(TRacerState::DNS), Timed("31.23"), nullptr},
  };
  for (const auto& c : cases) {
    TRunTime rt;
    SetRun(rt, 1, c.run1);
    SetRun(rt, 2, c.run2);
    const TDateTime t = RacerRaceTime(rt, c.runs);
    if (c.expected)
      EXPECT_EQ(RunTimeToHundredths(t), QLatin1String(c.expected)) << c.runs << " " << c.expected;
    else
      EXPECT_EQ(t, NoTime) << c.runs;
  }
  TRunTime rt;
  EXPECT_THROW(RacerRaceTime(rt, 3), EAssertionFailed);
}

// Cross-country run times show one decimal: the race time is what the text shows, not the
// stored time. A total always has two decimals.
TEST(RacerRaceTime, HasThePrecisionOfTheDisplayedText) {
  struct TOneDecimal {
    TOneDecimal() {
      SetRunTimeDigitsHook([](int& digits) { digits = 1; });
    }
    ~TOneDecimal() { ClearRunTimeDigitsHook(); }
  } oneDecimal;
  TRunTime rt;
  SetRun(rt, 1, Timed("58.76"));
  SetRun(rt, 2, Timed("1.05"));
  EXPECT_EQ(RunTimeToHundredths(RacerRaceTime(rt, 1)), "58.70");
  EXPECT_EQ(RunTimeToHundredths(RacerRaceTime(rt, 2)), "59.81");
}

TEST_F(ScoreRaceTest, WorkedExampleAndHandEntryInAOneRunRace) {
  Add({"1", Timed("1:02.00"), {}, 30});
  Add({"2", Hand("1:00.00"), {}, 40});
  Add({"3", State(TRacerState::OnCourse), {}, 50});
  Score(OneRunGS);
  EXPECT_EQ(Order(), "2:1 1:2 3:0");
  EXPECT_EQ(RunTimeToHundredths(fScore.BestTime()), "1:00.00");
  EXPECT_EQ(ByBib("2").RacePoints, Currency());
  EXPECT_EQ(ByBib("1").RacePoints, Cur("33.67"));  // (62 / 60 - 1) * 1010
  EXPECT_EQ(ByBib("3").RacePoints, Currency());
  EXPECT_EQ(fScore.Top10Count(), 2);
}

TEST_F(ScoreRaceTest, HiddenRacersAreNeitherPlacedNorSeeded) {
  Add({"1", Timed("59.00"), {}, 1.0, -1, true});  // fastest and best points, but hidden
  Add({"2", Timed("1:00.00"), {}, 20});
  Add({"3", Timed("1:02.00"), {}, 30});
  Score(OneRunGS);
  EXPECT_EQ(Order(), "2:1 3:2 1:0");
  EXPECT_EQ(ByBib("1").RaceTime, NoTime);
  EXPECT_FALSE(ByBib("1").InBestFive);
  EXPECT_FALSE(ByBib("1").TopFinish);
  EXPECT_EQ(ByBib("3").RacePoints, Cur("33.67"));  // measured from the visible winner
  EXPECT_EQ(fScore.PenaltyB(), Cur("50"));
  EXPECT_EQ(fScore.Best5Count(), 2);
}

TEST_F(ScoreRaceTest, RacerWhoDidNotStartRunOneNeverCountsInB) {
  Add({"1", State(TRacerState::DNS), {}, 0.5});
  Add({"2", State(TRacerState::DNF), {}, 10});  // started: counts
  Add({"3", Timed("1:00.00"), {}, 20});
  Score(OneRunGS);
  EXPECT_EQ(Flagged(&TScoreEntry::InBestFive), QStringList({"2", "3"}));
  EXPECT_EQ(fScore.PenaltyB(), Cur("30"));
  EXPECT_EQ(ByBib("1").SeedPoints, Currency());
  EXPECT_EQ(ByBib("1").RacerPoints, Currency());
}

// Two finishers share the fifth-best list points: the one with the larger race points (the
// slower one) counts, and a racer without race points comes after both.
TEST_F(ScoreRaceTest, FifthPlaceTieOnListPointsGoesToTheLargerRacePoints) {
  Add({"1", Timed("1:00.00"), {}, 10});
  Add({"2", Timed("1:00.10"), {}, 20});
  Add({"3", Timed("1:00.20"), {}, 30});
  Add({"4", Timed("1:00.30"), {}, 40});
  Add({"5", Timed("1:00.40"), {}, 50});
  Add({"6", Timed("1:01.00"), {}, 50});  // slower: larger race points
  Add({"7", State(TRacerState::DNF), {}, 50});
  Score(OneRunGS);
  EXPECT_EQ(Flagged(&TScoreEntry::InBestFive), QStringList({"1", "2", "3", "4", "6"}));
  EXPECT_EQ(fScore.PenaltyB(), Cur("150"));
  // Top ten: the same tie among the six finishers.
  EXPECT_EQ(Flagged(&TScoreEntry::TopFinish), QStringList({"1", "2", "3", "4", "6"}));
  EXPECT_EQ(fScore.PenaltyC(),
            ByBib("2").RacePoints + ByBib("3").RacePoints + ByBib("4").RacePoints + ByBib("6").RacePoints);
  EXPECT_EQ(ByBib("6").RacePoints, Cur("16.83"));  // 1 / 60 * 1010 = 16.833
}

// A three-way tie at tenth place brings twelve racers into the top ten; still only the five
// best-seeded of them count in A and C.
TEST_F(ScoreRaceTest, TieAtTenthPlaceCollectsEveryTiedRacer) {
  fScore.SetFValue(1000);
  // Winner 1:40.00; racer k is k tenths slower, so k race points exactly.
  const char* times[] = {"1:40.00", "1:40.10", "1:40.20", "1:40.30", "1:40.40", "1:40.50", "1:40.60",
                         "1:40.70", "1:40.80", "1:40.90", "1:40.90", "1:40.90", "1:41.20"};
  const double points[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 1, 2, 3, 0.5};
  std::vector<QByteArray> bibs;
  for (int i = 0; i < 13; ++i) bibs.push_back(QByteArray::number(i + 1));
  for (int i = 0; i < 13; ++i) Add({bibs[i].constData(), Timed(times[i]), {}, points[i]});
  Score(OneRunGS, true);
  EXPECT_EQ(fScore.Top10Count(), 12);
  EXPECT_EQ(ByBib("10").Place, 10);
  EXPECT_EQ(ByBib("12").Place, 10);
  EXPECT_EQ(ByBib("13").Place, 13);
  EXPECT_EQ(Flagged(&TScoreEntry::TopFinish), QStringList({"1", "10", "11", "12", "2"}));
  EXPECT_EQ(fScore.PenaltyA(), Cur("207"));    // 1 + 2 + 3 + 100 + 101
  EXPECT_EQ(fScore.PenaltyC(), Cur("28"));     // 9 + 9 + 9 + 0 + 1
  EXPECT_EQ(fScore.PenaltyB(), Cur("106.5"));  // 0.5 + 1 + 2 + 3 + 100
  EXPECT_EQ(fScore.Penalty(), Cur("28.55"));   // (207 + 106.5 - 28) / 10
}

// Points above MaxSeed count as MaxSeed, but the uncapped points decide who is better seeded:
// 230 comes before 300 although both count as 220.
TEST_F(ScoreRaceTest, MaxSeedCapsTheSumsNotTheOrder) {
  Add({"1", Timed("1:00.00"), {}, 10});
  Add({"2", Timed("1:00.10"), {}, 20});
  Add({"3", Timed("1:00.20"), {}, 30});
  Add({"4", Timed("1:00.30"), {}, 40});
  Add({"5", Timed("1:00.40"), {}, 230});
  Add({"6", Timed("1:05.00"), {}, 300});  // larger race points: would win a tie of capped values
  Score(OneRunGS);
  EXPECT_EQ(Flagged(&TScoreEntry::InBestFive), QStringList({"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Flagged(&TScoreEntry::TopFinish), QStringList({"1", "2", "3", "4", "5"}));
  EXPECT_EQ(ByBib("6").RacerPoints, Cur("300"));
  EXPECT_EQ(ByBib("6").SeedPoints, Cur("220"));
  EXPECT_EQ(ByBib("5").SeedPoints, Cur("220"));
  EXPECT_EQ(fScore.PenaltyB(), Cur("320"));
  EXPECT_EQ(fScore.PenaltyA(), Cur("320"));
}

TEST_F(ScoreRaceTest, RacePointsAreCappedAt999UnderFISAnd99999UnderUSSA) {
  Add({"1", Timed("10.00")});
  Add({"2", Timed("30.00")});  // 2020 points
  Add({"3", Timed("10.99")});  // 99.99
  Add({"4", State(TRacerState::DNF)});
  Score(OneRunGS, false);
  EXPECT_EQ(ByBib("2").RacePoints, kMaxFISRacePoints);
  EXPECT_EQ(ByBib("3").RacePoints, Cur("99.99"));
  EXPECT_EQ(ByBib("4").RacePoints, Currency());
  Score(OneRunGS, true);
  EXPECT_EQ(ByBib("2").RacePoints, kNoRacePoints);
  EXPECT_EQ(ByBib("3").RacePoints, Cur("99.99"));

  // Nobody has a race time: every entry gets the cap and no place.
  fRace = TRaceEntries();
  Add({"1", State(TRacerState::DNF)});
  Add({"2", State(TRacerState::DNS)});
  Score(OneRunGS, false);
  EXPECT_EQ(fScore.BestTime(), NoTime);
  EXPECT_EQ(Order(), "2:0 1:0");
  EXPECT_EQ(ByBib("1").RacePoints, kMaxFISRacePoints);
  EXPECT_EQ(ByBib("2").RacePoints, kMaxFISRacePoints);
  EXPECT_EQ(fScore.Top10Count(), 0);
  Score(OneRunGS, true);
  EXPECT_EQ(ByBib("1").RacePoints, kNoRacePoints);
}

// A + B - C = 234.56 (F 0, so C is 0 and A = B = 117.28).
TEST_F(ScoreRaceTest, PenaltyWithAdderAndZUnderFISOnly) {
  fKeepF = true;
  for (auto [bib, pts] : {std::pair{"1", 10.0}, {"2", 20.0}, {"3", 30.0}, {"4", 40.0}, {"5", 17.28}})
    Add({bib, Timed("1:00.00"), {}, pts});
  fScore.SetCatAdder(5);
  fScore.SetZValue(Cur("-2.5"));
  Score(OneRunGS, false);
  EXPECT_EQ(fScore.PenaltyA(), Cur("117.28"));
  EXPECT_EQ(fScore.PenaltyB(), Cur("117.28"));
  EXPECT_EQ(fScore.PenaltyC(), Currency());
  EXPECT_EQ(fScore.Penalty(), Cur("30.956"));
  EXPECT_EQ(fScore.RoundedPenalty(), Cur("30.96"));
  EXPECT_EQ(fScore.CalcPenalty(), Cur("23.46"));

  Score(OneRunGS, true);  // the same race under USSA rules: no adder, no Z
  EXPECT_EQ(fScore.Penalty(), Cur("23.456"));
  EXPECT_EQ(fScore.RoundedPenalty(), Cur("23.46"));
  EXPECT_EQ(fScore.CalcPenalty(), Cur("23.46"));
}

TEST_F(ScoreRaceTest, ListPointsOfTheRulesAndThePointsType) {
  TSkiRacerRecord& r = Add({"1", Timed("1:00.00")});
  r.srFISPoints[rpSlalom] = 12.34;
  r.srFISPoints[rpGiantSlalom] = 56.78;
  r.srUSSAPoints[rpSlalom] = 90.12;
  Score(TwoRunSL, false);
  EXPECT_EQ(ByBib("1").RaceTime, NoTime);  // one run of a two-run race: no race time, still a starter
  EXPECT_EQ(ByBib("1").RacerPoints, Cur("12.34"));
  Score(OneRunSL, true);
  EXPECT_EQ(ByBib("1").RacerPoints, Cur("90.12"));
  Score(OneRunGS, false);
  EXPECT_EQ(ByBib("1").RacerPoints, Cur("56.78"));
}

// List points become Currency as their decimal value rounds to four decimals, half away
// from zero, whatever the nearest double happens to be; beyond the range of Currency: no points.
TEST_F(ScoreRaceTest, ListPointsReadAsTheirDecimalValue) {
  std::vector<double> values = {12.34565, 12.34575,  0.00005,    0.00004999, 25.5, 999.99,
                                990.0,    0.1 + 0.2, 123.456789, 1e-9,       5e14, 2e15};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int64_t> tenMillionths(0, 9'999'999'999);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<double>(tenMillionths(rng)) / 1e7);
  for (double v : values) {
    const QByteArray bib = QByteArray::number(fRace.Count() + 1);
    Add({bib.constData(), Timed("1:00.00"), {}, v});
  }
  Score(OneRunGS);
  for (int i = 0; i < fScore.EntryCount(); ++i) {
    const TScoreEntry& e = fScore.Entry(i);
    const double v = e.Racer->srFISPoints[rpGiantSlalom];
    EXPECT_EQ(e.RacerPoints, Currency::TryFromDouble(v).value_or(kNoRacePoints)) << v;
  }
}

// The event file reads a missing points value as -1000. Such a racer has no points: it must
// not seed ahead of every racer with points and pull the penalty down by 100 points.
TEST_F(ScoreRaceTest, MissingListPointsCountAsNoPoints) {
  Add({"1", Timed("1:00.00"), {}, -1000});
  Add({"2", Timed("1:01.00"), {}, 20});
  Score(OneRunGS);
  EXPECT_EQ(ByBib("1").RacerPoints, kNoRacePoints);
  EXPECT_EQ(ByBib("1").SeedPoints, Cur("220"));
  EXPECT_EQ(fScore.PenaltyB(), Cur("240"));
  PSkiRacerRecord racer = nullptr;
  int place = -5;
  Currency seed;
  fScore.FetchTopSeed(0, racer, place, seed);
  EXPECT_EQ(racer->GetBib(), "2");
}

TEST(ScoreRaceSettings, DefaultsAndRanges) {
  TScoreRace s;
  EXPECT_EQ(s.RaceType(), TwoRunGS);
  EXPECT_EQ(s.RaceRuns(), 1);
  EXPECT_FALSE(s.USSARace());
  EXPECT_EQ(s.MaxSeed(), Currency());
  EXPECT_EQ(s.RacerList(), nullptr);

  for (auto [in, stored] : {std::pair{0, 0}, {20, 20}, {21, 0}, {-1, 0}, {7, 7}}) {
    s.SetCatAdder(in);
    EXPECT_EQ(s.CatAdder(), stored) << in;
  }
  for (auto [in, stored] :
       {std::pair{"99.99", "99.99"}, {"-99.99", "-99.99"}, {"99.9901", "0"}, {"-100", "0"}, {"1.5", "1.5"}}) {
    s.SetZValue(Cur(in));
    EXPECT_EQ(s.ZValue(), Cur(stored)) << in;
  }
  s.SetRaceType(OneRunSL);
  EXPECT_EQ(s.RaceRuns(), 1);
  s.SetRaceType(TwoRunSL);
  EXPECT_EQ(s.RaceRuns(), 2);
}

TEST(ScoreRaceSettings, UnassignedRacerListGivesAnEmptyResult) {
  TScoreRace s;
  s.SetCatAdder(5);
  s.SetZValue(Cur("1.25"));
  s.CalculatePoints();
  EXPECT_EQ(s.EntryCount(), 0);
  EXPECT_EQ(s.PenaltyA() + s.PenaltyB() + s.PenaltyC(), Currency());
  EXPECT_EQ(s.Penalty(), Cur("3.75"));
  s.SetUSSARace(true);
  s.CalculatePoints();
  EXPECT_EQ(s.Penalty(), Currency());

  TSkiRacerRecord dummy;
  PSkiRacerRecord racer = &dummy;
  int place = 7;
  bool tie = true, top = true;
  Currency seed, pts;
  s.FetchPlace(0, racer, place, tie, top, seed, pts);
  EXPECT_EQ(racer, nullptr);
  EXPECT_EQ(place, 0);
  EXPECT_FALSE(tie);
  EXPECT_FALSE(top);
  EXPECT_EQ(seed, kNoRacePoints);
  EXPECT_EQ(pts, Cur("-1"));
}

TEST_F(ScoreRaceTest, FetchPlaceAndFetchTopSeed) {
  Add({"1", Timed("1:00.00"), {}, 30});
  Add({"2", Timed("1:00.00"), {}, 10});
  Add({"3", State(TRacerState::DNF), {}, 5});
  Score(OneRunGS);
  PSkiRacerRecord racer = nullptr;
  int place = -1;
  bool tie = false, top = false;
  Currency seed, pts;
  fScore.FetchPlace(1, racer, place, tie, top, seed, pts);
  EXPECT_EQ(racer->GetBib(), "2");
  EXPECT_EQ(place, 1);
  EXPECT_TRUE(tie);
  EXPECT_TRUE(top);
  EXPECT_EQ(seed, Cur("10"));
  EXPECT_EQ(pts, Currency());
  fScore.FetchPlace(3, racer, place, tie, top, seed, pts);
  EXPECT_EQ(racer, nullptr);
  EXPECT_EQ(pts, kNoFetchedPoints);
  fScore.FetchPlace(-1, racer, place, tie, top, seed, pts);
  EXPECT_EQ(racer, nullptr);

  // B, best first: 5 (the DNF racer started), 10, 30.
  ASSERT_EQ(fScore.Best5Count(), 3);
  fScore.FetchTopSeed(0, racer, place, seed);
  EXPECT_EQ(racer->GetBib(), "3");
  EXPECT_EQ(place, 0);
  EXPECT_EQ(seed, Cur("5"));
  fScore.FetchTopSeed(2, racer, place, seed);
  EXPECT_EQ(racer->GetBib(), "1");
  EXPECT_EQ(place, 1);
  place = 42;
  fScore.FetchTopSeed(3, racer, place, seed);
  EXPECT_EQ(racer, nullptr);
  EXPECT_EQ(seed, kNoFetchedPoints);
  EXPECT_EQ(place, 42);  // left as it was
  EXPECT_THROW(fScore.Entry(3), EAssertionFailed);
}

// Every call starts again from the racer list: nothing carries over from the last one.
TEST_F(ScoreRaceTest, ScoringAgainRebuildsEverything) {
  for (int i = 1; i <= 8; ++i) {
    const QByteArray bib = QByteArray::number(i);
    Add({bib.constData(), Timed(i % 2 ? "1:00.00" : "1:01.00"), {}, 10.0 * i, 100.0 - i});
  }
  Score(OneRunGS, false);
  const QString order = Order();
  const Currency penalty = fScore.Penalty();
  EXPECT_EQ(Flagged(&TScoreEntry::InBestFive), QStringList({"1", "2", "3", "4", "5"}));
  Score(OneRunGS, false);
  EXPECT_EQ(Order(), order);
  EXPECT_EQ(fScore.Penalty(), penalty);
  EXPECT_EQ(fScore.Best5Count(), 5);
  Score(OneRunGS, true);  // USSA points reverse the seeding
  EXPECT_EQ(Flagged(&TScoreEntry::InBestFive), QStringList({"4", "5", "6", "7", "8"}));
  EXPECT_EQ(Flagged(&TScoreEntry::TopFinish).size(), 5);
}

TEST(ScoreRaceConfig, SeedTablesAndTheReportConfiguration) {
  EXPECT_EQ(MaxSeedPoints(false, rpDownhill), Cur("330"));
  EXPECT_EQ(MaxSeedPoints(false, rpCrossCountry), Cur("176"));
  EXPECT_EQ(MaxSeedPoints(true, rpSlalom), Cur("360"));
  EXPECT_EQ(MaxSeedPoints(true, rpKinderKombi), Cur("660"));

  TFISRaceInfoRecord info;
  info.friRaceInfo.riRaceType = TwoRunSL;
  info.friFValue = 730;
  info.friCatAdder = 4;
  info.friZValue = Cur("-1.5");
  info.friMaxSeedPts = 100;  // not used by reports
  info.friRaceInfo.SetRaceLevel("USSA");
  TScoreRace s;
  ConfigureForReport(s, info);
  EXPECT_TRUE(s.USSARace());
  EXPECT_EQ(s.MaxSeed(), Cur("360"));
  EXPECT_EQ(s.RaceRuns(), 2);
  EXPECT_EQ(s.FValue(), 730);
  EXPECT_EQ(s.CatAdder(), 4);
  EXPECT_EQ(s.ZValue(), Cur("-1.5"));
  info.friRaceInfo.SetRaceLevel("Nor Am");
  ConfigureForReport(s, info);
  EXPECT_FALSE(s.USSARace());
  EXPECT_EQ(s.MaxSeed(), Cur("165"));
  ConfigureForReport(s, info, rlUSSA);  // results under the other federation's rules
  EXPECT_TRUE(s.USSARace());
  EXPECT_EQ(s.MaxSeed(), Cur("360"));
}

// Five finishers, F 0 (C = 0): each penalty is (A + B) / 10 = 2 * (sum of capped points) / 10.
TEST(ScoreRaceConfig, XMLResultsScoreTwice) {
  TRaceEntries race;
  const double fis[] = {100, 200, 300, 400, 500};
  const double ussa[] = {500, 600, 700, 800, 900};
  for (int i = 0; i < 5; ++i) {
    const QByteArray bib = QByteArray::number(i + 1);
    AddRacer(race, {bib.constData(), Timed("1:00.00"), {}, fis[i], ussa[i]});
  }
  TRacerRefList list = race.All();
  TFISRaceInfoRecord info;
  info.friRaceInfo.riRaceType = OneRunGS;
  info.friFValue = 0;
  info.friCatAdder = 2;

  // FIS race: USSA penalty with the USSA table's 530, FIS penalty with the race's 150 + adder.
  info.friRaceInfo.SetRaceLevel("World Cup");
  info.friMaxSeedPts = 150;
  TScoreRace s;
  s.SetRacerList(&list);
  TXMLPenalties p = ScoreForXMLResults(s, info);
  EXPECT_EQ(p.USSAPenalty, Cur("524"));  // 2 * (500 + 4 * 530) / 10
  EXPECT_EQ(p.FISPenalty, Cur("142"));   // 2 * (100 + 4 * 150) / 10 + 2
  EXPECT_FALSE(s.USSARace());            // left with the second pass
  EXPECT_EQ(s.MaxSeed(), Cur("150"));

  // National race: its USSA penalty with the race's 550; no FIS penalty.
  info.friRaceInfo.SetRaceLevel("USSA");
  info.friMaxSeedPts = 550;
  p = ScoreForXMLResults(s, info);
  EXPECT_EQ(p.USSAPenalty, Cur("540"));  // 2 * (500 + 4 * 550) / 10, no adder
  EXPECT_EQ(p.FISPenalty, Currency());
  EXPECT_TRUE(s.USSARace());
}

TEST(ScoreEntryCompare, SameEntryAndSeedOrder) {
  TScoreEntry a, b;
  a.RaceTime = b.RaceTime = StrToRunTime("1:00.00");
  EXPECT_EQ(CompareScoreEntries(a, a), 0);
  a.StartNumber = 2;
  b.StartNumber = 1;
  EXPECT_GT(CompareScoreEntries(a, b), 0);
  EXPECT_FALSE(a.Tie || b.Tie);  // the comparison marks nothing

  a.RacerPoints = b.RacerPoints = Cur("50");
  a.RacePoints = Cur("3");
  b.RacePoints = Cur("4");
  EXPECT_GT(CompareSeedEntries(a, b), 0);
  b.RacerPoints = Cur("50.01");
  EXPECT_LT(CompareSeedEntries(a, b), 0);
  b = a;
  EXPECT_EQ(CompareSeedEntries(a, b), 0);
}
