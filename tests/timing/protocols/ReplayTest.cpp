// What the simulator replays: the lines of a capture and when each is due.

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TimerLines.h"
#include "app/cli/CmdDecode.h"
#include "app/cli/CmdSimulate.h"
#include "timing/protocols/Timers.h"

namespace {

struct TExpected {
  // Microseconds after the first line is due.
  int64_t due;
  QString text;
  // What TReplayDescriber prints for the line, "nothing" for a line from which no event is read.
  QString what;
};

// The lines to play and what the simulator prints for them.
void ExpectPlay(const QByteArray& capture, const ITimer& timer, const std::vector<TExpected>& expected) {
  const std::vector<TPlayLine> got = ReadReplay(capture, timer);
  // The describer reads with the timer's default channels.
  TReplayDescriber describe(timer, DefaultTimerChannels(timer));
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].due, expected[i].due);
    EXPECT_EQ(got[i].text, expected[i].text);
    EXPECT_EQ(describe(got[i].text), expected[i].what);
  }
}

}  // namespace

TEST(Replay, ARawCaptureIsPacedByTheTimesOfDayItsLinesCarry) {
  const ITimer& tdc = *FindTimer("Alge TdC8000 Master", false);
  // Lines end in \r, \r\n, \n or \r\r; each ending closes a line and no empty line is played.
  const QByteArray capture =
      " 0001 C0  10:00:40.7919 01\r 0001 C2  00:00:26.57   01\r\n 0001 C1  10:01:36.1632 01\r\r"
      " 0001 RT  00:00:55.37   01\n 0002 C0  10:01:20.5838 01";
  // Due times follow the times of day: the finish at 10:01:36.1632 is 55.3713 s after the start at
  // 10:00:40.7919, hence 55,371,300 µs.
  ExpectPlay(capture, tdc,
             {{0, " 0001 C0  10:00:40.7919 01", "start 10:00:40.7919 #1"},
              {0, " 0001 C2  00:00:26.57   01", "nothing"},  // a net time goes with the line before
              {55'371'300, " 0001 C1  10:01:36.1632 01", "finish 10:01:36.1632 #1"},
              {55'371'300, " 0001 RT  00:00:55.37   01", "nothing"},
              // Printed after a later time: it goes at once.
              {55'371'300, " 0002 C0  10:01:20.5838 01", "start 10:01:20.5838 #2"}});
}

TEST(Replay, ListenOutputIsPacedByItsReceiveStamps) {
  const ITimer& timy = *FindTimer("Alge Timy", false);
  const QString record = MicrogateLine("00012", "255", '0', "1012345678");
  // Only the raw lines are played, while the decoded lines and the # comments are dropped.
  const QByteArray output = "# listening on /dev/pts/3: Alge Timy, baud rate 9600; start 0, finish 1\n"
                            "10:00:00.100  raw \" 0001 C0  10:00:00.0000 00\"\n"
                            "10:00:00.180  start 10:00:00.0000\n"
                            "10:00:30.350  raw \" 0001 C1  10:00:30.0000 00\"\n"
                            "10:00:30.400  finish 10:00:30.0000\n"
                            "10:00:31.000  raw " +
                            Quoted(record + "\"\\").toLatin1() +
                            "\n"
                            "# events 2\n";
  // Due times follow the receive stamps: 10:00:30.350 − 10:00:00.100 = 30.25 s and 10:00:31.000 −
  // 10:00:00.100 = 30.9 s.
  ExpectPlay(output, timy,
             {{0, " 0001 C0  10:00:00.0000 00", "start 10:00:00.0000"},
              {30'250'000, " 0001 C1  10:00:30.0000 00", "finish 10:00:30.0000"},
              {30'900'000, record + "\"\\", "nothing"}});
}

TEST(Replay, QuotedLinesReadBack) {
  QString every;
  for (int c = 1; c < 256; ++c) every += QChar(c);
  // The round trips cover the empty string, escape-like text in the input itself and every
  // character from 1 to 255.
  for (const QString& s : {QString(), QStringLiteral("plain"), QStringLiteral("\"\\x41\\"), every}) {
    EXPECT_EQ(Unquoted(Quoted(s)), s);
  }
  // Rejected: no quotes, a lone quote, text around the quotes, an unknown escape, a short or
  // non-hex \x escape and an escaped closing quote.
  for (const char* bad : {"", "\"", "x\"\"", "\"a\"b\"", "\"\\q\"", "\"\\x4\"", "\"\\xzz\"", "\"end\\\""})
    EXPECT_EQ(Unquoted(QString::fromLatin1(bad)), std::nullopt) << bad;
}
