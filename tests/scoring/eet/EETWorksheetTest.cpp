// The worksheet's figures worked out from its cells: no event file, no window.
#include <gtest/gtest.h>

#include "EventFileTestUtil.h"
#include "eventdata/TimeClass.h"
#include "scoring/eet/EETWorksheet.h"

namespace {

// Ten samples whose differences are all A - B = 0.0123 s, the missed racer's System B time
// 10:15:30.1000 and its start 10:14:24.68 (a missing finish), at precision index 1.
TEETSheet TenSamples() {
  TEETSheet s;
  s.precision = 1;
  for (int i = 0; i < kEETSamples; ++i) {
    const QString minute = QString::number(5 + i).rightJustified(2, u'0');
    s.samples[i] = {QString::number(5 + i), QStringLiteral("10:%1:30.1123").arg(minute),
                    QStringLiteral("10:%1:30.1000").arg(minute)};
  }
  s.missedBib = QStringLiteral("15");
  s.missedSystemB = QStringLiteral("10:15:30.1000");
  s.existing = StrToRunTime(QStringLiteral("10:14:24.68"));
  s.header.missing = TEETMissing::Finish;
  return s;
}

// A sheet whose first sample has the given times and every other one a difference of 0.
TEETSheet OneDifference(int precision, const char* a, const char* b) {
  TEETSheet s = TenSamples();
  s.precision = precision;
  for (int i = 0; i < kEETSamples; ++i) s.samples[i].systemA = s.samples[i].systemB;
  s.samples[0].systemA = QString::fromLatin1(a);
  s.samples[0].systemB = QString::fromLatin1(b);
  return s;
}

}  // namespace

TEST(EETWorksheet, TenEqualDifferencesGiveTheReplacementAndTheNetTime) {
  const TEETFigures f = ComputeEETFigures(TenSamples());
  for (const QString& d : f.differences) EXPECT_EQ(d, "0.0123");
  EXPECT_EQ(f.total, "0.1230");
  EXPECT_TRUE(f.complete);
  EXPECT_EQ(f.correction, "0.0123");
  EXPECT_EQ(f.replacement, "10:15:30.1123");
  EXPECT_EQ(f.netTime, "1:05.43");
}

