// The simulated race: the lines a timer prints while racers run, as the filters read them.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>

#include "QtPrinters.h"
#include "TestSettingsStore.h"
#include "TimerLines.h"
#include "timing/protocols/EventLine.h"
#include "timing/protocols/RaceSimulation.h"
#include "timing/protocols/Timers.h"

namespace {

// Ten o'clock as microseconds after midnight: 10 × 3600 × 1,000,000 = 36,000,000,000.
const int64_t kTenOClock = 36'000'000'000;

struct TRacerLines {
  std::map<QString, int64_t> at;  // "start", "split 1", "finish", "DNF", ... -> offset
  // The filtered and decoded event of each of those lines, under the same description.
  std::map<QString, TTimingEvent> event;
};

// The lines per racer ("start #3" -> racer 3, "start"), each read back through the filter.
std::map<int, TRacerLines> ByRacer(const std::vector<TSimulatedLine>& lines, const ITimer& timer,
                                   const TTimerChannels& channels) {
  // Splits "split 1 #12" into the description "split 1" and racer 12.
  static const QRegularExpression kWhat(QStringLiteral(R"(^(.*) #(\d+)$)"));
  std::map<int, TRacerLines> racers;
  TTimerFilter filter(timer, channels);
  for (const TSimulatedLine& l : lines) {
    const auto m = kWhat.match(l.what);
    EXPECT_TRUE(m.hasMatch()) << l.what.toStdString();
    TRacerLines& r = racers[m.captured(2).toInt()];
    // Each description appears at most once per racer, so a repeated line fails here.
    EXPECT_EQ(r.at.count(m.captured(1)), 0u) << l.what.toStdString();
    r.at[m.captured(1)] = l.offset;
    // The line goes through the timer's filter and decoder, as the application would read it.
    r.event[m.captured(1)] = DecodeEventLine(filter.Filter(l.text), filter.FieldLengths());
  }
  return racers;
}

}  // namespace

TEST(RaceSimulation, TheSameSeedGivesTheSameRace) {
  TTestSettingsStore store;
  const ITimer& timy = *FindTimer("Alge Timy", false);
  const TTimerLineComposer composer(timy, Channels(0, 1, {2}));
  TRaceSimulationOptions options;
  options.seed = 7;
  // Both runs use identical options and start time, so only the seed could change the result.
  const auto a = SimulateRace(composer, options, kTenOClock);
  const auto b = SimulateRace(composer, options, kTenOClock);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].offset, b[i].offset);
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_EQ(a[i].what, b[i].what);
  }
  options.seed = 8;
  const auto c = SimulateRace(composer, options, kTenOClock);
  ASSERT_EQ(c.size(), a.size());  // the same racers and lines, at other moments
  bool differs = false;
  // Only offsets are compared, since the counts already match and one differing moment is enough.
  for (size_t i = 0; i < a.size(); ++i) differs = differs || a[i].offset != c[i].offset;
  EXPECT_TRUE(differs);
}

TEST(RaceSimulation, RacersStartEveryIntervalAndAreOnCourseTogetherInStartOrder) {
  TTestSettingsStore store;
  const ITimer& timy = *FindTimer("Alge Timy", false);
  const TTimerChannels channels = Channels(0, 1, {2, 3});
  const TTimerLineComposer composer(timy, channels);
  TRaceSimulationOptions options;
  options.racers = 20;
  options.interval = 30;
  options.seed = 11;
  const auto lines = SimulateRace(composer, options, kTenOClock);
  // Each racer prints a start, one split per split channel (2 and 3) and a finish: 20 × 4 = 80
  // lines.
  ASSERT_EQ(lines.size(), 20u * 4);
  // Lines come out in time order, with equal offsets allowed.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].offset, lines[i - 1].offset) << i;

  const auto racers = ByRacer(lines, timy, channels);
  ASSERT_EQ(racers.size(), 20u);
  int mostOnCourse = 0;
  for (int r = 1; r <= 20; ++r) {
    const TRacerLines& x = racers.at(r);
    SCOPED_TRACE(r);
    // Every line is the event its description names, at the time of day of its moment.
    const struct {
      const char* what;
      TTimingEventKind kind;
      int split;
    } expected[] = {{"start", TTimingEventKind::Start, 0},
                    {"split 1", TTimingEventKind::Split, 1},
                    {"split 2", TTimingEventKind::Split, 2},
                    {"finish", TTimingEventKind::Finish, 0}};
    for (const auto& w : expected) {
      const TTimingEvent& e = x.event.at(w.what);
      EXPECT_EQ(e.kind, w.kind) << w.what;
      EXPECT_EQ(e.splitNum, w.split) << w.what;
      // The decoded time must be the composer's own text for ten o'clock plus the line's offset.
      EXPECT_EQ(e.time, composer.TimeOfDayText(kTenOClock + x.at.at(w.what))) << w.what;
      EXPECT_EQ(e.sequence, -1);  // the Timy does not number the racers
    }
    EXPECT_LT(x.at.at("start"), x.at.at("split 1"));
    EXPECT_LT(x.at.at("split 1"), x.at.at("split 2"));
    EXPECT_LT(x.at.at("split 2"), x.at.at("finish"));
    if (r > 1) {
      const TRacerLines& before = racers.at(r - 1);
      // Offsets are in microseconds, so dividing by 1e6 gives seconds; with a 30 s interval the
      // start gap must lie between 21 and 39 s.
      const double gap = (x.at.at("start") - before.at.at("start")) / 1e6;
      EXPECT_GE(gap, 30 * 0.7);
      EXPECT_LE(gap, 30 * 1.3);
      // No racer overtakes the one who started before: each later point is reached later too.
      for (const char* what : {"split 1", "split 2", "finish"}) EXPECT_GT(x.at.at(what), before.at.at(what)) << what;
    }
    int onCourse = 0;
    for (const auto& [other, y] : racers)
      if (y.at.at("start") <= x.at.at("start") && y.at.at("finish") > x.at.at("start")) ++onCourse;
    mostOnCourse = std::max(mostOnCourse, onCourse);
  }
  EXPECT_GE(mostOnCourse, 2) << "racers interleave on course";
}

