/*
 * Tests the time layer: turning typed text into TDateTime values, printing values back with a
 * chosen number of decimals, computing run times from start and finish times of day, the state
 * rules of TRunTime's setters and getters, splits, totals, ranking of result texts and the
 * time-of-day clock. Every test runs in a fixture that resets the process-wide settings before and
 * after it and keeps a scripted prompt, so messages meant for the user can be checked. Where
 * practical, expected values come from integer microseconds through local helpers rather than from
 * the code under test. Most tests are tables walked under SCOPED_TRACE, so a failure names its
 * row.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/Assert.h"
#include "common/Prompt.h"
#include "eventdata/TimeClass.h"

namespace {

// All durations and times of day in these tests are integer microseconds; kDay is 86,400,000,000,
// well inside int64_t, so sums and wraps below never overflow.
constexpr int64_t kUs = 1;
constexpr int64_t kMs = 1000 * kUs;
constexpr int64_t kSec = 1000 * kMs;
constexpr int64_t kMin = 60 * kSec;
constexpr int64_t kHour = 60 * kMin;
constexpr int64_t kDay = 24 * kHour;

// The exact text the run-time computation reports when a finish comes before its start outside the
// midnight window; tests compare it with prompt log entries and with exception messages.
const QString kFinishBeforeStart = "Finish time is earlier than the start time.";

// Process-wide settings back to their defaults, and a prompt that records what it is told.
class TimeClassTest : public ::testing::Test {
 protected:
  // Resetting on both sides keeps one test's changes to micro digits, the digits hook or the clock
  // from reaching the next test, even when an assertion leaves a test early.
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { ResetGlobals(); }
  static void ResetGlobals() {
    SetTimeMicroDigits(0);
    ClearRunTimeDigitsHook();
    SetTimeOfDayClock(nullptr);
  }
  // Only the texts of the logged entries, in logging order, so a test can compare them with a
  // plain vector.
  std::vector<QString> Messages() const {
    std::vector<QString> out;
    for (const auto& e : fPrompt.Log()) out.push_back(e.text);
    return out;
  }

  // Members are built in declaration order and destroyed in reverse, so fPrompt exists before
  // fScope is handed a reference to it and outlives it.
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

// Parses and converts to integer microseconds; a refused text propagates its ETimeConversion to
// the test.
int64_t Us(const QString& text) {
  return TimeToMicros(StrToRunTime(text));
}
// Short form used where tests compare stored TDateTime values directly.
TDateTime T(const QString& text) {
  return StrToRunTime(text);
}

// A time of day or duration written the canonical way, from integers alone.
std::string Canonical(int64_t micros, int fractionDigits) {
  // Hours are always printed, even when zero. For 3,723,456,789 µs: h = 1, m = 2, s = 3, frac =
  // 456,789, giving "1:02:03.456789" with six digits and "1:02:03.456" with three.
  const int64_t h = micros / kHour, m = micros / kMin % 60, s = micros / kSec % 60;
  const int64_t frac = micros % kSec;
  char buf[64];
  // Any digit count other than 6 prints milliseconds, dropping the last three microsecond digits.
  if (fractionDigits == 6)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%06lld", (long long)h, (long long)m, (long long)s,
                  (long long)frac);
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%03lld", (long long)h, (long long)m, (long long)s,
                  (long long)(frac / kMs));
  return buf;
}

// A run time as shown with two decimals, from integers alone.
std::string HundredthsText(int64_t micros) {
  // Cuts to hundredths first, so 59,999,000 µs gives hs = 5999 and "59.99"; 65,130,000 µs gives m
  // = 1, s = 5, c = 13 and "1:05.13". Leading units are left out while they are zero.
  const int64_t hs = micros / 10'000;
  const int64_t h = hs / 360'000, m = hs / 6000 % 60, s = hs / 100 % 60, c = hs % 100;
  char buf[64];
  if (h > 0)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%02lld", (long long)h, (long long)m, (long long)s,
                  (long long)c);
  else if (m > 0)
    std::snprintf(buf, sizeof buf, "%lld:%02lld.%02lld", (long long)m, (long long)s, (long long)c);
  else
    std::snprintf(buf, sizeof buf, "%lld.%02lld", (long long)s, (long long)c);
  return buf;
}

// ---------------------------------------------------------------- text to time

TEST_F(TimeClassTest, ParsesEveryAcceptedForm) {
  // Accepted shapes: a trailing dot alone, seconds only (even past 59, as in "75.5"), m:s, h:m:s,
  // leading zeros, surrounding whitespace, and up to six fraction digits; digits past the sixth
  // are dropped, not rounded, so ".1234567" keeps 123,456 µs.
  struct Case {
    const char* text;
    int64_t micros;
  };
  const Case cases[] = {
      {"12.", 12 * kSec},
      {"1:2", kMin + 2 * kSec},
      {"75.5", kMin + 15 * kSec + 500 * kMs},
      {"59.9995", 59 * kSec + 999 * kMs + 500},
      {"1:05.1", kMin + 5 * kSec + 100 * kMs},
      {"1:05.100", kMin + 5 * kSec + 100 * kMs},
      {"1:05.1234", kMin + 5 * kSec + 123 * kMs + 400},
      {"1:05.1234567", kMin + 5 * kSec + 123 * kMs + 456},  // past the sixth digit: dropped
      {"1:30.", kMin + 30 * kSec},
      {"1:02:03.456", kHour + 2 * kMin + 3 * kSec + 456 * kMs},
      {"1:02:03", kHour + 2 * kMin + 3 * kSec},
      {"1:02:03.", kHour + 2 * kMin + 3 * kSec},
      {"  0:00:05.120\t", 5 * kSec + 120 * kMs},
      {"0.", 0},
      {"000005.5", 5 * kSec + 500 * kMs},
      {"3599.9", 59 * kMin + 59 * kSec + 900 * kMs},
      {"86399.999", kDay - kMs},  // seconds only, just under a day
      {"23:59:59.999999", kDay - 1},
      {"59:59", 59 * kMin + 59 * kSec},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Us(c.text), c.micros);
    // Validity checking must agree with parsing on every accepted text.
    EXPECT_TRUE(IsValidRunTime(c.text));
  }
}

TEST_F(TimeClassTest, RefusesBadTextsWithTheirMessage) {
  struct Case {
    QString text;
    QString message;
  };
  const QString notValid = "\"%1\" is not a valid time.";
  const QString badChar = "\"%1\" is not a valid character in a time.";
  // A bare number with neither colon nor dot is refused, and the message quotes the trimmed text.
  // Fields out of range (minutes of 60, hours of 24 or more, a day of seconds) give the "not a
  // valid time" text; a misplaced or foreign character is named by itself. Digits outside 0-9 are
  // refused, and a character outside the basic plane is reported whole.
  const Case cases[] = {
      {"", "Field must have a valid time entered."},
      {"   ", "Field must have a valid time entered."},
      {"12", notValid.arg("12")},  // a bare number
      {" 12 ", notValid.arg("12")},
      {".5", notValid.arg(".5")},
      {".", notValid.arg(".")},
      {"DNQ", notValid.arg("DNQ")},
      {"-1.5", notValid.arg("-1.5")},
      {"1:60", notValid.arg("1:60")},
      {"60:00", notValid.arg("60:00")},
      {"24:00:00", notValid.arg("24:00:00")},
      {"25:00:00", notValid.arg("25:00:00")},
      {"1:60:00", notValid.arg("1:60:00")},
      {"86400.", notValid.arg("86400.")},  // a day is not a time
      {"99999999999999999999999.", notValid.arg("99999999999999999999999.")},
      {"1:2a", badChar.arg("a")},
      {"1::2", badChar.arg(":")},
      {"12:", badChar.arg(":")},
      {"1.5:30", badChar.arg(".")},
      {"1:05.12.3", badChar.arg(".")},
      {"1:2:3:4", badChar.arg(":")},
      {"1:.5", badChar.arg(":")},
      {"1 2.", badChar.arg(" ")},
      {"1,5.", badChar.arg(",")},
      {"1:05..", badChar.arg(".")},
      {QString::fromUtf8("1\u0663."), badChar.arg(QString::fromUtf8("\u0663"))},  // not 0-9
      {QString::fromUtf8("1\U0001F600."), badChar.arg(QString::fromUtf8("\U0001F600"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // try/catch rather than EXPECT_THROW, because the message of the exception has to be compared
    // as well.
    try {
      StrToRunTime(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ETimeConversion& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_FALSE(IsValidRunTime(c.text));
  }
}

// ---------------------------------------------------------------- time to text

TEST_F(TimeClassTest, PrintsFullPrecisionAndCutsDigits) {
  // full is RunTimeToStr under the given micro digits; d0 to d3 are RunTimeToStrDigits with that
  // many decimals. The full text always shows milliseconds, then at least microDigits further
  // digits and any nonzero microseconds: 123,400 µs past the second prints ".12340" with 2, but
  // ".1234" with 1 or 0. Fewer digits always truncate: 129 ms gives ".12" and ".1".
  struct Case {
    int64_t micros;
    int microDigits;
    const char* full;
    const char* d0;
    const char* d1;
    const char* d2;
    const char* d3;
  };
  const Case cases[] = {
      {0, 0, "0.000", "0", "0.0", "0.00", "0.000"},
      {5 * kMs, 0, "0.005", "0", "0.0", "0.00", "0.005"},
      {5 * kSec + 120 * kMs, 0, "5.120", "5", "5.1", "5.12", "5.120"},
      {10 * kSec, 0, "10.000", "10", "10.0", "10.00", "10.000"},
      {kMin + 5 * kSec, 0, "1:05.000", "1:05", "1:05.0", "1:05.00", "1:05.000"},
      {kMin + 5 * kSec + 129 * kMs, 0, "1:05.129", "1:05", "1:05.1", "1:05.12", "1:05.129"},
      {kMin + 5 * kSec + 123 * kMs + 400, 0, "1:05.1234", "1:05", "1:05.1", "1:05.12", "1:05.123"},
      {kMin + 5 * kSec + 123 * kMs + 456, 0, "1:05.123456", "1:05", "1:05.1", "1:05.12", "1:05.123"},
      {kMin + 5 * kSec + 123 * kMs, 2, "1:05.12300", "1:05", "1:05.1", "1:05.12", "1:05.123"},
      {kMin + 5 * kSec + 123 * kMs, 3, "1:05.123000", "1:05", "1:05.1", "1:05.12", "1:05.123"},
      {kMin + 5 * kSec + 123 * kMs + 400, 2, "1:05.12340", "1:05", "1:05.1", "1:05.12", "1:05.123"},
      {kMin + 5 * kSec + 123 * kMs + 400, 1, "1:05.1234", "1:05", "1:05.1", "1:05.12", "1:05.123"},
      {10 * kMin, 0, "10:00.000", "10:00", "10:00.0", "10:00.00", "10:00.000"},
      {kHour + 2 * kMin + 3 * kSec + 456 * kMs, 0, "1:02:03.456", "1:02:03", "1:02:03.4", "1:02:03.45",
       "1:02:03.456"},
      {10 * kHour, 0, "10:00:00.000", "10:00:00", "10:00:00.0", "10:00:00.00", "10:00:00.000"},
      {kDay - 1, 0, "23:59:59.999999", "23:59:59", "23:59:59.9", "23:59:59.99", "23:59:59.999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full);
    const TDateTime t = MicrosToTime(c.micros);
    // Digits given by the caller: the same text whatever the program's setting is.
    SetTimeMicroDigits(3 - c.microDigits);
    EXPECT_EQ(RunTimeToStrMicroDigits(t, c.microDigits), c.full);
    SetTimeMicroDigits(c.microDigits);
    EXPECT_EQ(RunTimeToStr(t), c.full);
    EXPECT_EQ(RunTimeToStrDigits(t, 0), c.d0);
    EXPECT_EQ(RunTimeToStrDigits(t, 1), c.d1);
    EXPECT_EQ(RunTimeToStrDigits(t, 2), c.d2);
    // The hundredths printer must match the two-decimal output in every row.
    EXPECT_EQ(RunTimeToHundredths(t), c.d2);
    EXPECT_EQ(RunTimeToStrDigits(t, 3), c.d3);
    // The full text reads back as the same value whatever MicroDigits is.
    EXPECT_EQ(Us(RunTimeToStr(t)), c.micros);
  }
  // No time prints as an empty string from each of these printers.
  EXPECT_EQ(RunTimeToStr(NoTime), "");
  EXPECT_EQ(RunTimeToStrMicroDigits(NoTime, 1), "");
  EXPECT_EQ(RunTimeToHundredths(NoTime), "");
}

// Covers 7,200,001 values; both the parsed microseconds and the reprinted text must match the
// integer-built text.
TEST_F(TimeClassTest, EveryMillisecondOfTwoHoursPrintsBackAsItself) {
  // Expected texts are written from integers: "s.zzz", "m:ss.zzz", "h:mm:ss.zzz".
  int failures = 0;
  char buf[32];
  for (int64_t ms = 0; ms <= 2 * 3'600'000; ++ms) {
    const int64_t h = ms / 3'600'000, m = ms / 60'000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    int n;
    if (h > 0)
      n = std::snprintf(buf, sizeof buf, "%d:%02d:%02d.%03d", int(h), int(m), int(s), int(z));
    else if (m > 0)
      n = std::snprintf(buf, sizeof buf, "%d:%02d.%03d", int(m), int(s), int(z));
    else
      n = std::snprintf(buf, sizeof buf, "%d.%03d", int(s), int(z));
    const QString text = QString::fromLatin1(buf, n);
    const TDateTime t = StrToRunTime(text);
    if (TimeToMicros(t) != ms * kMs || RunTimeToStr(t) != text) {
      // Only the first ten mismatches are reported, to keep output bounded; the count at the end
      // still fails the test.
      if (++failures <= 10) ADD_FAILURE() << buf << " printed as " << RunTimeToStr(t).toStdString();
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(TimeClassTest, RandomMicrosecondTimesRoundTripWithEveryMicroDigits) {
  // A fixed seed keeps the draws the same on every run, so a failure can be reproduced.
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int64_t> any(0, kDay - 1);
  // 50,000 random microsecond times of day for each micro digits setting from 0 to 3; ASSERT stops
  // at the first mismatch, so one bad value is not reported thousands of times.
  for (int digits = 0; digits <= 3; ++digits) {
    SetTimeMicroDigits(digits);
    for (int i = 0; i < 50'000; ++i) {
      const int64_t us = any(rng);
      const QString text = RunTimeToStr(MicrosToTime(us));
      ASSERT_EQ(Us(text), us) << text.toStdString();
      ASSERT_EQ(RunTimeToStr(T(text)), text);
    }
  }
}

// ---------------------------------------------------------------- run time computation

TEST_F(TimeClassTest, RunTimeCasesIncludingTheMidnightWindow) {
  // message marks rows where the run must be refused: the prompt gets kFinishBeforeStart once and
  // the run is stored as 0. A finish earlier than its start counts as crossing midnight only when
  // the wrapped gap is under five minutes: 23:55:00.01 to 0:00:00 is 299.99 s and kept, while
  // 23:57 to 0:02 is exactly 300 s and refused. Results are cut to hundredths, so 65.129 s shows
  // as 1:05.12, while an exact 65.13 s must not lose its last hundredth.
  struct Case {
    const char* start;
    const char* finish;
    const char* run;
    bool message;
  };
  const Case cases[] = {
      {"10:00:00", "10:01:05.13", "1:05.13", false},   // not 1:05.12
      {"10:00:00", "10:01:05.129", "1:05.12", false},  // truncated, never rounded
      {"10:00:00.001", "10:01:05.13", "1:05.12", false},
      {"8:15:22.337", "8:16:27.467", "1:05.13", false},
      {"12:00:00", "12:00:00", "0.00", false},
      {"23:59:00.00", "0:02:00.00", "3:00.00", false},  // across midnight
      {"23:55:00.01", "0:00:00", "4:59.99", false},     // just inside the window
      {"23:57:00", "0:02:00", "0.00", true},            // exactly the window: refused
      {"23:00:00", "0:10:00", "0.00", true},
      {"12:00:01", "12:00:00", "0.00", true},
      {"0:00:00", "23:59:59.999", "23:59:59.99", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " -> " + c.finish);
    fPrompt.ClearLog();
    TRunTime rt;
    rt.SetRacerStart(1, c.start);
    rt.SetRacerFinish(1, c.finish);
    // The state becomes Timed once both times are set, even when the run is refused.
    EXPECT_EQ(rt.GetRacerState(1), TRacerState::Timed);
    EXPECT_EQ(rt.GetRunTime(1), c.run);
    // With micro digits at 0 the full printer shows three decimals, so the stored run is exactly
    // the hundredths value: "1:05.13" is stored as 1:05.130.
    EXPECT_EQ(RunTimeToStr(rt.RunResult()[1]), QString(c.run) + "0");
    if (c.message) {
      ASSERT_EQ(fPrompt.Log().size(), 1u);
      EXPECT_EQ(fPrompt.Log()[0].text, kFinishBeforeStart);
      EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
    } else {
      EXPECT_TRUE(fPrompt.Log().empty());
    }
    // Setting the state recomputes without telling anybody.
    fPrompt.ClearLog();
    // Setting the state recomputes the run from the stored times but must not prompt again.
    rt.SetRacerState(1, TRacerState::Timed);
    EXPECT_EQ(rt.GetRunTime(1), c.run);
    EXPECT_TRUE(fPrompt.Log().empty());
  }
}

// Each draw is a millisecond time of day about 70% of the time and a microsecond one otherwise.
// The finish is random in 10% of draws, otherwise the start plus a run of up to three minutes or
// up to three hours, wrapped at midnight. The reference below keeps forward gaps, accepts a
// wrapped gap under five minutes, and otherwise expects 0 with one message. Example: start
// 23:59:00, finish 0:01:30 gives a wrapped gap of 150 s, which is accepted.
TEST_F(TimeClassTest, RandomStartFinishPairsStoreTheExactDifferenceTruncated) {
  std::mt19937_64 rng(77);
  std::uniform_int_distribution<int64_t> tod(0, kDay - 1);
  std::uniform_int_distribution<int64_t> shortRun(0, 3 * kMin);
  std::uniform_int_distribution<int64_t> longRun(0, 3 * kHour);
  std::uniform_int_distribution<int> pick(0, 9);
  int negatives = 0;
  for (int i = 0; i < 100'000; ++i) {
    // Times of day to the millisecond (as timers give them) or to the microsecond.
    const int digits = pick(rng) < 7 ? 3 : 6;
    const int64_t unit = digits == 3 ? kMs : kUs;
    // Rounding down to the unit makes the value exactly what Canonical prints with that many
    // digits, so the text and the integer agree.
    const int64_t s = tod(rng) / unit * unit;
    const int kind = pick(rng);
    int64_t f;
    if (kind == 0)
      f = tod(rng) / unit * unit;  // anything, often before the start
    else
      f = (s + (kind < 5 ? shortRun(rng) : longRun(rng)) / unit * unit) % kDay;

    // The reference, in integers.
    int64_t expected;
    bool negative = false;
    if (s <= f)
      expected = f - s;
    else if (f + kDay - s < 5 * kMin)
      expected = f + kDay - s;
    else
      expected = 0, negative = true;
    // Truncation to hundredths: 65,129,000 µs becomes 65,120,000 µs.
    expected -= expected % (10 * kMs);
    negatives += negative;

    const std::string startText = Canonical(s, digits), finishText = Canonical(f, digits);
    fPrompt.ClearLog();
    TRunTime rt;
    rt.SetRacerStart(2, QString::fromStdString(startText));
    rt.SetRacerFinish(2, QString::fromStdString(finishText));
    ASSERT_EQ(TimeToMicros(rt.RunResult()[2]), expected) << startText << " -> " << finishText;
    // The stored double must also equal the one MicrosToTime builds, not just convert to the same
    // microseconds.
    ASSERT_EQ(rt.RunResult()[2], MicrosToTime(expected)) << startText << " -> " << finishText;
    ASSERT_EQ(rt.GetRunTime(2).toStdString(), HundredthsText(expected)) << startText << " -> " << finishText;
    // Exactly one message for a refused pair, none otherwise.
    ASSERT_EQ(fPrompt.Log().size(), negative ? 1u : 0u) << startText << " -> " << finishText;

    // A difference taken in floating point still reads as the exact microseconds.
    if (s <= f) {
      // Subtracting two converted times in floating point must still come back as the exact
      // integer difference.
      ASSERT_EQ(TimeToMicros(MicrosToTime(f) - MicrosToTime(s)), f - s);
    }

    // The same times handed over as values, as the event file gives them back.
    TRunTime raw;
    // The same pair given as stored values instead of text must produce the same run.
    raw.Init(1, TRacerState::Timed, MicrosToTime(s), MicrosToTime(f), NoTime);
    ASSERT_EQ(TimeToMicros(raw.RunResult()[1]), expected) << startText << " -> " << finishText;
  }
  // Refused pairs come from the random finishes and also from long runs that wrap past midnight by
  // five minutes or more, since the reference treats those as negative too; over 100,000 draws
  // this comfortably exceeds 1000.
  EXPECT_GT(negatives, 1000);  // the refused side was exercised too
}

TEST_F(TimeClassTest, MissingStartOrFinishGivesNoRunTime) {
  // A missing start or finish gives no run and no message; negative values are treated as missing
  // too.
  EXPECT_EQ(CalcRunTime(NoTime, T("10:00:00"), kFinishBeforeStart), NoTime);
  EXPECT_EQ(CalcRunTime(T("10:00:00"), NoTime, kFinishBeforeStart), NoTime);
  EXPECT_EQ(CalcRunTime(-0.5, -0.25, kFinishBeforeStart), NoTime);

  TRunTime rt;
  // A Timed run given through Init ignores the run time passed in and is computed, so a missing
  // start or finish leaves it empty even with 1:00 supplied; the total is empty as soon as one run
  // is.
  rt.Init(1, TRacerState::Timed, NoTime, T("10:00:00"), T("1:00"));
  EXPECT_EQ(rt.RunResult()[1], NoTime);
  rt.Init(2, TRacerState::Timed, T("10:00:00"), NoTime, T("1:00"));
  EXPECT_EQ(rt.RunResult()[2], NoTime);
  EXPECT_EQ(rt.GetRunTime(1), "");
  EXPECT_EQ(rt.GetRunTime(2), "");
  EXPECT_EQ(rt.Total(), "");
  EXPECT_TRUE(fPrompt.Log().empty());
}

TEST_F(TimeClassTest, TimedRunWithoutRunTimeIsComputedWhenShown) {
  TRunTime rt;
  rt.Init(1, TRacerState::Timed, T("10:00:00"), T("10:01:00.5"), NoTime);
  // RunResult() gives writable access, which lets the test clear the stored run the way a raw
  // write would.
  rt.RunResult()[1] = NoTime;  // as a raw write would leave it
  // Showing a Timed run with no stored result computes it from start and finish and stores it:
  // 10:01:00.5 minus 10:00:00 is 1:00.50.
  EXPECT_EQ(rt.GetRunTime(1), "1:00.50");
  EXPECT_EQ(rt.RunResult()[1], T("1:00.5"));

  // A negative run found while showing is reported once and shown as 0.
  rt.FinishTOD()[1] = T("9:00:00");
  rt.RunResult()[1] = NoTime;
  EXPECT_EQ(rt.GetRunTime(1), "0.00");
  // The first call stores 0, so the second finds a result and prompts no more; the log holds a
  // single message.
  EXPECT_EQ(rt.GetRunTime(1), "0.00");
  EXPECT_EQ(Messages(), std::vector<QString>{kFinishBeforeStart});
}

TEST_F(TimeClassTest, RaiseModeRefusesANegativeRunAndLeavesTheRunAlone) {
  TRunTime rt;
  // In Raise mode a negative run throws ENegativeRunTime carrying the same text instead of
  // prompting, and the run must keep every value it had before the call.
  rt.SetNegativeRunReport(TNegativeRunReport::Raise);
  rt.SetRacerStart(1, "10:00:00");
  rt.SetRacerFinish(1, "10:01:00");
  const TRunTime before = rt;
  try {
    rt.SetRacerFinish(1, "9:59:00");
    ADD_FAILURE() << "no exception";
  } catch (const ENegativeRunTime& e) {
    EXPECT_EQ(e.Message(), kFinishBeforeStart);
  }
  EXPECT_TRUE(rt.Match(before));
  // A start moved after the stored finish is refused the same way.
  EXPECT_THROW(rt.SetRacerStart(1, "10:02:00"), ENegativeRunTime);
  EXPECT_TRUE(rt.Match(before));
  EXPECT_THROW(CalcRunTime(T("1:00:00"), T("0:30:00"), "bad", TNegativeRunReport::Raise), ENegativeRunTime);
  // No message, no exception: setting the state stays silent.
  rt.FinishTOD()[1] = T("9:00:00");
  EXPECT_NO_THROW(rt.SetRacerState(1, TRacerState::Timed));
  EXPECT_EQ(rt.RunResult()[1], 0.0);
  EXPECT_TRUE(fPrompt.Log().empty());
}

// ---------------------------------------------------------------- states and setters

enum class TSetter { RunTime, Start, StartNoCalc, Finish, Split };
// Sets: the state becomes the row's target and the run changes. NoOp: the call returns and nothing
// changes. Conversion and IllegalCall: the named exception with the row's message, and nothing
// changes.
enum class TOutcome { Sets, NoOp, Conversion, IllegalCall };

// One run in a given state with start 10:00:00, finish 10:01:05.13, run time 1:05.13 (or
// 1:00.00 for a hand entry) and split 1 at 10:00:30.5.
TRunTime RunIn(TRacerState state, int run) {
  // Only the given run is filled; the other run keeps its default state, DNS with no start, which
  // the table loop checks afterwards. The false argument leaves the run in time-of-day split mode.
  TRunTime rt;
  TSplitTimeArray splits;
  splits[1] = StrToRunTime("10:00:30.5");
  const TDateTime runTime = state == TRacerState::HandEntry ? StrToRunTime("1:00") : StrToRunTime("1:05.13");
  rt.Init(run, state, StrToRunTime("10:00:00"), StrToRunTime("10:01:05.13"), runTime, false, splits);
  return rt;
}

TEST_F(TimeClassTest, StateBySetterTable) {
  using S = TRacerState;
  struct Case {
    S from;
    TSetter setter;
    int run;
    const char* text;
    TOutcome outcome;
    S to;                 // for Sets
    const char* message;  // for failures
  };
  // Hand entry of a run time is allowed only in the HandEntry state, and start, finish and split
  // times are refused in that state.
  const char* runNeedsEET = "Cannot manually set the run time unless \"EET\" is checked.";
  const char* startEET = "Cannot manually set the start time when \"EET\" is checked.";
  const char* finishEET = "Cannot manually set the finish time when \"EET\" is checked.";
  const char* splitEET = "Cannot manually set the split time when \"EET\" is checked.";
  const char* empty = "Field must have a valid time entered.";
  // Words are read case-insensitively and trimmed. DNQ is accepted only for run 2; on run 1 it is
  // "not a valid time". A start accepts DNS, NPS and DNQ but refuses DNF and DSQ, and a start time
  // typed on a DNS, DNQ or NPS run makes it DNF. A finish accepts DNF and DSQ, and a finish time
  // on a DNF or DSQ run makes it Timed. Runs that cannot take a finish or split ignore the call,
  // whatever the text.
  const Case cases[] = {
      // Hand entry of a run time.
      {S::Timed, TSetter::RunTime, 1, "1:00", TOutcome::IllegalCall, S::Timed, runNeedsEET},
      {S::DNS, TSetter::RunTime, 1, "DNF", TOutcome::IllegalCall, S::DNS, runNeedsEET},
      {S::OnCourse, TSetter::RunTime, 2, "1:00", TOutcome::IllegalCall, S::DNS, runNeedsEET},
      {S::HandEntry, TSetter::RunTime, 1, "1:05.129", TOutcome::Sets, S::HandEntry, nullptr},
      {S::HandEntry, TSetter::RunTime, 1, "dnf", TOutcome::Sets, S::DNF, nullptr},
      {S::HandEntry, TSetter::RunTime, 1, " DSQ ", TOutcome::Sets, S::DSQ, nullptr},
      {S::HandEntry, TSetter::RunTime, 1, "Nps", TOutcome::Sets, S::NPS, nullptr},
      {S::HandEntry, TSetter::RunTime, 1, "DNS", TOutcome::Sets, S::DNS, nullptr},
      {S::HandEntry, TSetter::RunTime, 2, "dnq", TOutcome::Sets, S::DNQ, nullptr},
      {S::HandEntry, TSetter::RunTime, 1, "DNQ", TOutcome::Conversion, S::DNS,
       "\"DNQ\" is not a valid time."},
      {S::HandEntry, TSetter::RunTime, 1, "", TOutcome::Conversion, S::DNS, empty},
      {S::HandEntry, TSetter::RunTime, 1, "1:2x", TOutcome::Conversion, S::DNS,
       "\"x\" is not a valid character in a time."},
      // Start.
      {S::DNS, TSetter::Start, 1, "10:00:00", TOutcome::Sets, S::DNF, nullptr},
      {S::DNQ, TSetter::Start, 2, "10:00:00", TOutcome::Sets, S::DNF, nullptr},
      {S::NPS, TSetter::Start, 1, "10:00:00", TOutcome::Sets, S::DNF, nullptr},
      {S::OnCourse, TSetter::Start, 1, "10:00:01", TOutcome::Sets, S::OnCourse, nullptr},
      {S::DSQ, TSetter::Start, 1, "10:00:01", TOutcome::Sets, S::DSQ, nullptr},
      {S::Timed, TSetter::Start, 1, "10:00:01", TOutcome::Sets, S::Timed, nullptr},
      {S::Timed, TSetter::Start, 1, "dns", TOutcome::Sets, S::DNS, nullptr},
      {S::HandEntry, TSetter::Start, 1, "DNS", TOutcome::Sets, S::DNS, nullptr},
      {S::Timed, TSetter::Start, 1, "nps", TOutcome::Sets, S::NPS, nullptr},
      {S::Timed, TSetter::Start, 2, "DNQ", TOutcome::Sets, S::DNQ, nullptr},
      {S::Timed, TSetter::Start, 1, "DNQ", TOutcome::Conversion, S::DNS, "\"DNQ\" is not a valid time."},
      {S::DNF, TSetter::Start, 1, "dsq", TOutcome::Conversion, S::DNS,
       "\"dsq\" is not valid for a start time."},
      {S::Timed, TSetter::Start, 1, "DNF", TOutcome::Conversion, S::DNS,
       "\"DNF\" is not valid for a start time."},
      {S::HandEntry, TSetter::Start, 1, "10:00", TOutcome::IllegalCall, S::DNS, startEET},
      {S::HandEntry, TSetter::Start, 1, "NPS", TOutcome::IllegalCall, S::DNS, startEET},
      {S::DNS, TSetter::Start, 1, "abc", TOutcome::Conversion, S::DNS, "\"abc\" is not a valid time."},
      {S::Timed, TSetter::Start, 1, "", TOutcome::Conversion, S::DNS, empty},
      {S::DNS, TSetter::StartNoCalc, 1, "10:00:00", TOutcome::Sets, S::DNF, nullptr},
      {S::HandEntry, TSetter::StartNoCalc, 1, "9:00", TOutcome::IllegalCall, S::DNS, startEET},
      // Finish: only DNF, DSQ and Timed runs take one.
      {S::DNS, TSetter::Finish, 1, "10:02:00", TOutcome::NoOp, S::DNS, nullptr},
      {S::OnCourse, TSetter::Finish, 1, "10:02:00", TOutcome::NoOp, S::DNS, nullptr},
      {S::DNQ, TSetter::Finish, 2, "10:02:00", TOutcome::NoOp, S::DNS, nullptr},
      {S::NPS, TSetter::Finish, 1, "10:02:00", TOutcome::NoOp, S::DNS, nullptr},
      {S::DNS, TSetter::Finish, 1, "rubbish", TOutcome::NoOp, S::DNS, nullptr},
      {S::HandEntry, TSetter::Finish, 1, "10:02:00", TOutcome::IllegalCall, S::DNS, finishEET},
      {S::DNF, TSetter::Finish, 1, "10:01:05.13", TOutcome::Sets, S::Timed, nullptr},
      {S::DSQ, TSetter::Finish, 1, "10:01:05.13", TOutcome::Sets, S::Timed, nullptr},
      {S::Timed, TSetter::Finish, 1, "dsq", TOutcome::Sets, S::DSQ, nullptr},
      {S::Timed, TSetter::Finish, 2, "DNF", TOutcome::Sets, S::DNF, nullptr},
      {S::Timed, TSetter::Finish, 1, "DNS", TOutcome::Conversion, S::DNS,
       "\"DNS\" is not valid for a finish time."},
      {S::DNF, TSetter::Finish, 1, "nps", TOutcome::Conversion, S::DNS,
       "\"nps\" is not valid for a finish time."},
      {S::DSQ, TSetter::Finish, 2, "DNQ", TOutcome::Conversion, S::DNS,
       "\"DNQ\" is not valid for a finish time."},
      {S::Timed, TSetter::Finish, 1, "1:0x", TOutcome::Conversion, S::DNS,
       "\"x\" is not a valid character in a time."},
      {S::DNF, TSetter::Finish, 1, "", TOutcome::Conversion, S::DNS, empty},
      // Splits: only OnCourse and Timed runs take one.
      {S::HandEntry, TSetter::Split, 1, "10:00:40", TOutcome::IllegalCall, S::DNS, splitEET},
      {S::DNS, TSetter::Split, 1, "10:00:40", TOutcome::NoOp, S::DNS, nullptr},
      {S::DNF, TSetter::Split, 1, "10:00:40", TOutcome::NoOp, S::DNS, nullptr},
      {S::DSQ, TSetter::Split, 1, "10:00:40", TOutcome::NoOp, S::DNS, nullptr},
      {S::OnCourse, TSetter::Split, 1, "10:00:40", TOutcome::Sets, S::OnCourse, nullptr},
      {S::Timed, TSetter::Split, 2, "10:00:40", TOutcome::Sets, S::Timed, nullptr},
      {S::Timed, TSetter::Split, 1, "10:00:4O", TOutcome::Conversion, S::DNS,
       "\"O\" is not a valid character in a time."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << int(c.from) << " setter " << int(c.setter) << " run "
                                      << c.run << " text '" << c.text << "'");
    // A fresh copy per row, compared against `before` to see whether anything changed.
    TRunTime rt = RunIn(c.from, c.run);
    const TRunTime before = rt;
    auto call = [&] {
      switch (c.setter) {
        case TSetter::RunTime:
          rt.SetRunTime(c.run, c.text);
          break;
        case TSetter::Start:
          rt.SetRacerStart(c.run, c.text);
          break;
        case TSetter::StartNoCalc:
          rt.SetRacerStartNoCalc(c.run, c.text, true);
          break;
        case TSetter::Finish:
          rt.SetRacerFinish(c.run, c.text);
          break;
        case TSetter::Split:
          rt.SetRacerSplit(c.run, 2, c.text);
          break;
      }
    };
    switch (c.outcome) {
      case TOutcome::Sets:
        call();
        EXPECT_EQ(rt.GetRacerState(c.run), c.to);
        // Match must report a difference for every accepted change, even a one-second start shift
        // on an OnCourse run.
        EXPECT_FALSE(rt.Match(before));
        // States without a time must carry no run result.
        if (IsNoTimeState(c.to)) {
          EXPECT_EQ(rt.RunResult()[c.run], NoTime);
        }
        break;
      case TOutcome::NoOp:
        call();
        EXPECT_TRUE(rt.Match(before));
        break;
      case TOutcome::Conversion:
        try {
          call();
          ADD_FAILURE() << "no exception";
        } catch (const ETimeConversion& e) {
          EXPECT_EQ(e.Message(), c.message);
        }
        // A refused text must leave every field of the run as it was.
        EXPECT_TRUE(rt.Match(before)) << "a failed conversion changed the run";
        break;
      case TOutcome::IllegalCall:
        try {
          call();
          ADD_FAILURE() << "no exception";
        } catch (const ETimeIllegalCall& e) {
          EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_TRUE(rt.Match(before));
        break;
    }
    // The other run is never touched.
    const int other = 3 - c.run;
    EXPECT_EQ(rt.GetRacerState(other), TRacerState::DNS);
    EXPECT_EQ(rt.StartTOD()[other], NoTime);
  }
}

TEST_F(TimeClassTest, SettersStoreTheirValues) {
  TRunTime rt = RunIn(TRacerState::HandEntry, 1);
  rt.SetRunTime(1, "1:05.129");
  // A hand-entered run is cut to hundredths when stored: 1:05.129 becomes 1:05.12.
  EXPECT_EQ(rt.RunResult()[1], T("1:05.12"));  // truncated to hundredths
  EXPECT_EQ(rt.GetRunTime(1), "1:05.12");

  rt = RunIn(TRacerState::Timed, 1);
  rt.SetRacerStart(1, "10:00:01");
  // 10:01:05.13 minus 10:00:01 gives 1:04.13.
  EXPECT_EQ(rt.GetRunTime(1), "1:04.13");
  // With true the start is stored without recomputing the run; with false the text is only
  // checked.
  rt.SetRacerStartNoCalc(1, "10:00:02", true);
  EXPECT_EQ(rt.StartTOD()[1], T("10:00:02"));
  EXPECT_EQ(rt.GetRunTime(1), "1:04.13");  // no recomputation
  rt.SetRacerStartNoCalc(1, "10:00:03", false);
  EXPECT_EQ(rt.StartTOD()[1], T("10:00:02"));  // checked, not stored
  rt.SetRacerFinish(1, "10:01:10.999");
  EXPECT_EQ(rt.FinishTOD()[1], T("10:01:10.999"));
  // The finish uses the start stored without recomputation: 10:01:10.999 minus 10:00:02 is 68.999
  // s, shown truncated as 1:08.99.
  EXPECT_EQ(rt.GetRunTime(1), "1:08.99");

  // Typing a word leaves the times; a time typed later brings the run back.
  rt.SetRacerFinish(1, "DNF");
  EXPECT_EQ(rt.FinishTOD()[1], T("10:01:10.999"));
  rt.SetRacerFinish(1, "10:01:12");
  EXPECT_EQ(rt.GetRunTime(1), "1:10.00");
  EXPECT_TRUE(fPrompt.Log().empty());

  // A finish before the start: told once, run time 0.
  rt.SetRacerFinish(1, "9:00:00");
  EXPECT_EQ(rt.GetRunTime(1), "0.00");
  EXPECT_EQ(Messages(), std::vector<QString>{kFinishBeforeStart});
}

// Each row reads run 2 built by RunIn. Starts print in full with three decimals; finishes show
// only for DNF, DSQ (as the word) and Timed; split 1 shows only for OnCourse and Timed; net split
// 1 shows for every state except DNS, DNQ and NPS. Distance shows the run as seconds only for a
// hand entry (1:00 reads "60.00"), the word for DNS and DSQ, and nothing otherwise.
TEST_F(TimeClassTest, GettersByState) {
  using S = TRacerState;
  struct Case {
    S state;
    const char* runTime;
    const char* start;
    const char* finish;
    const char* split;
    const char* netSplit;
    const char* distance;
  };
  const Case cases[] = {
      {S::DNS, "DNS", "DNS", "", "", "", "DNS"},
      {S::OnCourse, "", "10:00:00.000", "", "10:00:30.500", "30.50", ""},
      {S::DNF, "DNF", "10:00:00.000", "DNF", "", "30.50", ""},
      {S::DSQ, "DSQ", "10:00:00.000", "DSQ", "", "30.50", "DSQ"},
      {S::Timed, "1:05.13", "10:00:00.000", "10:01:05.130", "10:00:30.500", "30.50", ""},
      {S::HandEntry, "1:00.00", "", "", "", "30.50", "60.00"},
      {S::DNQ, "DNQ", "DNQ", "", "", "", ""},
      {S::NPS, "NPS", "NPS", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    TRunTime rt = RunIn(c.state, 2);
    EXPECT_EQ(rt.GetRunTime(2), c.runTime);
    EXPECT_EQ(rt.GetRacerStart(2), c.start);
    EXPECT_EQ(rt.GetRacerFinish(2), c.finish);
    EXPECT_EQ(rt.GetRacerSplit(2, 1), c.split);
    EXPECT_EQ(rt.GetNetSplit(2, 1), c.netSplit);
    EXPECT_EQ(rt.GetRacerSplit(2, 2), "");
    EXPECT_EQ(rt.GetDistance(2), c.distance);
    // The state text is the word for the no-time states and empty for the others.
    EXPECT_EQ(RacerStateText(c.state), IsNoTimeState(c.state) ? c.runTime : "");
  }
  // A start outside the day is not shown.
  TRunTime rt;
  // 1.25 lies past the end of the day, so the start is not printed.
  rt.Init(1, TRacerState::DNF, 1.25, NoTime, NoTime);
  EXPECT_EQ(rt.GetRacerStart(1), "");
  // The run of a hand entry not yet typed shows nothing.
  rt.Init(1, TRacerState::HandEntry, NoTime, NoTime, NoTime);
  EXPECT_EQ(rt.GetRunTime(1), "");
}

TEST_F(TimeClassTest, DigitsHookDecidesRunTimeDecimalsButNotTotals) {
  TRunTime rt = RunIn(TRacerState::Timed, 1);
  rt.Copy(RunIn(TRacerState::Timed, 2), 2);
  // The hook chooses how many decimals GetRunTime shows (1 gives "1:05.1", 0 gives "1:05"); totals
  // keep two decimals, 1:05.13 twice being 2:10.26. Without a hook two decimals are shown, and 4
  // breaks an assertion.
  SetRunTimeDigitsHook([](int& digits) { digits = 1; });  // a cross-country race
  EXPECT_EQ(rt.GetRunTime(1), "1:05.1");
  EXPECT_EQ(rt.Total(), "2:10.26");
  SetRunTimeDigitsHook([](int& digits) { digits = 0; });
  EXPECT_EQ(rt.GetRunTime(2), "1:05");
  ClearRunTimeDigitsHook();
  EXPECT_EQ(rt.GetRunTime(1), "1:05.13");
  SetRunTimeDigitsHook([](int& digits) { digits = 4; });
  EXPECT_THROW(rt.GetRunTime(1), EAssertionFailed);
}

TEST_F(TimeClassTest, TotalsBestJumpAndDistance) {
  TRunTime rt;
  // Total is the sum of both runs and is empty while either is missing, DSQ or zero. 59.999 s is
  // kept as 59.99 and 60.016 s as 1:00.01, summing to 2:00.00; a hand entry of 1:00:00.5 plus
  // 59.99 gives 1:01:00.49.
  rt.SetRacerStart(1, "10:00:00");
  rt.SetRacerFinish(1, "10:00:59.999");  // 59.99
  EXPECT_EQ(rt.Total(), "");             // run 2 missing
  rt.SetRacerStart(2, "13:00:00");
  rt.SetRacerFinish(2, "13:01:00.016");  // 1:00.01
  EXPECT_EQ(rt.Total(), "2:00.00");
  rt.SetRacerState(2, TRacerState::HandEntry);
  rt.SetRunTime(2, "1:00:00.5");
  EXPECT_EQ(rt.Total(), "1:01:00.49");
  rt.SetRunTime(2, "DSQ");
  EXPECT_EQ(rt.Total(), "");
  rt.SetRacerState(2, TRacerState::HandEntry);
  rt.RunResult()[2] = 0;
  EXPECT_EQ(rt.Total(), "");  // a zero run is no run

  // Jumps: distances in metres are held as seconds.
  TRunTime jump;
  EXPECT_EQ(jump.Best(), "");
  jump.SetRacerState(1, TRacerState::HandEntry);
  jump.SetRunTime(1, "85.5");
  EXPECT_EQ(jump.Best(), "85.50");
  EXPECT_EQ(jump.GetDistance(1), "85.50");
  jump.SetRacerState(2, TRacerState::HandEntry);
  jump.SetRunTime(2, "1:30.25");  // 90.25 m
  EXPECT_EQ(jump.Best(), "90.25");
  jump.SetRunTime(2, "DSQ");
  EXPECT_EQ(jump.Best(), "85.50");
  EXPECT_EQ(jump.GetDistance(2), "DSQ");
}

// ---------------------------------------------------------------- splits

TEST_F(TimeClassTest, SplitsAsTimesOfDayAndAsNetTimes) {
  TRunTime rt;
  rt.SetRacerStart(1, "10:00:00");
  rt.SetRacerState(1, TRacerState::OnCourse);
  // The time of day is kept as typed, while the net split is cut to hundredths: 20.129 s shows and
  // is stored as 20.12.
  rt.SetRacerSplit(1, 1, "10:00:20.129");
  EXPECT_EQ(rt.GetRacerSplit(1, 1), "10:00:20.129");
  EXPECT_EQ(rt.GetNetSplit(1, 1), "20.12");
  EXPECT_EQ(rt.NetSplits(1)[1], T("20.12"));
  EXPECT_EQ(rt.GetSplitTimes(1)[1], T("10:00:20.129"));

  // A split before the start: told with its number, net split 0.
  rt.SetRacerSplit(1, 2, "9:59:00");
  EXPECT_EQ(Messages(), std::vector<QString>{"Split time 2 is earlier than the start time."});
  EXPECT_EQ(rt.NetSplits(1)[2], 0.0);
  EXPECT_EQ(rt.GetNetSplit(1, 2), "");
  rt.SetRacerSplit(1, 2, "");
  EXPECT_EQ(rt.SplitTOD(1)[2], NoTime);
  EXPECT_EQ(rt.NetSplits(1)[2], NoTime);

  // A corrected start moves the net splits with it.
  rt.SetRacerStart(1, "10:00:01");
  EXPECT_EQ(rt.GetNetSplit(1, 1), "19.12");

  // Net-split mode: the typed value is the net split, as entered.
  rt.SetIsNetSplit(1, true);
  rt.SetRacerSplit(1, 3, "30.567");
  EXPECT_EQ(rt.NetSplits(1)[3], T("30.567"));
  EXPECT_EQ(rt.SplitTOD(1)[3], NoTime);
  EXPECT_EQ(rt.GetNetSplit(1, 3), "30.56");
  EXPECT_EQ(rt.GetRacerSplit(1, 3), "10:00:31.567");  // start + net split
  EXPECT_EQ(rt.GetSplitTimes(1)[3], T("30.567"));
  // Back to times of day: net splits follow the times of day again.
  rt.SetIsNetSplit(1, false);
  EXPECT_EQ(rt.NetSplits(1)[3], NoTime);
  EXPECT_EQ(rt.GetNetSplit(1, 1), "19.12");
  EXPECT_EQ(fPrompt.Log().size(), 1u);

  // Net splits across midnight, and a start + net split past midnight.
  TRunTime night;
  night.SetRacerStart(1, "23:59:50");
  night.SetRacerState(1, TRacerState::OnCourse);
  night.SetRacerSplit(1, 1, "0:00:10.5");
  EXPECT_EQ(night.GetNetSplit(1, 1), "20.50");
  night.SetIsNetSplit(1, true);
  night.SetRacerSplit(1, 2, "15.25");
  EXPECT_EQ(night.GetRacerSplit(1, 2), "5.250");
}

TEST_F(TimeClassTest, SplitTimesInBulk) {
  // Splits given in bulk are kept as times of day and their net splits are computed; the 9:00:00
  // split, before the start, becomes 0 without a message.
  TSplitTimeArray tods{T("10:00:10"), T("10:00:20"), NoTime, T("9:00:00"), T("10:00:50")};
  TRunTime rt;
  rt.Init(1, TRacerState::Timed, T("10:00:00"), T("10:01:00"), NoTime, false, tods);
  EXPECT_EQ(rt.GetSplitTimes(1), tods);
  const TSplitTimeArray expectedNet{T("10."), T("20."), NoTime, 0.0, T("50.")};
  EXPECT_EQ(rt.NetSplits(1), expectedNet);
  EXPECT_TRUE(fPrompt.Log().empty());  // bulk recomputation is silent

  TSplitTimeArray nets{T("11.111"), NoTime, NoTime, NoTime, T("55.5")};
  // With net-split mode on, the bulk array is taken as net splits, and no times of day are stored;
  // SetSplitTimes then stores net values too.
  rt.Init(2, TRacerState::Timed, T("11:00:00"), T("11:01:00"), NoTime, true, nets);
  EXPECT_EQ(rt.GetSplitTimes(2), nets);
  EXPECT_EQ(rt.SplitTOD(2), TSplitTimeArray());
  rt.SetSplitTimes(2, TSplitTimeArray{T("1.5")});
  EXPECT_EQ(rt.NetSplits(2)[1], T("1.5"));

  // A DNS run has no net splits.
  rt.Init(1, TRacerState::DNS, T("10:00:00"), NoTime, NoTime, false, tods);
  EXPECT_EQ(rt.NetSplits(1), TSplitTimeArray());
  EXPECT_EQ(rt.SplitTOD(1), tods);
}

// ---------------------------------------------------------------- whole object

TEST_F(TimeClassTest, InitReadCopyMatch) {
  TRunTime a;
  for (int run = 1; run <= 2; ++run) {
    TRacerState s;
    TDateTime st, fi, rn;
    // A new object reads DNS with no times on both runs.
    a.Read(run, s, st, fi, rn);
    EXPECT_EQ(s, TRacerState::DNS);
    EXPECT_EQ(st, NoTime);
    EXPECT_EQ(fi, NoTime);
    EXPECT_EQ(rn, NoTime);
  }
  TSplitTimeArray tods{T("10:00:10")};
  // The Timed run's given 5:00 is ignored: 10:01:00.009 minus 10:00:00 is 60.009 s, stored as
  // 1:00.
  a.Init(1, TRacerState::Timed, T("10:00:00"), T("10:01:00.009"), T("5:00"), false, tods);
  a.Init(2, TRacerState::HandEntry, NoTime, NoTime, T("59.99"));

  TRacerState s;
  TDateTime st, fi, rn;
  bool net = true;
  TSplitTimeArray splits;
  a.Read(1, s, st, fi, rn, net, splits);
  EXPECT_EQ(s, TRacerState::Timed);
  EXPECT_EQ(rn, T("1:00"));  // a Timed run is computed, not taken
  EXPECT_FALSE(net);
  EXPECT_EQ(splits, tods);
  a.Read(2, s, st, fi, rn);
  EXPECT_EQ(rn, T("59.99"));  // a hand entry is taken as given

  // A state without a time reads as no run time even when one is stored.
  TRunTime b;
  // DSQ has no time, so Read gives no run even after a run result is written directly.
  b.Init(1, TRacerState::DSQ, T("10:00:00"), T("10:01:00"), T("1:00"));
  b.RunResult()[1] = T("1:00");
  b.Read(1, s, st, fi, rn);
  EXPECT_EQ(rn, NoTime);

  TRunTime c;
  c.Copy(a);
  EXPECT_TRUE(c.Match(a));
  c.SetRacerSplit(1, 5, "10:00:40");
  EXPECT_FALSE(c.Match(a));
  // Copy with a run number copies only that run; Match also compares the net-split flag, and a
  // copy of run 2 alone still differs from the source.
  c.Copy(a, 1);
  EXPECT_TRUE(c.Match(a));
  c.SetIsNetSplit(2, true);
  EXPECT_FALSE(c.Match(a));

  TRunTime d;
  d.Copy(a, 2);
  EXPECT_EQ(d.GetRacerState(2), TRacerState::HandEntry);
  EXPECT_EQ(d.GetRacerState(1), TRacerState::DNS);
  EXPECT_FALSE(d.Match(a));

  // The raw reset touches nothing else and takes the times as they are.
  a.Init(1, T("11:00:00"), T("10:00:00"));
  a.Read(1, s, st, fi, rn, net, splits);
  EXPECT_EQ(s, TRacerState::DNS);
  EXPECT_EQ(st, T("11:00:00"));
  EXPECT_EQ(fi, T("10:00:00"));
  EXPECT_EQ(splits, TSplitTimeArray());
  EXPECT_EQ(a.GetRacerState(2), TRacerState::HandEntry);
  EXPECT_TRUE(fPrompt.Log().empty());
}

// Each contract break throws EAssertionFailed whose message contains "TimeClass": run numbers
// outside 1 and 2, split numbers 0 and 6, and digit counts outside 0 to 3. A refused
// SetTimeMicroDigits leaves the setting at 0.
TEST_F(TimeClassTest, BrokenContractsNameTheUnit) {
  TRunTime rt;
  auto expectAssert = [](auto&& f) {
    try {
      f();
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
      EXPECT_TRUE(e.Message().contains("TimeClass")) << e.Message().toStdString();
    }
  };
  expectAssert([&] { rt.GetRacerState(0); });
  expectAssert([&] { rt.GetRacerState(3); });
  expectAssert([&] { rt.GetRacerSplit(1, 6); });
  expectAssert([&] { rt.SetRacerSplit(1, 0, "1."); });
  expectAssert([&] { SetTimeMicroDigits(4); });
  expectAssert([&] { SetTimeMicroDigits(-1); });
  expectAssert([&] { RunTimeToStrDigits(0.001, 4); });
  expectAssert([&] { RunTimeToStrMicroDigits(0.001, 4); });
  EXPECT_EQ(TimeMicroDigits(), 0);
}

// ---------------------------------------------------------------- ordering of result texts

TEST_F(TimeClassTest, RanksAndComparesResultTexts) {
  struct Rank {
    const char* text;
    int rank;
  };
  // Ranks: any text not a known word, even unparseable, ranks 1 as a time; then NPS 2, DNQ 3, DNS
  // and blank 4, DNF 5, DSQ 6, read case-insensitively and trimmed.
  const Rank ranks[] = {{"1:05.12", 1}, {"garbage", 1}, {"NPS", 2}, {"dnq", 3},  {"DNS", 4},
                        {"", 4},        {"  ", 4},      {"Dnf", 5}, {" DSQ ", 6}};
  for (const auto& r : ranks) EXPECT_EQ(RunTimeStrRank(r.text), r.rank) << r.text;

  struct Cmp {
    const char* a;
    const char* b;
    int result;
  };
  // Two times compare as -1, 0 or 1, with gaps of up to 2 ms counted as a tie: 1:05.120 against
  // 1:05.122 is 0, against 1:05.1221 is -1. Texts of different ranks give the difference of their
  // ranks, so a time against DNF is 1 - 5 = -4 and DSQ against a time is 6 - 1 = 5.
  const Cmp cases[] = {
      {"1:05.12", "1:05.14", -1},
      {"1:05.14", "1:05.12", 1},
      {"1:05.120", "1:05.121", 0},
      {"1:05.120", "1:05.122", 0},
      {"1:05.120", "1:05.1221", -1},
      {"1:05.1221", "1:05.12", 1},
      {"DNF", "DSQ", -1},
      {"", "DNS", 0},
      {"1:05.12", "DNF", -4},
      {"DSQ", "1:00", 5},
      {"nps", "DNQ", -1},
      {"DNF", "dnf", 0},
      {"59.99", "1:00.00", -1},
      {"1:00:00.00", "59:59.99", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareRunTimeStr(c.a, c.b), c.result) << c.a << " vs " << c.b;
  // Although unparseable text ranks as a time, comparing it as a time throws.
  EXPECT_THROW(CompareRunTimeStr("1:05.12", "1:0x"), ETimeConversion);
  // The tolerance is held in days; times 86400 it is 0.002 s.
  EXPECT_DOUBLE_EQ(GetTieTolerance() * 86400, 0.002);
}

TEST_F(TimeClassTest, ExactlyTwoThousandthsApartIsATieEverywhere) {
  // In floating point this fails for most pairs; every millisecond of ten minutes here.
  int wrong = 0;
  // 600,000 starting points; gaps of exactly 2 ms must tie both ways and 2 ms plus 1 µs must not.
  for (int64_t ms = 0; ms < 10 * 60'000; ++ms) {
    const QString a = RunTimeToStr(MicrosToTime(ms * kMs));
    const QString b = RunTimeToStr(MicrosToTime((ms + 2) * kMs));
    const QString c = RunTimeToStr(MicrosToTime((ms + 2) * kMs + 1));
    wrong += CompareRunTimeStr(a, b) != 0 || CompareRunTimeStr(b, a) != 0 || CompareRunTimeStr(a, c) != -1 ||
             CompareRunTimeStr(c, a) != 1;
  }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------- clock

TEST_F(TimeClassTest, CurrentTimeOfDayIsCutToWholeSeconds) {
  struct Case {
    const char* now;
    const char* text;
  };
  // The current time of day is cut, never rounded, to whole seconds and always has hours, so
  // midnight prints "0:00:00".
  const Case cases[] = {{"9:05:03.999", "9:05:03"},
                        {"0:00:00", "0:00:00"},
                        {"23:59:59.999999", "23:59:59"},
                        {"12:00:00.5", "12:00:00"},
                        {"0:00:59.9999", "0:00:59"}};
  for (const auto& c : cases) {
    const TDateTime now = T(c.now);
    // The lambda captures `now` by value, so the clock stays valid after this iteration's variable
    // is gone.
    SetTimeOfDayClock([now] { return now; });
    EXPECT_EQ(CurrentTimeOfDayStr(), c.text) << c.now;
  }
  // With the clock cleared the real clock is used; its text must parse and have the h:mm:ss shape.
  SetTimeOfDayClock(nullptr);
  const QString real = CurrentTimeOfDayStr();
  EXPECT_TRUE(IsValidRunTime(real)) << real.toStdString();
  EXPECT_EQ(real.count(':'), 2);
}

}  // namespace
