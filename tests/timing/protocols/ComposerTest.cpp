// The line composer against the filters: every line it composes reads back as what it was
// built from; and the times of day the replay paces by.

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSettingsStore.h"
#include "TimerLines.h"
#include "eventdata/TimeClass.h"
#include "timing/protocols/CaptureReplay.h"
#include "timing/protocols/EventLine.h"
#include "timing/protocols/TimerLineComposer.h"
#include "timing/protocols/Timers.h"

namespace {

// Microseconds since midnight from hours, minutes, seconds and ten-thousandths, e.g. Tod(10, 2,
// 11, 5321) = 36131 s × 1,000,000 + 532,100 = 36,131,532,100.
int64_t Tod(int h, int m, int s, int tenThousandths) {
  return ((int64_t(h) * 60 + m) * 60 + s) * 1'000'000 + int64_t(tenThousandths) * 100;
}

// Puts the timer's Dual Course option back.
struct TDualScope {
  ITimer& timer;
  // The destructor sets Dual Course to false whatever it was before construction, so the option is
  // left off after each case.
  explicit TDualScope(ITimer& t, bool dual) : timer(t) { timer.SetDual(dual, false); }
  ~TDualScope() { timer.SetDual(false, false); }
};

struct TModelCase {
  const char* name;
  TTimerChannels channels;
  bool dual;
};

// TdC8000 Master appears twice: once single with splits 2 and 9, once dual with split 2 only.
const TModelCase kModels[] = {
    {"Alge Comet", Channels(1, 4, {2, 8}), false},
    {"Alge S3", Channels(0, 1), false},
    {"Alge S4", Channels(0, 1, {5, 12, 17}), false},
    {"Alge TdC8000", Channels(0, 1, {2, 3}), false},
    {"Alge TdC8000 Master", Channels(0, 1, {2, 9}), false},
    {"Alge TdC8000 Master", Channels(0, 1, {2}), true},
    {"Alge Timy", Channels(0, 1, {2, 4, 9}), false},
    {"Microgate", Channels(0, 255, {1, 2}), false},
    {"Microgate Master", Channels(0, 255, {1, 9}), false},
};

}  // namespace

// For each model the composer must build every event kind at the day's edges (00:00:00.0001,
// 23:59:59.9999) and for numbers 1, 12 and 9999, and the timer's own filter must decode each
// printed line back to that event.
TEST(TimerLineComposer, EveryComposedLineReadsBackAsItsEvent) {
  TTestSettingsStore store;
  const int64_t times[] = {Tod(10, 2, 11, 5321), Tod(0, 0, 0, 1), Tod(23, 59, 59, 9999), Tod(9, 5, 7, 0)};
  for (const TModelCase& m : kModels) {
    ITimer* timer = FindTimer(QString::fromLatin1(m.name), false);
    ASSERT_NE(timer, nullptr) << m.name;
    TDualScope dual(*timer, m.dual);
    const bool master = timer->GetTimerParameters().trMaster;
    const TTimerLineComposer composer(*timer, m.channels);
    for (const int64_t tod : times) {
      for (const int number : {1, 12, 9999}) {
        for (const bool right : {false, true}) {
          // A right-course line is only composed for dual models.
          if (right && !m.dual) continue;
          std::vector<TTimerLineEvent> built;
          for (TTimerLineKind kind : {TTimerLineKind::Start, TTimerLineKind::Finish, TTimerLineKind::DNF,
                                      TTimerLineKind::Bib, TTimerLineKind::RunTime, TTimerLineKind::TotalTime}) {
            TTimerLineEvent e;
            e.kind = kind;
            e.number = number;
            e.memory = number + 3;
            e.micros = kind == TTimerLineKind::RunTime || kind == TTimerLineKind::TotalTime ? Tod(0, 1, 5, 4321) : tod;
            e.rightCourse = right;
            built.push_back(e);
          }
          // Splits 1 to 5 are only built for the left course; a timer with net splits gets a 26.57
          // s net time instead of a time of day.
          for (int n = 1; n <= 5 && !right; ++n) {
            TTimerLineEvent e;
            e.kind = TTimerLineKind::Split;
            e.split = n;
            e.number = number;
            e.micros = timer->GetNetSplits() ? Tod(0, 0, 26, 5700) : tod;
            built.push_back(e);
          }

          for (const TTimerLineEvent& e : built) {
            const QString line = composer.Compose(e);
            SCOPED_TRACE(QStringLiteral("%1%2: [%3]").arg(m.name, m.dual ? " dual" : "", line).toStdString());
            const bool printed = composer.Prints(e.kind, e.split);
            // A model that does not print a kind or split must compose an empty line, and one that
            // prints it must compose a non-empty one.
            EXPECT_EQ(!line.isEmpty(), printed);
            if (!printed) continue;
            TTimerFilter filter(*timer, m.channels);
            const TTimingEvent got = DecodeEventLine(filter.Filter(line), filter.FieldLengths());
            // Only master timers carry the number as a sequence; others must decode with -1.
            const int sequence = master ? number : -1;
            const std::optional<int64_t> lineTime = LineTimeOfDay(*timer, line);
            switch (e.kind) {
              case TTimerLineKind::Start:
              case TTimerLineKind::Finish:
                EXPECT_EQ(got.kind, e.kind == TTimerLineKind::Start ? TTimingEventKind::Start : TTimingEventKind::Finish);
                EXPECT_EQ(got.time, composer.TimeOfDayText(tod));
                EXPECT_EQ(got.sequence, sequence);
                ASSERT_TRUE(lineTime.has_value());
                EXPECT_EQ(composer.TimeOfDayText(*lineTime), composer.TimeOfDayText(tod));
                break;
              case TTimerLineKind::Split:
                EXPECT_EQ(got.kind, TTimingEventKind::Split);
                EXPECT_EQ(got.splitNum, e.split);
                EXPECT_EQ(got.time, timer->GetNetSplits() ? QStringLiteral("00:00:26.57") : composer.TimeOfDayText(tod));
                EXPECT_EQ(got.sequence, sequence);
                EXPECT_EQ(lineTime.has_value(), !timer->GetNetSplits()) << "a net time is no time of day";
                break;
              case TTimerLineKind::DNF:
                // A DNF decodes as DNF only on master timers; on the others it is Dropped.
                EXPECT_EQ(got.kind, master ? TTimingEventKind::DNF : TTimingEventKind::Dropped);
                EXPECT_EQ(got.sequence, sequence);
                break;
              default:  // bib lines, run and total records: no event, no time of day
                EXPECT_EQ(got.kind, TTimingEventKind::None);
                EXPECT_FALSE(lineTime.has_value());
                break;
            }
          }
        }
      }
    }
  }
}