TEST(RaceSimulation, TheMasterVariantsNumberTheRacersAndPrintADNF) {
  TTestSettingsStore store;
  for (const char* name : {"Alge TdC8000 Master", "Microgate Master"}) {
    SCOPED_TRACE(name);
    const ITimer& timer = *FindTimer(QString::fromLatin1(name), false);
    const bool tdc = timer.GetSerialFilter() == TFilterKind::TdC;
    // The Microgate reads finish 255 and split 1, the TdC finish 1 and split 2.
    const TTimerChannels channels = tdc ? Channels(0, 1, {2}) : Channels(0, 255, {1});
    const TTimerLineComposer composer(timer, channels);
    TRaceSimulationOptions options;
    options.racers = 60;
    options.interval = 20;
    options.seed = 3;
    const auto racers = ByRacer(SimulateRace(composer, options, kTenOClock), timer, channels);
    ASSERT_EQ(racers.size(), 60u);
    int dnf = 0;
    for (const auto& [r, x] : racers) {
      SCOPED_TRACE(r);
      // The Master variants number each racer, so the start carries the racer number.
      EXPECT_EQ(x.event.at("start").sequence, r);
      // A DNF replaces both the finish and its run time.
      if (x.at.count("DNF")) {
        ++dnf;
        EXPECT_EQ(x.at.count("finish"), 0u);
        EXPECT_EQ(x.at.count("run time"), 0u);
        EXPECT_EQ(x.event.at("DNF").kind, TTimingEventKind::DNF);
        EXPECT_EQ(x.event.at("DNF").sequence, r);
        continue;
      }
      EXPECT_EQ(x.event.at("finish").sequence, r);
      EXPECT_EQ(x.event.at("split 1").sequence, r);
      // The records after the finish: read by nobody.
      EXPECT_EQ(x.at.at("run time"), x.at.at("finish"));
      EXPECT_EQ(x.event.at("run time").kind, TTimingEventKind::None);
      // Only the Microgate prints a total time.
      EXPECT_EQ(x.at.count("total time"), tdc ? 0u : 1u);
      // The TdC sets the racer's number before the start.
      EXPECT_EQ(x.at.count("bib"), tdc ? 1u : 0u);
      if (tdc) {
        EXPECT_LT(x.at.at("bib"), x.at.at("start"));
        EXPECT_EQ(x.event.at("split 1").time.size(), 11) << "a net split";
      }
    }
    EXPECT_GE(dnf, 1);
    // With seed 3, between 1 and 15 of the 60 racers drop out.
    EXPECT_LE(dnf, 15);
  }

  // Without a Master variant every racer finishes.
  const ITimer& tdc = *FindTimer("Alge TdC8000", false);
  // The plain TdC8000 gets only start and finish channels and prints no DNF.
  const TTimerLineComposer composer(tdc, Channels(0, 1));
  TRaceSimulationOptions options;
  options.racers = 60;
  options.seed = 3;
  for (const auto& [r, x] : ByRacer(SimulateRace(composer, options, kTenOClock), tdc, Channels(0, 1))) {
    EXPECT_EQ(x.at.count("finish"), 1u) << r;
    EXPECT_EQ(x.at.count("total time"), 1u) << r;
  }
}

TEST(RaceSimulation, TimesOfDayRunOnPastMidnight) {
  TTestSettingsStore store;
  const ITimer& s4 = *FindTimer("Alge S4", false);
  const TTimerLineComposer composer(s4, Channels(0, 1));
  TRaceSimulationOptions options;
  options.racers = 3;
  options.interval = 10;
  // 23:59:50 as microseconds after midnight: 86,390 s × 1,000,000.
  const int64_t lateEvening = (23 * 3600 + 59 * 60 + 50) * 1'000'000LL;
  // Three racers 10 s apart start just before midnight, so their times of day cross it.
  const auto lines = SimulateRace(composer, options, lateEvening);
  TTimerFilter filter(s4, Channels(0, 1));
  for (const TSimulatedLine& l : lines) {
    const TTimingEvent e = DecodeEventLine(filter.Filter(l.text), filter.FieldLengths());
    // Each decoded time must match the composer's text for the absolute moment, even when that
    // moment lies past the end of the day.
    EXPECT_EQ(e.time, composer.TimeOfDayText(lateEvening + l.offset)) << l.text.toStdString();
  }
  // The last line shows the wrapped hour 00 rather than 24.
  EXPECT_TRUE(lines.back().text.contains(" 00:00:")) << lines.back().text.toStdString();
}
