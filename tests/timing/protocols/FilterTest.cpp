/*
 * Tests TTimerFilter, which turns one raw line from a timer model into an event line. It checks
 * the whole chain by decoding that event line and describing it. Each TCase gives a model, a
 * channel set, a raw line, and the event line and description it should give. RunCases builds a
 * fresh filter for each case, so no state carries over between cases. Further tests cover the
 * state a filter does keep between calls: dual-course sequence numbers on the TdC8000 Master, and
 * the S4 channel layout. Others cover channel changes, timer B settings from a test store, and two
 * filters read at once on separate threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestSettingsStore.h"
#include "TimerLines.h"
#include "common/Messages.h"
#include "timing/protocols/EventLine.h"
#include "timing/protocols/Timers.h"

namespace {

// what labels the case in the trace, and timer is the model name FindTimer looks up. An empty
// eventLine means the filter dropped the raw line.
struct TCase {
  const char* what;
  const char* timer;
  TTimerChannels channels;
  QString raw;
  QString eventLine;  // what the filter makes of it
  QString event;      // what the dispatcher makes of that
};

// The event line a filter emits for a bad time: "ERR: " followed by the model's message text.
QString Err(TMsg id) {
  return QStringLiteral("ERR: ") + MsgText(id);
}
// The description DescribeTimingEvent gives for such an error line.
QString ErrEvent(TMsg id) {
  return QStringLiteral("error: ") + MsgText(id);
}

// Description of an empty event line.
const QString kNothing = QStringLiteral("nothing");
// Description of a "TA" line without a racer number.
const QString kDropped = QStringLiteral("dropped (no racer number)");

// raw line -> event line -> event, each on a fresh filter.
void RunCases(const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 / %2: [%3]").arg(c.timer, c.what, c.raw).toStdString());
    const ITimer* timer = FindTimer(QString::fromLatin1(c.timer), false);
    ASSERT_NE(timer, nullptr);
    // A new filter for each case, so no layout or sequence state from earlier cases can affect the
    // result.
    TTimerFilter filter(*timer, c.channels);
    const QString line = filter.Filter(c.raw);
    EXPECT_EQ(line, c.eventLine);
    if (!line.isEmpty()) {
      // Any non-empty output must also pass the grammar check under the filter's own field
      // lengths.
      EXPECT_TRUE(IsTimingEventLine(line, filter.FieldLengths()));
    }
    // Empty output is decoded too and must describe as nothing.
    EXPECT_EQ(DescribeTimingEvent(DecodeEventLine(line, filter.FieldLengths())), c.event);
  }
}

// Thirteen-character time of day, with four decimals.
const QString t1 = QStringLiteral("10:00:01.2340");  // four decimals: Timy, TdC, Microgate
const QString t2 = QStringLiteral("10:00:59.1230");

}  // namespace

TEST(Filters, AlgeTimy) {
  const char* timy = "Alge Timy";
  // Channels(start, finish, splits): C0 is start, C1 finish, C2 split 1 and C4 split 2, which
  // leaves C3 unused.
  const TTimerChannels ch = Channels(0, 1, {2, 4});
  // A bad time on a start or finish becomes an ERR line, while a bad or short time on a split is
  // dropped. A keypad "M" finish becomes "TA" with no number, and a keypad start gives nothing.
  // Cancelled lines give nothing on this model.
  RunCases({
      {"start", timy, ch, AlgeLine(" ", "0012", "C0", t1), EventLine("SZ ", "", t1), "start " + t1},
      {"finish", timy, ch, AlgeLine(" ", "0012", "C1", t2), EventLine("ZZ ", "", t2), "finish " + t2},
      {"no group and rank fields", timy, ch, " 0012 C1  " + t2, EventLine("ZZ ", "", t2), "finish " + t2},
      {"lower case channel", timy, ch, AlgeLine(" ", "0012", "c1", t2), EventLine("ZZ ", "", t2),
       "finish " + t2},
      {"impulse without a number", timy, ch, AlgeLine("?", "0000", "C0", t1), EventLine("SZ ", "", t1),
       "start " + t1},
      {"split 1", timy, ch, AlgeLine(" ", "0012", "C2", t1), EventLine("S1 ", "", t1), "split 1 " + t1},
      {"split 2", timy, ch, AlgeLine(" ", "0012", "C4", t1), EventLine("S2 ", "", t1), "split 2 " + t1},
      {"channel not in use", timy, ch, AlgeLine(" ", "0012", "C3", t1), "", kNothing},
      {"keypad finish: DNF without number", timy, ch, AlgeLine(" ", "0012", "C1M", t2), "TA       ",
       kDropped},
      {"keypad start", timy, ch, AlgeLine(" ", "0012", "C0M", t1), "", kNothing},
      {"three decimals: one short", timy, ch, " 0012 C0  10:00:01.234", Err(TMsg::InvalidTimeTimy),
       ErrEvent(TMsg::InvalidTimeTimy)},
      {"three decimals with the trailing fields", timy, ch, AlgeLine(" ", "0012", "C1", "10:00:59.123"),
       Err(TMsg::InvalidTimeTimy), ErrEvent(TMsg::InvalidTimeTimy)},
      {"hour out of range on a start", timy, ch, AlgeLine(" ", "0012", "C0", "25:00:01.2340"),
       Err(TMsg::InvalidTimeTimy), ErrEvent(TMsg::InvalidTimeTimy)},
      {"bad time on a split is dropped", timy, ch, AlgeLine(" ", "0012", "C2", "10:00:6x.2340"), "",
       kNothing},
      {"short split is dropped", timy, ch, " 0012 C2  10:00:01.234", "", kNothing},
      {"cancelled: nothing without numbers", timy, ch, AlgeLine("c", "0012", "C0", t1), "", kNothing},
      {"no channel", timy, ch, AlgeLine(" ", "0012", "RT", "00:00:59.76"), "", kNothing},
      {"C without digit", timy, ch, " 0012 CX  " + t1, "", kNothing},
      {"empty", timy, ch, "", "", kNothing},
      {"blanks", timy, ch, "      ", "", kNothing},
  });
}

TEST(Filters, AlgeTimyEdgeCaseFromTheLayout) {
  // After normalising and trimming: 22 characters, the start pattern at column 6, the time in
  // columns 10..22.
  const ITimer& timy = *FindTimer("Alge Timy", false);
  TTimerFilter filter(timy, Channels(0, 1));
  const QString raw = AlgeLine(" ", "0012", "C0", "09:59:58.0001");
  // Columns 1..22 of the raw line hold number, channel and time, matching the layout in the
  // comment above.
  ASSERT_EQ(raw.mid(1, 22), "0012 C0  09:59:58.0001");
  // Timy event lines carry no racer number, so the number field is five blanks and the sequence
  // decodes to -1.
  EXPECT_EQ(filter.Filter(raw), "SZ       09:59:58.0001");
  const TTimingEvent e = DecodeEventLine(filter.Filter(raw), filter.FieldLengths());
  EXPECT_EQ(e.kind, TTimingEventKind::Start);
  EXPECT_EQ(e.time, "09:59:58.0001");
  EXPECT_EQ(e.sequence, -1);
}

TEST(Filters, AlgeTdC8000Program101) {
  const char* tdc = "Alge TdC8000";
  // This model reads only impulses, and its event lines have no number. Cancelled, re-inserted,
  // bib-selection, run-time and total-time lines all give nothing.
  const TTimerChannels ch = Channels(0, 1, {2});
  RunCases({
      {"start", tdc, ch, AlgeLine(" ", "0012", "C0", t1, "01"), EventLine("SZ ", "", t1), "start " + t1},
      {"finish", tdc, ch, AlgeLine(" ", "0012", "C1", t2, "01"), EventLine("ZZ ", "", t2), "finish " + t2},
      {"no bib assigned", tdc, ch, AlgeLine("?", "0000", "C1", t2, "01"), EventLine("ZZ ", "", t2),
       "finish " + t2},
      {"split", tdc, ch, AlgeLine(" ", "0012", "C2", t1, "01"), EventLine("S1 ", "", t1), "split 1 " + t1},
      {"cancelled", tdc, ch, AlgeLine("c", "0012", "C1", t2, "01"), "", kNothing},
      {"re-inserted: read by the Master variant only", tdc, ch, AlgeLine("i", "0012", "C1", t2, "01"), "",
       kNothing},
      {"bib selection", tdc, ch, "n0012", "", kNothing},
      {"run time record", tdc, ch, AlgeLine(" ", "0012", "RT", "00:00:59.76", "01"), "", kNothing},
      {"total time record", tdc, ch, AlgeLine(" ", "0012", "TT", "00:01:59.52", "01"), "", kNothing},
      {"DNF line without number", tdc, ch, AlgeLine(" ", "0012", "C1M", t2, "01"), "TA       ", kDropped},
      {"three decimals", tdc, ch, AlgeLine(" ", "0012", "C0", "10:00:01.234", "01"),
       Err(TMsg::InvalidTimeTdC101), ErrEvent(TMsg::InvalidTimeTdC101)},
  });
}

TEST(Filters, AlgeTdC8000MasterProgram1) {
  const char* tdc = "Alge TdC8000 Master";
  // In the Master variant, event lines carry the number padded to five digits. Cancelled lines
  // ("c" or "C") become false start, finish or split events, and "i"/"I" lines are read like
  // normal ones.
  const TTimerChannels ch = Channels(0, 1, {2, 3});
  const QString net = QStringLiteral("00:00:30.12");  // net split: 11 characters
  // Split channels expect the 11-character net time, so a time of day on a split channel is
  // dropped. A non-numeric number gives an event without a number, or nothing for a cancelled
  // line.
  RunCases({
      {"start carries the number", tdc, ch, AlgeLine(" ", "0012", "C0", t1, "01"),
       EventLine("SZ ", "00012", t1), "start " + t1 + " #12"},
      {"finish", tdc, ch, AlgeLine(" ", "0012", "C1", t2, "01"), EventLine("ZZ ", "00012", t2),
       "finish " + t2 + " #12"},
      {"no bib assigned", tdc, ch, AlgeLine("?", "0000", "C1", t2, "01"), EventLine("ZZ ", "00000", t2),
       "finish " + t2 + " #0"},
      {"cancelled start", tdc, ch, AlgeLine("c", "0012", "C0", t1, "01"), "FS 00012", "false start #12"},
      {"cancelled finish", tdc, ch, AlgeLine("c", "0012", "C1", t2, "01"), "FF 00012", "false finish #12"},
      {"cancelled split", tdc, ch, AlgeLine("C", "0012", "C3", t1, "01"), "F2 00012", "false split 2 #12"},
      {"cancelled keypad line", tdc, ch, AlgeLine("c", "0012", "C1M", t2, "01"), "", kNothing},
      {"re-inserted", tdc, ch, AlgeLine("i", "0012", "C1", t2, "01"), EventLine("ZZ ", "00012", t2),
       "finish " + t2 + " #12"},
      {"re-inserted, upper case", tdc, ch, AlgeLine("I", "0013", "C0", t1, "01"),
       EventLine("SZ ", "00013", t1), "start " + t1 + " #13"},
      {"DNF", tdc, ch, AlgeLine(" ", "0012", "C1M", t2, "01"), "TA 00012 ", "DNF #12"},
      {"net split, time field padded", tdc, ch, AlgeLine(" ", "0012", "C2", net + "  ", "01"),
       EventLine("S1 ", "00012", net), "split 1 " + net + " #12"},
      {"net split at the end of the line", tdc, ch, " 0012 C3  " + net, EventLine("S2 ", "00012", net),
       "split 2 " + net + " #12"},
      {"time of day on a net split channel is dropped", tdc, ch, AlgeLine(" ", "0012", "C2", t1, "01"), "",
       kNothing},
      {"number not numeric", tdc, ch, AlgeLine(" ", "00x2", "C0", t1, "01"), EventLine("SZ ", "", t1),
       "start " + t1},
      {"cancelled without number", tdc, ch, AlgeLine("c", "00x2", "C0", t1, "01"), "", kNothing},
      {"Program 1 message", tdc, ch, AlgeLine(" ", "0012", "C1", "10:00:59.123", "01"),
       Err(TMsg::InvalidTimeTdC1), ErrEvent(TMsg::InvalidTimeTdC1)},
  });
}

TEST(Filters, AlgeTdC8000MasterDualCourse) {
  ITimer& tdc = *FindTimer("Alge TdC8000 Master", false);
  struct TDualScope {
    ITimer& t;
    // Turns dual course off even when an assertion leaves the test early, since the timer from
    // FindTimer outlives this test.
    ~TDualScope() { t.SetDual(false, false); }
  } scope{tdc};
  tdc.SetDual(true, false);
  TTimerFilter filter(tdc, Channels(0, 1));
  // No left-course line has been read yet, so the sequence is -1.
  EXPECT_EQ(filter.LastLeftSequence(), -1);

  // Program 5 marks the course in column 6 and times the right course on channels 3 and 4.
  EXPECT_EQ(filter.Filter(" 0012LC0  " + t1 + " 01"), EventLine("SZ ", "00012", t1));
  EXPECT_EQ(filter.LastLeftSequence(), 12);
  EXPECT_EQ(filter.Filter(" 0013rC3  " + t1 + " 01"), EventLine("SZ ", "00013", t1));
  EXPECT_EQ(filter.LastRightSequence(), 13);
  EXPECT_EQ(filter.LastLeftSequence(), 12);
  EXPECT_EQ(filter.Filter(" 0013rC4  " + t2 + " 01"), EventLine("ZZ ", "00013", t2));
  EXPECT_EQ(filter.Filter(" 0014bC1  " + t2 + " 01"), EventLine("ZZ ", "00014", t2));
  EXPECT_EQ(filter.LastLeftSequence(), 14);
  // "P" lines are impulses in dual course; "?" lines stay impulses.
  EXPECT_EQ(filter.Filter("p0015LC0  " + t1 + " 01"), EventLine("SZ ", "00015", t1));
  EXPECT_EQ(filter.Filter("?0000LC1  " + t2 + " 01"), EventLine("ZZ ", "00000", t2));
  EXPECT_EQ(filter.Filter("c0015LC0  " + t1 + " 01"), "FS 00015");
  // Short lines leave the course numbers alone.
  EXPECT_EQ(filter.Filter(" 0099rC0"), "");
  EXPECT_EQ(filter.LastRightSequence(), 13);
  // In dual course, a three-decimal time is reported with the TdC5 message.
  EXPECT_EQ(filter.Filter(" 0016LC0  10:00:01.234 01"), Err(TMsg::InvalidTimeTdC5));

  // Outside dual course "P" is no impulse.
  tdc.SetDual(false, false);
  // "p" marks an impulse only while dual course is on; with dual course off the line gives
  // nothing.
  EXPECT_EQ(filter.Filter("p0015 C0  " + t1 + " 01"), "");
}

TEST(Filters, AlgeComet) {
  const char* comet = "Alge Comet";
  // Comet: start on 1, finish on 4, split 1 on 2, with 12-character times.
  const TTimerChannels ch = Channels(1, 4, {2});
  const QString t = QStringLiteral("10:00:01.234");  // the Comet prints thousandths
  // A start or finish time must be exactly 12 characters, otherwise the line is an ERR; a split
  // with a wrong length is dropped. In the stopwatch layout the channel digit stands in column 3,
  // and digit 5 maps to channel 8, not 5.
  RunCases({
      {"MemoHP start, exact length", comet, ch, "0012 C1 " + t, EventLine("SZ ", "", t), "start " + t},
      {"MemoHP finish", comet, ch, "0012 C4 " + t, EventLine("ZZ ", "", t), "finish " + t},
      {"lower case", comet, ch, "0012 c4 " + t, EventLine("ZZ ", "", t), "finish " + t},
      {"split", comet, ch, "0012 C2 " + t, EventLine("S1 ", "", t), "split 1 " + t},
      {"one short", comet, ch, "0012 C1 10:00:01.23", Err(TMsg::InvalidTimeComet),
       ErrEvent(TMsg::InvalidTimeComet)},
      {"one long", comet, ch, "0012 C1 10:00:01.2345", Err(TMsg::InvalidTimeComet),
       ErrEvent(TMsg::InvalidTimeComet)},
      {"one long on a split is dropped", comet, ch, "0012 C2 10:00:01.2345", "", kNothing},
      {"C without channel digit", comet, ch, "0012 CA " + t, "", kNothing},
      {"C at the end", comet, ch, "0012 C", "", kNothing},
      {"stopwatch layout", comet, ch, "   1    " + t, EventLine("SZ ", "", t), "start " + t},
      {"stopwatch layout, 19 characters", comet, ch, "   1    10:00:01.23", "", kNothing},
      {"stopwatch layout, no channel digit", comet, ch, "   X    " + t, "", kNothing},
      {"stopwatch, 4 is the finish", comet, ch, "   4    " + t, EventLine("ZZ ", "", t), "finish " + t},
      {"stopwatch, 5 is channel 8", comet, Channels(1, 8), "   5    " + t, EventLine("ZZ ", "", t),
       "finish " + t},
      {"stopwatch, 5 is not channel 5", comet, Channels(1, 5), "   5    " + t, "", kNothing},
  });
}

TEST(Filters, AlgeS3) {
  const char* s3 = "Alge S3";
  const QString t = QStringLiteral("10:00:01.234");
  // S3 reads only "SZ" and "ZZ" and allows a trailing CR. Times must be exactly 12 characters, and
  // split channels never give a split.
  RunCases({
      {"start", s3, Channels(0, 1), "0012 SZ  " + t, EventLine("SZ ", "", t), "start " + t},
      {"finish", s3, Channels(0, 1), "0012 ZZ  " + t, EventLine("ZZ ", "", t), "finish " + t},
      {"finish, trailing CR", s3, Channels(0, 1), "0012 ZZ  " + t + "\r", EventLine("ZZ ", "", t),
       "finish " + t},
      {"one long", s3, Channels(0, 1), "0012 ZZ  10:00:01.2345", Err(TMsg::InvalidTimeS3),
       ErrEvent(TMsg::InvalidTimeS3)},
      {"one short", s3, Channels(0, 1), "0012 SZ  10:00:01.23", Err(TMsg::InvalidTimeS3),
       ErrEvent(TMsg::InvalidTimeS3)},
      {"split channels are ignored", s3, Channels(0, 1, {2}), "0012 S1  " + t, "", kNothing},
      {"other text", s3, Channels(0, 1), "S3 READY", "", kNothing},
  });
}

TEST(Filters, AlgeS4) {
  const char* s4 = "Alge S4";
  // S4 finish is K1, and K5 and K12 are splits 1 and 2 in the order listed. The channel field is
  // two characters wide, so K10 is not K1, while K01 reads as channel 1.
  const TTimerChannels ch = Channels(0, 1, {5, 12});
  const QString t = QStringLiteral("10:00:01.234");
  RunCases({
      {"start", s4, ch, "0012 SZ  " + t, EventLine("SZ ", "", t), "start " + t},
      {"finish", s4, ch, "0012 K1  " + t, EventLine("ZZ ", "", t), "finish " + t},
      {"split", s4, ch, "0012 K5  " + t, EventLine("S1 ", "", t), "split 1 " + t},
      {"two-digit split channel", s4, ch, "0012 K12 " + t, EventLine("S2 ", "", t), "split 2 " + t},
      {"finish, one long", s4, ch, "0012 K1  10:00:01.2345", Err(TMsg::InvalidTimeS4),
       ErrEvent(TMsg::InvalidTimeS4)},
      {"channel 10 is not channel 1", s4, ch, "0012 K10 " + t, "", kNothing},
      {"finish in the other layout", s4, ch, "0012 K01 " + t, EventLine("ZZ ", "", t), "finish " + t},
  });
}

TEST(Filters, AlgeS4FollowsTheChannelLayout) {
  const ITimer& s4 = *FindTimer("Alge S4", false);
  TTimerFilter filter(s4, Channels(0, 1, {5}));
  const QString t = QStringLiteral("10:00:01.234");
  // Index 0 is the layout with "K1 ", index 1 the one with "K01"; a new filter starts at 0.
  EXPECT_EQ(filter.S4FormatIndex(), 0);
  EXPECT_EQ(filter.Filter("0012 K1  " + t), EventLine("ZZ ", "", t));
  EXPECT_EQ(filter.S4FormatIndex(), 0);
  // The first unreadable line with "K0" switches to "K01" and is read in the same call.
  EXPECT_EQ(filter.Filter("0012 K05 " + t), EventLine("S1 ", "", t));
  EXPECT_EQ(filter.S4FormatIndex(), 1);
  EXPECT_EQ(filter.Filter("0013 K01 " + t), EventLine("ZZ ", "", t));
  EXPECT_EQ(filter.S4FormatIndex(), 1);
  EXPECT_EQ(filter.Filter("0013 SZ  " + t), EventLine("SZ ", "", t));
  EXPECT_EQ(filter.S4FormatIndex(), 1);
  // And back.
  EXPECT_EQ(filter.Filter("0014 K1  " + t), EventLine("ZZ ", "", t));
  // A "K1 " line switches the filter back to index 0.
  EXPECT_EQ(filter.S4FormatIndex(), 0);
  // Each filter object keeps its own layout.
  TTimerFilter other(s4, Channels(0, 1));
  // The switch made by the first filter does not reach a new one.
  EXPECT_EQ(other.S4FormatIndex(), 0);
}

TEST(Filters, Microgate) {
  const char* mg = "Microgate";
  // Channel 0 is start, 255 finish, and 1 and 2 are splits 1 and 2.
  const TTimerChannels ch = Channels(0, 255, {1, 2});
  // Ten-digit time field, shown in the event line as "10:12:34.5678".
  const QString tod = QStringLiteral("1012345678");
  const QString t = QStringLiteral("10:12:34.5678");
  // Hour 99 makes the time invalid.
  const QString bad = QStringLiteral("9912345678");
  // Status "0" and "C" are normal impulses, "A" is a numberless DNF, and "a" gives nothing outside
  // the Master variant. The default record is 50 characters: one more character, a trailing CR LF,
  // or a missing leading DLE makes it unreadable. A 49-character record is still read.
  RunCases({
      {"start", mg, ch, MicrogateLine("00012", "000", '0', tod), EventLine("SZ ", "", t), "start " + t},
      {"finish", mg, ch, MicrogateLine("00012", "255", '0', tod), EventLine("ZZ ", "", t), "finish " + t},
      {"status C reads as 0", mg, ch, MicrogateLine("00012", "255", 'C', tod), EventLine("ZZ ", "", t),
       "finish " + t},
      {"split 2", mg, ch, MicrogateLine("00012", "002", '0', tod), EventLine("S2 ", "", t), "split 2 " + t},
      {"DNF without number", mg, ch, MicrogateLine("00012", "255", 'A', tod), "TA       ", kDropped},
      {"cancelled: Master variant only", mg, ch, MicrogateLine("00012", "000", 'a', tod), "", kNothing},
      {"channel not in use", mg, ch, MicrogateLine("00012", "007", '0', tod), "", kNothing},
      {"bad time on a start", mg, ch, MicrogateLine("00012", "000", '0', bad),
       Err(TMsg::InvalidTimeMicrogate), ErrEvent(TMsg::InvalidTimeMicrogate)},
      {"bad time on a split is dropped", mg, ch, MicrogateLine("00012", "001", '0', bad), "", kNothing},
      {"49 characters, blanks from column 24", mg, ch,
       MicrogateLine("00012", "255", '0', tod, " 12 34 56 ", "12345"), EventLine("ZZ ", "", t),
       "finish " + t},
      {"51 characters", mg, ch, MicrogateLine("00012", "255", '0', tod) + "7", "", kNothing},
      {"no DLE", mg, ch, "x" + MicrogateLine("00012", "255", '0', tod).mid(1), "", kNothing},
      {"CR LF left on the line", mg, ch, MicrogateLine("00012", "255", '0', tod) + "\r\n", "", kNothing},
      // The start pattern "0000" stands in the numbers 00001..00009 and in a .0000 fraction:
      // only the channel column counts.
      {"racer 00001 finishes", mg, ch, MicrogateLine("00001", "255", '0', tod), EventLine("ZZ ", "", t),
       "finish " + t},
      {"racer 00009 split", mg, ch, MicrogateLine("00009", "001", '0', tod), EventLine("S1 ", "", t),
       "split 1 " + t},
      {"finish at .0000", mg, ch, MicrogateLine("00012", "255", '0', "1012340000"),
       EventLine("ZZ ", "", "10:12:34.0000"), "finish 10:12:34.0000"},
      {"split at .2550", mg, ch, MicrogateLine("00012", "001", '0', "1012342550"),
       EventLine("S1 ", "", "10:12:34.2550"), "split 1 10:12:34.2550"},
      {"racer 00001 on a channel not in use", mg, ch, MicrogateLine("00001", "007", '0', "1012340000"), "",
       kNothing},
      // A start or finish channel after the time field: the record is not laid out as read.
      {"finish pattern after the time", mg, ch, MicrogateLine("00012", "007", '0', tod, " 2550 3456"),
       Err(TMsg::InvalidTimeMicrogate), ErrEvent(TMsg::InvalidTimeMicrogate)},
  });
}

TEST(Filters, MicrogateMaster) {
  const char* mg = "Microgate Master";
  const TTimerChannels ch = Channels(0, 255, {1, 2});
  const QString tod = QStringLiteral("1012345678");
  const QString t = QStringLiteral("10:12:34.5678");
  // With numbers, leading blanks pad to 00012. Status "a" becomes a false start, finish or split
  // on the matching channel, and any other unknown status gives nothing.
  RunCases({
      {"start", mg, ch, MicrogateLine("00012", "000", '0', tod), EventLine("SZ ", "00012", t),
       "start " + t + " #12"},
      {"number with blanks", mg, ch, MicrogateLine("   12", "255", '0', tod), EventLine("ZZ ", "00012", t),
       "finish " + t + " #12"},
      {"DNF", mg, ch, MicrogateLine("00012", "255", 'A', tod), "TA 00012 ", "DNF #12"},
      {"cancelled start", mg, ch, MicrogateLine("00012", "000", 'a', tod), "FS 00012", "false start #12"},
      {"cancelled finish", mg, ch, MicrogateLine("00012", "255", 'a', tod), "FF 00012", "false finish #12"},
      {"cancelled split", mg, ch, MicrogateLine("00012", "002", 'a', tod), "F2 00012", "false split 2 #12"},
      {"other status", mg, ch, MicrogateLine("00012", "002", 'x', tod), "", kNothing},
      {"49 characters", mg, ch, MicrogateLine("00012", "000", 'a', tod, " 12 34 56 ", "12345"), "FS 00012",
       "false start #12"},
  });
}

TEST(Filters, FirstMatchingSplitWins) {
  const ITimer& timy = *FindTimer("Alge Timy", false);
  // Two splits on the same channel always report the lower number.
  TTimerFilter same(timy, Channels(0, 1, {-1, 3, 3}));
  EXPECT_EQ(same.Filter(AlgeLine(" ", "0012", "C3", t1)), EventLine("S2 ", "", t1));
  // A split channel equal to the start channel: the start wins.
  TTimerFilter overlap(timy, Channels(0, 1, {0}));
  EXPECT_EQ(overlap.Filter(AlgeLine(" ", "0012", "C0", t1)), EventLine("SZ ", "", t1));
}

// Timer A and timer B of different models, each with its own channels: every timer B impulse
// must be read (it is the evidence for an equivalent electronic time).
TEST(Filters, TimerBUsesItsOwnModelAndChannels) {
  TTestSettingsStore store;
  // CurrentTimer and CurrentTimerB are expected to read the model names and channels written to
  // this store.
  store.WriteString("Setup Dialog", "Timer", "Alge Timy");
  store.WriteString("Setup Dialog", "Timer B", "Alge S4");
  store.WriteInteger("Alge Timy", "Start Channel", 0);
  store.WriteInteger("Alge Timy", "Finish Channel", 1);
  store.WriteInteger("Alge S4", "Finish Channel", 1);
  // Timer B's channels come from the "Alge S4 B" section: start 2 and finish 3.
  store.WriteInteger("Alge S4 B", "Start Channel", 2);
  store.WriteInteger("Alge S4 B", "Finish Channel", 3);

  const ITimer* a = CurrentTimer();
  const ITimer* b = CurrentTimerB();
  ASSERT_TRUE(a && b);
  auto filterA = CreateTimerFilter(*a);
  auto filterB = CreateTimerFilter(*b);
  // Field lengths follow each timer's model: 13 for Timy and 12 for S4.
  EXPECT_EQ(filterA->FieldLengths(), (TFieldLengths{13, 13}));
  EXPECT_EQ(filterB->FieldLengths(), (TFieldLengths{12, 12}));

  const QString t = QStringLiteral("10:00:59.123");
  const QString lineB = "0012 K3  " + t;
  EXPECT_EQ(filterB->Filter(lineB), EventLine("ZZ ", "", t));
  EXPECT_EQ(filterB->Filter("0012 K2  10:00:01.234"), EventLine("SZ ", "", "10:00:01.234"));
  EXPECT_EQ(filterB->Filter("0012 K1  " + t), "") << "timer A's S4 channels do not apply to timer B";
  EXPECT_EQ(filterA->Filter(AlgeLine(" ", "0012", "C1", t2)), EventLine("ZZ ", "", t2));

  // Each transport dispatches with its own timer's lengths.
  const TTimingEvent e = DecodeEventLine(filterB->Filter(lineB), TimerFieldLengths(*b));
  EXPECT_EQ(e.kind, TTimingEventKind::Finish);
  EXPECT_EQ(e.time, t);
}

TEST(Filters, FilterObjectsShareNoState) {
  const ITimer& tdc = *FindTimer("Alge TdC8000", false);
  TTimerFilter one(tdc, Channels(0, 1));
  TTimerFilter two(tdc, Channels(5, 6));
  const QString c5 = AlgeLine(" ", "0012", "C5", t1, "01");
  EXPECT_EQ(one.Filter(c5), "");
  EXPECT_EQ(two.Filter(c5), EventLine("SZ ", "", t1));
  EXPECT_EQ(one.Filter(c5), "");
  // SetChannels changes only this filter: C5 was its start and now falls outside its channels.
  two.SetChannels(Channels(0, 1));
  EXPECT_EQ(two.Filter(c5), "");
}

// Timer A and timer B read on their own threads at the same time, while the main thread
// changes timer A's channels: each line is read with its own timer's layout.
TEST(Filters, TwoReaderThreads) {
  const ITimer& timy = *FindTimer("Alge Timy", false);
  const ITimer& s4 = *FindTimer("Alge S4", true);
  TTimerFilter a(timy, Channels(0, 1));
  TTimerFilter b(s4, Channels(0, 1));
  const QString lineA = AlgeLine(" ", "0012", "C1", t2);
  const QString lineB = QStringLiteral("0012 K1  10:00:59.123");
  const QString expectA = EventLine("ZZ ", "", t2);
  const QString expectB = EventLine("ZZ ", "", "10:00:59.123");
  // Atomic, since both reader threads increment these while the main thread later reads them.
  std::atomic<int> wrongA{0}, wrongB{0};
  std::atomic<bool> done{false};
  std::thread readerA([&] {
    for (int i = 0; i < 20000; ++i)
      if (a.Filter(lineA) != expectA) ++wrongA;
  });
  std::thread readerB([&] {
    for (int i = 0; i < 20000; ++i)
      if (b.Filter(lineB) != expectB) ++wrongB;
  });
  // The changer only adds a split on channel 2, which does not touch C1. lineA must therefore stay
  // a finish however the calls interleave.
  std::thread changer([&] {
    while (!done) a.SetChannels(Channels(0, 1, {2}));
  });
  readerA.join();
  readerB.join();
  // done is set only after both readers have joined, so the changer keeps running for as long as
  // they read.
  done = true;
  changer.join();
  EXPECT_EQ(wrongA.load(), 0);
  EXPECT_EQ(wrongB.load(), 0);
}