// The exact line each model prints for bib 12, memory 15, a time of day 10:02:11.5321 or a run
// time 1:05.4321.
TEST(TimerLineComposer, LayoutsOfTheModels) {
  TTestSettingsStore store;
  struct TCase {
    const char* model;
    TTimerLineKind kind;
    QString line;
  } cases[] = {
      {"Alge Timy", TTimerLineKind::Start, " 0012 C0  10:02:11.5321 00"},
      {"Alge Timy", TTimerLineKind::DNF, " 0012 C1M 10:02:11.5321 00"},
      {"Alge TdC8000", TTimerLineKind::Bib, "n0012"},
      {"Alge TdC8000", TTimerLineKind::RunTime, " 0012 RT  00:01:05.43   00"},
      {"Alge TdC8000", TTimerLineKind::TotalTime, " 0012 TT  00:01:05.43   00"},
      {"Alge Comet", TTimerLineKind::Finish, "0012 C4 10:02:11.532"},
      {"Alge S3", TTimerLineKind::Start, "0012 SZ  10:02:11.532"},
      {"Alge S4", TTimerLineKind::Finish, "0012 K1  10:02:11.532"},
      {"Microgate", TTimerLineKind::Finish, QChar(16) + QStringLiteral("R  SO0000150001200000100025501002115321") +
                                                QStringLiteral("00000000  ")},
      {"Microgate", TTimerLineKind::RunTime, QChar(16) + QStringLiteral("R  SO0000150001200000100025510001054321") +
                                                 QStringLiteral("+0000000  ")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.model);
    ITimer* timer = FindTimer(QString::fromLatin1(c.model), false);
    ASSERT_NE(timer, nullptr);
    const TTimerLineComposer composer(*timer, DefaultTimerChannels(*timer));
    TTimerLineEvent e;
    e.kind = c.kind;
    e.number = 12;
    e.memory = 15;
    e.micros = c.kind == TTimerLineKind::RunTime || c.kind == TTimerLineKind::TotalTime ? Tod(0, 1, 5, 4321)
                                                                                          : Tod(10, 2, 11, 5321);
    EXPECT_EQ(composer.Compose(e), c.line);
  }
  // Microgate lines end in CR LF, Alge Timy lines in CR alone.
  EXPECT_EQ(TTimerLineComposer(*FindTimer("Microgate", false), {}).Terminator(), "\r\n");
  EXPECT_EQ(TTimerLineComposer(*FindTimer("Alge Timy", false), {}).Terminator(), "\r");
}

// The second argument is the number of decimals; extra digits are cut, so 5399 ten-thousandths at
// three decimals is .539, and times wrap into one day, e.g. 23:59:59.9999 plus 200 µs is
// 00:00:00.0001 and -1 s is 23:59:59.0.
TEST(TimerLineComposer, TimeTexts) {
  EXPECT_EQ(TimerTimeText(Tod(10, 2, 11, 5321), 4), "10:02:11.5321");
  EXPECT_EQ(TimerTimeText(Tod(10, 2, 11, 5399), 3), "10:02:11.539");  // cut, not rounded
  EXPECT_EQ(TimerTimeText(Tod(0, 0, 26, 5799), 2), "00:00:26.57");
  EXPECT_EQ(TimerTimeText(Tod(9, 5, 7, 0), 0), "09:05:07");
  EXPECT_EQ(TimerTimeText(Tod(23, 59, 59, 9999) + 200, 4), "00:00:00.0001");  // a day later
  EXPECT_EQ(TimerTimeText(-1'000'000, 1), "23:59:59.0");
}