TEST(EETWorksheet, AnIncompleteSheetShowsItsTotalsButNoReplacement) {
  struct TCase {
    const char* what;
    int row;        // the row made incomplete (-1: none)
    const char* a;  // its System A text
    const char* missedB;
    TDateTime existing;
    const char *difference, *total, *correction, *replacement, *net;
  };
  const TDateTime start = StrToRunTime(QStringLiteral("10:14:24.68"));
  const TCase cases[] = {
      {"an empty row", 3, "", "10:15:30.1000", start, "", "0.1107", "0.0111", "", "N/A"},
      {"a row that is no time", 9, "10:14:3x", "10:15:30.1000", start, "", "0.1107", "0.0111", "", "N/A"},
      {"no System B time of the missed impulse", -1, nullptr, "", start, "0.0123", "0.1230", "0.0123", "",
       "N/A"},
      {"no existing time", -1, nullptr, "10:15:30.1000", 0, "0.0123", "0.1230", "0.0123", "10:15:30.1123",
       "N/A"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TEETSheet s = TenSamples();
    if (c.row >= 0) s.samples[c.row].systemA = QString::fromLatin1(c.a);
    s.missedSystemB = QString::fromLatin1(c.missedB);
    s.existing = c.existing;
    const TEETFigures f = ComputeEETFigures(s);
    EXPECT_EQ(f.differences[c.row >= 0 ? c.row : 0], c.difference);
    EXPECT_EQ(f.total, c.total);
    EXPECT_EQ(f.complete, c.row < 0);
    EXPECT_EQ(f.correction, c.correction);
    EXPECT_EQ(f.replacement, c.replacement);
    EXPECT_EQ(f.netTime, c.net);
  }
}

// Each difference and the correction are rounded half away from zero at p + 3 decimals (the
// timing rules' rounding), negatives alike; the total is the sum of the differences shown.
TEST(EETWorksheet, HalvesRoundAwayFromZeroAtEachPrecision) {
  struct TCase {
    int precision;
    const char* a;
    const char* b;
    const char *difference, *correction;
  };
  const TCase cases[] = {
      // Differences with more digits than shown.
      {0, "10:00:00.0445", "10:00:00", "0.045", "0.005"},
      {0, "10:00:00", "10:00:00.0445", "-0.045", "-0.005"},
      {0, "10:00:00.0444", "10:00:00", "0.044", "0.004"},
      {1, "10:00:00.12345", "10:00:00", "0.1235", "0.0124"},
      {2, "10:00:00.123455", "10:00:00", "0.12346", "0.01235"},
      {3, "10:00:00.123455", "10:00:00", "0.123455", "0.012346"},
      // Totals ending in 5 at the correction's last decimal: 0.1225 gives 0.0123, not 0.0122.
      {0, "10:00:00.045", "10:00:00", "0.045", "0.005"},
      {1, "10:00:00.1225", "10:00:00", "0.1225", "0.0123"},
      {1, "10:00:00", "10:00:00.1225", "-0.1225", "-0.0123"},
      {1, "10:00:00.1235", "10:00:00", "0.1235", "0.0124"},
      {2, "10:00:00.12345", "10:00:00", "0.12345", "0.01235"},
      {3, "10:00:00.123465", "10:00:00", "0.123465", "0.012347"},
      {3, "10:00:00.000005", "10:00:00", "0.000005", "0.000001"},
      {3, "10:00:00", "10:00:00.000005", "-0.000005", "-0.000001"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "p " << c.precision << ": " << c.a << " - " << c.b);
    const TEETFigures f = ComputeEETFigures(OneDifference(c.precision, c.a, c.b));
    EXPECT_EQ(f.differences[0], c.difference);
    EXPECT_EQ(f.total, c.difference);
    EXPECT_EQ(f.correction, c.correction);
    for (int i = 1; i < kEETSamples; ++i)
      EXPECT_EQ(f.differences[i].size(), c.precision + 5);  // "0." + p + 3
  }
}

TEST(EETWorksheet, TheTotalIsTheSumOfTheShownDifferences) {
  // Ten differences of 0.00015 s shown with four decimals are 0.0002 each: the sheet adds up to
  // 0.0020, not to the 0.0015 of the unrounded times.
  TEETSheet s = TenSamples();
  for (TEETRow& r : s.samples) r.systemA = r.systemB.left(r.systemB.size() - 4) + QStringLiteral("10015");
  const TEETFigures f = ComputeEETFigures(s);
  EXPECT_EQ(f.differences[0], "0.0002");
  EXPECT_EQ(f.total, "0.0020");
  EXPECT_EQ(f.correction, "0.0002");
}

TEST(EETWorksheet, NetTimeOfEitherMissingImpulseIsTruncatedToHundredths) {
  struct TCase {
    TEETMissing missing;
    const char* missedB;
    const char* existing;
    const char* net;
  };
  const TCase cases[] = {
      // Replacement 10:01:05.4321 + 0.0123 = 10:01:05.4444 after a start at 10:00:00.
      {TEETMissing::Finish, "10:01:05.4321", "10:00:00.0000", "1:05.44"},
      {TEETMissing::Finish, "10:01:05.4276", "10:00:00.0000", "1:05.43"},  // 1:05.4399
      // A missing start: the finish less the replacement 10:00:00.0123.
      {TEETMissing::Start, "10:00:00.0000", "10:01:05.4522", "1:05.43"},
      // The replacement after the finish: no net time.
      {TEETMissing::Start, "10:02:00.0000", "10:01:05.4522", "N/A"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.missedB);
    TEETSheet s = TenSamples();
    s.header.missing = c.missing;
    s.missedSystemB = QString::fromLatin1(c.missedB);
    s.existing = StrToRunTime(QString::fromLatin1(c.existing));
    EXPECT_EQ(ComputeEETFigures(s).netTime, c.net);
  }
}

TEST(EETWorksheet, MidnightBetweenTheSystemsOrBeforeTheReplacement) {
  TEETSheet s = TenSamples();
  // System A just after midnight, System B just before: 0.0123 s, not nearly a day less.
  s.samples[0] = {QStringLiteral("5"), QStringLiteral("0:00:00.0100"), QStringLiteral("23:59:59.9977")};
  s.samples[1] = {QStringLiteral("6"), QStringLiteral("23:59:59.9977"), QStringLiteral("0:00:00.0100")};
  s.missedSystemB = QStringLiteral("23:59:59.9900");
  s.existing = StrToRunTime(QStringLiteral("23:58:54.56"));
  TEETFigures f = ComputeEETFigures(s);
  EXPECT_EQ(f.differences[0], "0.0123");
  EXPECT_EQ(f.differences[1], "-0.0123");
  EXPECT_EQ(f.total, "0.0984");
  EXPECT_EQ(f.correction, "0.0098");
  // 23:59:59.9900 + 0.0098 is 23:59:59.9998; a larger correction passes midnight.
  EXPECT_EQ(f.replacement, "23:59:59.9998");
  s.samples[1] = s.samples[0];
  f = ComputeEETFigures(s);
  EXPECT_EQ(f.correction, "0.0123");
  // Full precision, as every time text of the program: hours and minutes of 0 are left out.
  EXPECT_EQ(f.replacement, "0.0023");
  // The run crosses midnight: 0:00:00.0023 - 23:58:54.56 is 1:05.4423.
  EXPECT_EQ(f.netTime, "1:05.44");
  // A negative correction takes a time just after midnight back into the day before.
  for (TEETRow& r : s.samples) std::swap(r.systemA, r.systemB);
  s.missedSystemB = QStringLiteral("0:00:00.0050");
  EXPECT_EQ(ComputeEETFigures(s).replacement, "23:59:59.9927");
}

TEST(EETWorksheet, TextsFollowTheSheetsPrecisionAndLeaveTheProgramsAlone) {
  const int before = TimeMicroDigits();
  for (int programs : {0, 3}) {
    SetTimeMicroDigits(programs);
    struct TCase {
      int precision;
      const char* text;
      const char* shown;  // "-": not a time
    };
    const TCase cases[] = {
        {0, " 10:15:30.1 ", "10:15:30.100"},
        {1, "10:15:30.1", "10:15:30.1000"},
        {3, "10:15:30.1", "10:15:30.100000"},
        {0, "10:15:30.12345", "10:15:30.12345"},
        {1, "   ", ""},
        {1, "10:61:00", "-"},
        {1, "DNF", "-"},
        {2, "abc", "-"},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.text);
      const std::optional<QString> shown = NormalizeEETTime(QString::fromLatin1(c.text), c.precision);
      if (QLatin1String(c.shown) == QLatin1String("-"))
        EXPECT_FALSE(shown.has_value());
      else
        EXPECT_EQ(shown.value_or(QStringLiteral("?")), c.shown);
    }
    TEETSheet s = TenSamples();
    s.precision = 3;
    EXPECT_EQ(ComputeEETFigures(s).replacement, "10:15:30.112300");
    EXPECT_EQ(TimeMicroDigits(), programs);
  }
  SetTimeMicroDigits(before);
}

TEST(EETWorksheet, CodesAndTheChiefsName) {
  EXPECT_EQ(EETGenderCode(Women), "F");
  EXPECT_EQ(EETGenderCode(Men), "M");
  EXPECT_EQ(EETGenderCode(Both), "");
  EXPECT_EQ(EETMissingCode(TEETMissing::Start), "S");
  EXPECT_EQ(EETMissingCode(TEETMissing::Finish), "F");
  const std::pair<const char*, const char*> names[] = {
      {"SMITH, Anna (USA)", "Anna SMITH"},
      {"SMITH, Anna", "Anna SMITH"},
      {"Anna Smith", "Anna Smith"},
      {"Anna Smith (USA)", "Anna Smith"},
      {"", ""},
  };
  for (const auto& [official, chief] : names)
    EXPECT_EQ(EETChiefName(QString::fromLatin1(official)), chief) << official;
}
