// The serial port layer on real pseudo-terminals.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "PtyPair.h"
#include "QtPrinters.h"
#include "timing/transport/SerialPort.h"
#include "timing/transport/SerialThread.h"

namespace {

class SerialPortTest : public testing::Test {
 protected:
  // EnsureCoreApp must come first: the port needs the application object. The ASSERTs end SetUp,
  // and so the test, when there is no pty pair or the port will not open or configure.
  void SetUp() override {
    EnsureCoreApp();
    ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
    port.Connect(pty.PortA());
    ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc().toStdString();
    port.Config(9600, 8, 'N', 0, false, false);
    ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc().toStdString();
  }

  // The lines received: at least `expected` of them (waiting up to two seconds for slow
  // forwarding), then whatever follows within one short receive.
  QStringList Lines(int expected, const QByteArray& terminator = "\r") {
    QStringList lines;
    QElapsedTimer t;
    t.start();
    for (;;) {
      // Each receive waits 40 ms. A timeout is not an error here: a partial line stays in the port
      // until its end arrives.
      const QByteArray line = port.RecvTerminated(40, terminator);
      if (port.LastError() == TSerialPort::kErrTimeout) {
        // With expected 0, the first timeout ends the call at once. That gives exactly the one
        // timed-out receive each piece of the case table needs.
        if (lines.size() >= expected || t.elapsed() > 2000) break;
        continue;
      }
      if (port.LastError() != 0) {
        // Any other error becomes a visible line, so the comparison in the test shows it.
        lines.append(QStringLiteral("error %1").arg(port.LastError()));
        break;
      }
      lines.append(QString::fromLatin1(line) + (port.LineCut() ? QStringLiteral(" [cut]") : QString()));
    }
    return lines;
  }

  TPtyPair pty;
  TSerialPort port;
};

}  // namespace

