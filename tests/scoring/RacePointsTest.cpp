#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "eventdata/TimeClass.h"
#include "scoring/ScoreRace.h"

namespace {

Currency Cur(const char* text) {
  return *Currency::FromText(QString::fromLatin1(text));
}

// A race time of so many hundredths of a second, as a displayed text reads back.
TDateTime Hundredths(int64_t h) {
  return MicrosToTime(h * 10'000);
}

Currency BestSeconds(int64_t h) {
  return Currency::FromRaw(h * 100);
}

// Independent reference on hundredths of a second: the quotient and remainder of
// (T - To) * F * 100 / To, rounded up when the remainder is at least half of To.
struct TExact {
  int64_t hundredths;  // race points in hundredths, rounded half up
  bool half;           // the exact value lies on a half hundredth
};

TExact ExactRacePoints(int64_t best, int64_t race, int f) {
  const int64_t num = (race - best) * f * 100;
  const int64_t q = num / best, rem = num % best;
  return {q + (2 * rem >= best ? 1 : 0), 2 * rem == best};
}

// The formula as written for floating point: Trunc((T * 86400 / To - 1) * F * 100 + 0.5).
int64_t FloatRacePoints(int64_t best, int64_t race, int f) {
  const double t = Hundredths(race);
  const double to = BestSeconds(best).ToDouble();
  return static_cast<int64_t>(std::trunc((t * 86400.0 / to - 1.0) * f * 100.0 + 0.5));
}

}  // namespace

TEST(RoundToHundredths, AddsHalfAHundredthAndCutsTowardZero) {
  struct Case {
    const char* in;
    const char* expected;
  };
  const Case cases[] = {
      {"23.456", "23.46"},
      {"30.956", "30.96"},
      {"23.454", "23.45"},
      {"0.005", "0.01"},
      {"0.0049", "0"},
      {"27.375", "27.38"},
      {"999.995", "1000"},
      {"0", "0"},
      // Negative values are not rounded symmetrically.
      {"-0.016", "-0.01"},
      {"-0.015", "-0.01"},
      {"-0.025", "-0.02"},
      {"-0.005", "0"},
      {"-0.0051", "0"},
      {"-1.234", "-1.22"},  // Trunc(-123.4 + 0.5) = -122
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToHundredths(Cur(c.in)), Cur(c.expected)) << c.in;
}

TEST(CalcRacePoints, WorkedExamplesAndLimits) {
  struct Case {
    int f;
    int64_t best, race;  // hundredths of a second
    const char* expected;
  };
  const Case cases[] = {
      {1010, 6000, 6200, "33.67"},  // (62 / 60 - 1) * 1010 = 33.666...
      {730, 2640, 2739, "27.38"},   // exactly 27.375: a half rounds up
      {1010, 6123, 6123, "0"},      // the winner
      {1010, 6123, 6150, "4.45"},   // 4.4537
      {1250, 10000, 17999, "999.88"},
      {1250, 10000, 18000, "999.99"},  // 1000.00 is above the limit
      {1010, 1000, 3000, "999.99"},    // 2020 points
      {0, 6000, 6200, "0"},
      {1010, 6000, 5940, "-10.09"},  // faster than the best time: -10.1 + 0.005 cut toward zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalcRacePoints(c.f, BestSeconds(c.best), Hundredths(c.race)), Cur(c.expected))
        << c.f << " " << c.best << " " << c.race;

  // No winner's time: no race points.
  EXPECT_EQ(CalcRacePoints(1010, Currency(), Hundredths(6000)), kNoRacePoints);
  EXPECT_EQ(CalcRacePoints(1010, Cur("-86400"), NoTime), kNoRacePoints);
  // The winner's time as the scorer and the racer grid take it from a time value.
  EXPECT_EQ(TimeToSecondsCurrency(Hundredths(6123)), Cur("61.23"));
  EXPECT_EQ(TimeToSecondsCurrency(StrToRunTime("1:01.23")), Cur("61.23"));
  EXPECT_EQ(TimeToSecondsCurrency(NoTime), Cur("-86400"));
}

// Every exact half hundredth in a sweep of winner's times, gaps and F values rounds up, as
// the independent reference does. Elsewhere the result is the floating-point formula's, bit
// for bit; the floating formula is only allowed to differ at a half, where it can fall short.
TEST(CalcRacePoints, ExactHalvesRoundUpAndAgreeWithTheFormulaElsewhere) {
  const int fValues[] = {730, 800, 1010, 1190, 1250, 1360};
  int halves = 0, floatShort = 0, compared = 0;
  for (int64_t best = 1500; best <= 15000; best += 37) {
    for (int f : fValues) {
      for (int64_t gap = 0; gap <= 1200; gap += (gap < 200 ? 1 : 7)) {
        const int64_t race = best + gap;
        const TExact exact = ExactRacePoints(best, race, f);
        const int64_t expected = std::min<int64_t>(exact.hundredths, 99'999);
        const int64_t got = CalcRacePoints(f, BestSeconds(best), Hundredths(race)).Raw() / 100;
        ASSERT_EQ(got, expected) << "F " << f << ", " << best << " against " << race;
        const int64_t fl = std::min<int64_t>(FloatRacePoints(best, race, f), 99'999);
        ++compared;
        if (exact.half) {
          ++halves;
          ASSERT_TRUE(fl == got || fl == got - 1) << "F " << f << ", " << best << " against " << race;
          floatShort += fl != got;
        } else {
          ASSERT_EQ(fl, got) << "F " << f << ", " << best << " against " << race;
        }
      }
    }
  }
  // The sweep does meet halves, and the floating formula does round some of them down.
  EXPECT_GT(halves, 100) << compared;
  EXPECT_GT(floatShort, 0) << halves;
}

// Halves and near misses picked by hand, each checked against the reference and its true decimal value.
TEST(CalcRacePoints, HandPickedHalvesAndNeighbours) {
  struct Case {
    int f;
    int64_t best, race;
    const char* expected;
  };
  const Case cases[] = {
      {730, 2640, 2739, "27.38"},  // 0.99 / 26.40 * 730 = 27.375
      {1010, 2000, 2001, "0.51"},  // 0.01 / 20 * 1010 = 0.505
      {1250, 8000, 8064, "10"},    // 0.64 / 80 * 1250 = 10.000
      {800, 6400, 6401, "0.13"},   // 0.01 / 64 * 800 = 0.125
      {1360, 3200, 3201, "0.43"},  // 0.01 / 32 * 1360 = 0.425
      {1190, 4000, 4001, "0.30"},  // 0.01 / 40 * 1190 = 0.2975 (not a half: 0.30)
  };
  for (const auto& c : cases) {
    const Currency got = CalcRacePoints(c.f, BestSeconds(c.best), Hundredths(c.race));
    EXPECT_EQ(got, Cur(c.expected)) << c.f << " " << c.best << " " << c.race;
    EXPECT_EQ(got.Raw() / 100, ExactRacePoints(c.best, c.race, c.f).hundredths);
  }
}
