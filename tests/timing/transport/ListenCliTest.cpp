// gatelog-cli listen on a real pseudo-terminal.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <thread>

#include "CliRun.h"
#include "PtyPair.h"
#include "TcpPeer.h"
#include "QtPrinters.h"
#include "TimerLines.h"

namespace {

// Prepends the listen subcommand and collects exit code, output lines and errors.
TRun Listen(const QStringList& args) {
  return RunCliLines(QStringList{"listen"} + args);
}

// An event line: the receive time, then the event.
const QRegularExpression kEventLine(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d  (.*)$)"));

// Keeps only the text after the receive time; the "# " header and footer lines do not match and
// are skipped.
QStringList Events(const TRun& r) {
  QStringList events;
  for (const QString& l : r.out) {
    const auto m = kEventLine.match(l);
    if (m.hasMatch()) events.append(m.captured(1));
  }
  return events;
}

}  // namespace

TEST(ListenCli, PrintsEachEventWithItsReceiveTime) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  std::thread timer([&] {
    // The writer thread waits for listen to open the port. The third line's time has three
    // decimals instead of four, which yields the error event.
    QThread::msleep(300);  // the port is open by then
    pty.Write((AlgeLine(" ", "0001", "C0", "10:00:01.2340") + "\r" +
               AlgeLine(" ", "0001", "C1", "10:00:31.2340") + "\r\n" +
               AlgeLine(" ", "0012", "C0", "10:00:01.234") + "\r")
                  .toLatin1());
  });
  // --count 3 stops after three events, with --seconds 10 as the upper bound; --raw adds a "raw"
  // event for each line received.
  const TRun r =
      Listen({"--timer", "timy", "--port", pty.PortA(), "--raw", "--count", "3", "--seconds", "10"});
  timer.join();
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  ASSERT_FALSE(r.out.isEmpty());
  // The header names the port, the model with its serial settings and the channels; "-" marks an
  // unset split.
  EXPECT_EQ(r.out.first(), "# listening on " + pty.PortA() +
                               ": Alge Timy, baud rate 9600, data bits 8, parity None, stop bits 1; start 0, "
                               "finish 1, splits - - - - -");
  const QStringList events = Events(r);
  const QStringList decoded = events.filter(QRegularExpression("^(?!raw )"));
  EXPECT_EQ(decoded,
            QStringList({"start 10:00:01.2340", "finish 10:00:31.2340",
                         "error: Invalid time received from the Alge Timy.  Ensure the timer is running "
                         "the Backup or Stopwatch program and the precision is 1/10000."}));
  EXPECT_EQ(events.filter(QRegularExpression("^raw ")).size(), 3);
  EXPECT_EQ(r.out.last(), "# events 3");
  // The timer's error is reported as an event on standard output, and standard error stays empty.
  EXPECT_TRUE(r.err.isEmpty()) << "the timer's error line is printed once: " << r.err.toStdString();
}

TEST(ListenCli, StopsAfterItsTimeAndReportsALinkGoingDown) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  // With no input, the 0.3 s limit ends the run with code 0 and no events.
  TRun r = Listen({"--timer", "Alge S4", "--port", pty.PortA(), "--seconds", "0.3"});
  EXPECT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.last(), "# events 0");

  // The cable goes while the command listens (socat belongs to this thread's event loop).
  QTimer::singleShot(300, [&] { pty.Kill(); });
  r = Listen({"--timer", "tdc", "--master", "--port", pty.PortA(), "--seconds", "10"});
  // Losing the link ends the run with code 1, a "link down" line and the off-line message on
  // standard error.
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.out.join("\n").contains("link down")) << r.out.join("\n").toStdString();
  EXPECT_TRUE(r.err.contains("Serial communication terminated.  Timer is now off-line."))
      << r.err.toStdString();
}

TEST(ListenCli, Failures) {
  const QString missing = MissingPort("ttyNone");
  TRun r = Listen({"--timer", "timy", "--port", missing});
  // A port that does not exist is a run-time failure, code 1. Every usage error in the loop below
  // exits with code 2 instead.
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "gatelog-cli listen: " + missing + ": Serial port does not exist.\n");

  // Usage errors: a missing timer, a missing port, an unknown timer, a count of 0, a negative
  // time, and an extra argument.
  for (const QStringList& args : {QStringList{"--port", "/dev/null"}, QStringList{"--timer", "timy"},
                                  QStringList{"--timer", "nosuch", "--port", "x"},
                                  QStringList{"--timer", "timy", "--port", "x", "--count", "0"},
                                  QStringList{"--timer", "timy", "--port", "x", "--seconds", "-1"},
                                  QStringList{"--timer", "timy", "--port", "x", "extra"}}) {
    r = Listen(args);
    EXPECT_EQ(r.rc, 2) << args.join(' ').toStdString();
  }
}

TEST(ListenCli, ServesTheTrainingLink) {
  const uint16_t port = FreeTcpPort();
  ASSERT_NE(port, 0);
  // Sets the environment variable that the training link reads its TCP port from, as the failure
  // message below names it.
  TPortVariable variable(QByteArray::number(port));
  std::thread trainer([&] {
    TTcpPeer peer;
    // Retries the connection every 20 ms, up to 500 times, until listen accepts.
    for (int i = 0; i < 500 && !peer.Connect(port); ++i) QThread::msleep(20);  // until listen serves
    // Reads the 9-byte greeting, waiting at most 5000 ms, before sending the two timer lines.
    peer.Read(9, 5000);  // the greeting
    peer.Send((AlgeLine(" ", "0001", "C0", "10:00:01.2340") + "\r\n" + AlgeLine(" ", "0001", "C1", "10:00:31.2340") +
               "\r\n")
                  .toLatin1());
    // Keeps the connection open for 300 ms after sending so listen can read both lines.
    peer.ReadFor(300);
  });
  const TRun r = Listen({"--timer", "timy", "--port", "training", "--raw", "--count", "2", "--seconds", "20"});
  trainer.join();
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  ASSERT_FALSE(r.out.isEmpty());
  EXPECT_EQ(r.out.first(), QStringLiteral("# listening on training, TCP port %1 (peer 127.0.0.1): Alge Timy; start 0, "
                                          "finish 1, splits - - - - -")
                               .arg(port));
  const QStringList events = Events(r);
  EXPECT_EQ(events.filter(QRegularExpression("^raw ")),
            QStringList({"raw \" 0001 C0  10:00:01.2340 000001\"", "raw \" 0001 C1  10:00:31.2340 000001\""}));
  EXPECT_EQ(events.filter(QRegularExpression("^(?!raw )")),
            QStringList({"start 10:00:01.2340", "finish 10:00:31.2340"}));
  EXPECT_EQ(r.out.last(), "# events 2");

  // Without a valid port the link does not start.
  for (const QByteArray& bad : {QByteArray(), QByteArray("0"), QByteArray("70000"), QByteArray("abc")}) {
    TPortVariable unusable(bad);
    const TRun failed = Listen({"--timer", "timy", "--port", "Training"});
    EXPECT_EQ(failed.rc, 1) << bad.toStdString();
    EXPECT_EQ(failed.err, "gatelog-cli listen: Valid port not assigned to environment variable GATELOG_TCP_PORT.\n");
  }
}