// Each case writes its pieces with a receive that times out in between, and then collects the
// lines still owed. The table covers line ends being joined or split whatever the reads deliver.
TEST_F(SerialPortTest, LinesAreJoinedAndSplitWhateverTheReads) {
  struct TCase {
    const char* name;
    std::vector<QByteArray> writes;  // each followed by a receive that times out
    QStringList lines;               // everything received, in order
  } cases[] = {
      {"several lines in one read", {"L1\rL2\rL3\r"}, {"L1", "L2", "L3"}},
      {"a line in pieces across timeouts", {"AB", "CD", "E\r"}, {"ABCDE"}},
      {"CR LF and CR both end a line", {"L1\r\nL2\rL3\r\n"}, {"L1", "L2", "L3"}},
      {"the LF of a CR LF arriving in the next read", {"L1\r", "\nL2\r"}, {"L1", "L2"}},
      {"a bare LF ends a line too, empty lines carry nothing", {"L1\n\r\n\rL2\r"}, {"L1", "L2"}},
      {"8-bit characters pass unchanged",
       {"\xB0"
        "C\x1F\r"},
       {QString::fromLatin1("\xB0"
                            "C\x1F")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList lines;
    for (const QByteArray& w : c.writes) {
      ASSERT_TRUE(pty.Write(w));
      lines += Lines(0);  // a receive that times out between the pieces
    }
    // Asks only for the lines not yet seen. For "L1\r", "\nL2\r", the first piece has already
    // given L1, so one more line is awaited.
    lines += Lines(static_cast<int>(c.lines.size() - lines.size()));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(SerialPortTest, OverLongLinesAreCutOffNeverGrown) {
  ASSERT_TRUE(pty.Write(QByteArray(600, 'x') + "\rok\r"));
  QStringList lines = Lines(3);
  ASSERT_EQ(lines.size(), 3);
  // 600 x's are cut at 512 and marked [cut]. The other 88 come back as a line of their own before
  // "ok".
  EXPECT_EQ(lines[0], QString(512, 'x') + " [cut]");
  EXPECT_EQ(lines[1], QString(88, 'x')) << "the rest is read as a line of its own";
  EXPECT_EQ(lines[2], "ok");

  // Noise without any line end: the buffer never holds more than one line's worth.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pty.Write(QByteArray(400, 'n')));
  // Four writes of 400 noise bytes make 1600 bytes. That is three cut lines of 512 (1536 bytes),
  // leaving 64 that end as a normal line at the CR below.
  lines = Lines(3);
  ASSERT_EQ(lines.size(), 3);
  for (const QString& l : lines) EXPECT_EQ(l, QString(512, 'n') + " [cut]");
  ASSERT_TRUE(pty.Write("\r"));
  EXPECT_EQ(Lines(1), QStringList{QString(64, 'n')});
}

TEST_F(SerialPortTest, OtherTerminatorsAreMatchedExactly) {
  ASSERT_TRUE(pty.Write("a\rb;c;"));
  // With ";" as the terminator, a CR is ordinary data, so "a\rb" is a single line.
  EXPECT_EQ(Lines(2, ";"), QStringList({"a\rb", "c"}));
}

TEST_F(SerialPortTest, SendAndOutputQueue) {
  const QByteArray line = "  7           25.310  \r";
  port.SendString(line);
  EXPECT_EQ(port.LastError(), 0);
  // Right after the send, no bytes are still queued to go out, and the device side receives the
  // line byte for byte.
  EXPECT_EQ(port.SendingData(), 0);
  EXPECT_EQ(pty.Read(line.size(), 1000), line);
}

TEST_F(SerialPortTest, ASendThatCannotLeaveTimesOut) {
  // Nobody reads the device's side: the buffers fill up and the send waits for its timeout.
  port.SetDeadlockTimeout(100);
  const QByteArray block(64 * 1024, 'x');
  int sends = 0;
  do {
    port.SendString(block);
  } while (port.LastError() == 0 && ++sends < 64);
  EXPECT_EQ(port.LastError(), TSerialPort::kErrTimeout);
  EXPECT_GT(port.SendingData(), 0) << "bytes still waiting to go out";
}

TEST_F(SerialPortTest, AReceiveWaitEndsAtTheBreakCheck) {
  bool stop = false;
  port.SetBreakCheck([&] { return stop; });
  stop = true;
  QElapsedTimer t;
  t.start();
  // The break check is already true, so the 2000 ms wait has to end well before 1000 ms, reported
  // as a timeout.
  port.RecvTerminated(2000, "\r");
  EXPECT_EQ(port.LastError(), TSerialPort::kErrTimeout);
  EXPECT_LT(t.elapsed(), 1000);
}

TEST_F(SerialPortTest, AVanishedPortIsAnError) {
  // Killing socat removes the terminal under the open port. The receive must then fail with an
  // error of its own, not a timeout.
  pty.Kill();
  port.RecvTerminated(1000, "\r");
  EXPECT_NE(port.LastError(), 0);
  EXPECT_NE(port.LastError(), TSerialPort::kErrTimeout);
  EXPECT_FALSE(port.LastErrorDesc().isEmpty());
}

TEST(SerialPort, OpenErrors) {
  EnsureCoreApp();
  TSerialPort port;
  port.Connect(MissingPort("ttyX"));
  EXPECT_EQ(port.LastError(), TSerialPort::kErrNoDevice);
  EXPECT_EQ(port.LastErrorDesc(), "Serial port does not exist.");
  port.Config(9600, 8, 'N', 0, false, false);
  // After a failed Connect, both Config and SendString report that the port is not open.
  EXPECT_EQ(port.LastError(), TSerialPort::kErrNotOpen);
  port.SendString("x");
  EXPECT_EQ(port.LastError(), TSerialPort::kErrNotOpen);
  EXPECT_EQ(TSerialPort::GetErrorDesc(TSerialPort::kErrTimeout), "Timeout during operation.");
  EXPECT_EQ(TSerialPort::GetErrorDesc(12345), "Unknown serial port error 12345.");
}

TEST(SerialPort, SettingsThePortRefuses) {
  EnsureCoreApp();
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  TSerialPort port;
  port.Connect(pty.PortA());
  ASSERT_EQ(port.LastError(), 0);
  // Nine data bits, parity 'X' and stop value 3 are each refused as wrong parameters.
  for (auto [bits, parity, stop] : {std::tuple{9, 'N', 0}, {8, 'X', 0}, {8, 'N', 3}}) {
    port.Config(9600, bits, parity, stop, false, false);
    EXPECT_EQ(port.LastError(), TSerialPort::kErrWrongParameter) << bits << parity << stop;
  }
  // (A pseudo-terminal keeps 8 data bits without parity, whatever it is told.)
  port.Config(2400, 8, 'N', 2, false, false);
  EXPECT_EQ(port.LastError(), 0);
}

TEST(SerialPort, StopBitCodes) {
  EXPECT_EQ(TSerialThread::ConvertStopBits(1), 0);
  EXPECT_EQ(TSerialThread::ConvertStopBits(2), 2);
  // Only 1 and 2 have a code (0 and 2). Every other value, including 0 and negatives, gives -1.
  for (int other : {0, 3, -1, 15}) EXPECT_EQ(TSerialThread::ConvertStopBits(other), -1) << other;
}

TEST(SerialPort, PortListOrder) {
  QStringList names = {"/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyACM1",
                       "/dev/ttyS1",  "COM10",        "COM9"};
  std::sort(names.begin(), names.end(), SerialPortNameLess);
  // Names are ordered by prefix and then by their number as a value: ttyS2 comes before ttyS10 and
  // COM9 before COM10.
  EXPECT_EQ(names, QStringList({"/dev/ttyACM1", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0",
                                "COM9", "COM10"}));

  EnsureCoreApp();
  QStringList ports = {"stale"};
  // The "stale" entry shows the list is replaced rather than appended to. The result is true
  // exactly when the list is not empty.
  const bool any = ListSerialPorts(ports);
  EXPECT_EQ(any, !ports.isEmpty());
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(), SerialPortNameLess));
  for (const QString& p : ports)
    EXPECT_TRUE(p.startsWith("/dev/ttyS") || p.startsWith("/dev/ttyUSB") || p.startsWith("/dev/ttyACM"))
        << p.toStdString();
}