// Bib lines, run and total records, net splits, an hour of 25 and unrecognised text carry no time
// of day; keypad and running-clock lines do.
TEST(CaptureReplay, TheTimeOfDayALineCarries) {
  TTestSettingsStore store;
  struct TCase {
    const char* model;
    QString line;
    std::optional<int64_t> time;
  } cases[] = {
      {"Alge Timy", " 0001 C0  08:53:39.4922 00", Tod(8, 53, 39, 4922)},
      {"Alge Timy", " 0006 C1M 18:27:37.80   00>=", Tod(18, 27, 37, 8000)},  // keypad: hundredths
      {"Alge Timy", "18:26:45.0  ;0012617054@@", Tod(18, 26, 45, 0)},          // the running clock
      {"Alge Timy", "c0001 C0M 09:00:38.7600 00", Tod(9, 0, 38, 7600)},
      {"Alge TdC8000", "n0001", std::nullopt},
      {"Alge TdC8000", " 0001 RT  00:00:55.37   01", std::nullopt},
      {"Alge TdC8000", " 0001 TT  00:01:50.74   10", std::nullopt},
      {"Alge TdC8000", " 0001 RTM 00:00:13.39   00 0001", std::nullopt},
      {"Alge TdC8000", " 0001 C2  10:01:07.3701 10", Tod(10, 1, 7, 3701)},
      {"Alge TdC8000 Master", " 0001 C2  00:00:26.57   01", std::nullopt},  // a net split
      {"Alge TdC8000 Master", " 0001 C1  10:01:36.1632 01", Tod(10, 1, 36, 1632)},
      {"Alge S4", "0012 K1  10:00:01.234", Tod(10, 0, 1, 2340)},
      {"Alge S3", "0012 SZ  10:00:01.234", Tod(10, 0, 1, 2340)},
      {"Alge Timy", " 0001 C0  25:00:01.2340 00", std::nullopt},
      {"Microgate", MicrogateLine("00012", "255", '0', "1012345678"), Tod(10, 12, 34, 5678)},
      {"Microgate", MicrogateLine("00012", "255", '1', "0000576800"), std::nullopt},  // a run time
      {"Microgate", MicrogateLine("00012", "255", 'a', "1012345678"), Tod(10, 12, 34, 5678)},
      {"Microgate", "not a record 10:12:34.5678", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1: [%2]").arg(c.model, c.line).toStdString());
    const ITimer* timer = FindTimer(QString::fromLatin1(c.model), false);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(LineTimeOfDay(*timer, c.line), c.time);
  }
}

// Each line is due at an offset from the first line, e.g. 23:59:50 then 00:00:05 is 15 s across
// midnight; an earlier time keeps the clock where it was, and a jump back or of twelve hours ahead
// starts a new session at offset zero, while a two-hour gap is waited in full.
TEST(CaptureReplay, LinesAreDueAsTheirTimesOfDayRunOn) {
  const std::optional<int64_t> none;
  const int64_t s = 1'000'000;
  struct TCase {
    const char* what;
    std::vector<std::optional<int64_t>> times;
    std::vector<int64_t> due;
  } cases[] = {
      {"nothing timed", {none, none}, {0, 0}},
      {"lines without a time go with the one before",
       {none, Tod(10, 0, 0, 0), none, Tod(10, 0, 30, 0), none},
       {0, 0, 0, 30 * s, 30 * s}},
      {"across midnight", {Tod(23, 59, 50, 0), Tod(0, 0, 5, 0)}, {0, 15 * s}},
      {"a time typed in later: no wait, the clock stays",
       {Tod(10, 0, 0, 0), Tod(9, 59, 58, 0), Tod(10, 0, 4, 0)},
       {0, 0, 4 * s}},
      {"a new session further back starts from its own time",
       {Tod(21, 3, 29, 0), Tod(19, 46, 52, 0), Tod(19, 47, 1, 0)},
       {0, 0, 9 * s}},
      {"twelve hours ahead is a session too", {Tod(8, 0, 0, 0), Tod(20, 0, 0, 0), Tod(20, 0, 1, 0)}, {0, 0, s}},
      {"a gap of hours within the day is waited", {Tod(8, 0, 0, 0), Tod(10, 0, 0, 0)}, {0, 2 * 3600 * s}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PaceByTimesOfDay(c.times), c.due);
  }
}

// CR, CR LF and LF each end a line; "a\r\r\nb\r" has an empty line between the CR and the CR LF,
// and the final CR adds no empty line.
TEST(CaptureReplay, SplitsACaptureAtEveryLineEnd) {
  EXPECT_EQ(SplitCaptureLines("a\rb\r\nc\nd"), QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(SplitCaptureLines("a\r\r\nb\r"), QStringList({"a", "", "b"}));
  EXPECT_TRUE(SplitCaptureLines("").isEmpty());
}
