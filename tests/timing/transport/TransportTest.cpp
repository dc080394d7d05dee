// The transports: the dispatch of queued timing event lines on the main thread, and the serial
// transport with its reader threads on real pseudo-terminals.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include "PtyPair.h"
#include "QtPrinters.h"
#include "TestSettingsStore.h"
#include "TimerLines.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "timing/protocols/Timers.h"
#include "timing/scoreboard/ScoreboardLine.h"
#include "timing/transport/DispatchGuard.h"
#include "timing/transport/Serial.h"

namespace {

// A distinct time of day for line i.
QString TimeOf(int i) {
  return QStringLiteral("10:%1:%2.1234")
      .arg(i / 60, 2, 10, QLatin1Char('0'))
      .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// A Timy finish (channel 1) or start (channel 0) line as the timer prints it.
QString TimyLine(int i, bool start = false) {
  return AlgeLine(" ", "0001", start ? "C0" : "C1", TimeOf(i));
}

QByteArray Wire(const QString& line, const char* end = "\r") {
  return line.toLatin1() + end;
}

// Compares with the application object's thread, so EnsureCoreApp must already have run; SetUp
// sees to that before any test body.
bool IsMainThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

class TransportTest : public testing::Test {
 protected:
  // Every test starts with timer model "Alge Timy" and no scoreboard port, which is all a
  // transport needs to be built; tests that need timer B, a port or a board add those settings
  // themselves.
  void SetUp() override {
    EnsureCoreApp();
    store.WriteString("Setup Dialog", "Timer", "Alge Timy");
    store.WriteString("Setup Dialog", "Scoreboard Port", "None");
  }

  // Records the events of a transport as "start <time>" / "finish <time>".
  void Watch(TBaseSerial& s) {
    // Both handlers go through Record, which also notes whether a handler ran off the main thread;
    // the int argument is ignored.
    s.Handlers.OnSerialStart = [this](const QString& time, int) { Record("start " + time); };
    s.Handlers.OnSerialFinish = [this](const QString& time, int) { Record("finish " + time); };
  }
  // offMainThread only ever turns true, so one stray call anywhere in a test still shows at its
  // end.
  void Record(const QString& event) {
    events.append(event);
    if (!IsMainThread()) offMainThread = true;
  }

  // The texts the prompt was given.
  QStringList Told() const {
    // Collects only the texts, in the order the prompt was given them; tests that check message
    // types read prompt.Log() directly.
    QStringList texts;
    for (const auto& e : prompt.Log()) texts.append(e.text);
    return texts;
  }

  // Timer A on pty A.
  void UsePort(const QString& port) { store.WriteString("Setup Dialog", "Timer Port", port); }

  // Members are built in declaration order, so prompt exists before promptScope takes it, and all
  // three live for the whole test.
  TTestSettingsStore store;
  TScriptedPrompt prompt;
  TScopedPrompt promptScope{prompt};
  QStringList events;
  bool offMainThread = false;
};

// Both ends are included: Finishes(0, 4) gives five entries, "finish " + TimeOf(0) through "finish
// " + TimeOf(4).
QStringList Finishes(int from, int to) {
  QStringList l;
  for (int i = from; i <= to; ++i) l.append("finish " + TimeOf(i));
  return l;
}

}  // namespace

// --- The dispatch (lines handed in as a reading side does) -------------------------------------

TEST_F(TransportTest, LinesFromAReadingThreadAreDispatchedInOrderOnTheMainThread) {
  QStringList starts, finishes;
  TBaseSerial serial(&starts, &finishes, false);
  Watch(serial);
  std::thread reader([&] {
    // Even i gives a start and odd i a finish, so 200 lines make 100 of each; the reader hands
    // them in back to back without waiting for any of them to be dispatched.
    for (int i = 0; i < 200; ++i) serial.FilterIncoming(TimyLine(i, i % 2 == 0), -1);
    // A line the timer's filter does not accept; the counts of 200 events, 100 starts and 100
    // finishes below show that it produced nothing.
    serial.FilterIncoming("noise the filter drops", -1);
  });
  // The events are recorded on the main thread while it waits here; the reader is joined only
  // afterwards.
  EXPECT_TRUE(WaitFor([&] { return events.size() == 200; }, 5000)) << events.size();
  reader.join();
  ASSERT_EQ(events.size(), 200);
  // Event i must come from line i: a start for even i, a finish for odd i, so any reordering
  // between threads fails here.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(events[i], (i % 2 == 0 ? "start " : "finish ") + TimeOf(i));
  EXPECT_FALSE(offMainThread);
  EXPECT_EQ(starts.size(), 100);
  EXPECT_EQ(finishes.size(), 100);
  EXPECT_EQ(finishes.first(), TimeOf(1));
  // Nothing is left queued once all 200 lines are dispatched.
  EXPECT_EQ(serial.PendingLines(), 0);
}

TEST_F(TransportTest, ABurstDrainsOnTheNextTurnsOfTheEventLoopNotTenLinesASecond) {
  // A net time on the board makes every poll read the scoreboard clock: the calls count polls.
  int polls = 0;
  // Each call returns 100 more than the last (100, 200, 300, ...), so polls counts the calls.
  TBaseSerial serial(nullptr, nullptr, false, [&] { return int64_t(++polls) * 100; });
  Watch(serial);
  // Putting a net time on the board is what makes each later poll read the clock.
  serial.SendToScoreboard("25.31", "7", "", true);
  // Waits until at least two polls have run, so polling is known to be going before the burst; the
  // result is not asserted.
  WaitFor([&] { return polls >= 2; }, 2000);
  for (int i = 0; i < 100; ++i) serial.FilterIncoming(TimyLine(i), -1);
  const int pollsBefore = polls;
  ASSERT_TRUE(WaitFor([&] { return events.size() == 100; }, 5000)) << events.size();
  EXPECT_EQ(events, Finishes(0, 99));
  // If each line waited for a poll, 100 lines would need about 100 polls; at most two may pass
  // while the whole burst drains.
  EXPECT_LE(polls - pollsBefore, 2) << "the burst waited for the poll line by line";
}

TEST_F(TransportTest, WhileIgnoreDataIsSetEveryQueuedLineIsDiscarded) {
  TBaseSerial serial(nullptr, nullptr, false);
  Watch(serial);
  for (int i = 0; i < 20; ++i) serial.FilterIncoming(TimyLine(i), -1);  // what the timer had buffered
  // Set only after the 20 lines are queued, so the flag must also drop lines already waiting, not
  // just new ones.
  serial.SetIgnoreData(true);
  // The console's window lasts half a second: everything must be gone within it.
  EXPECT_TRUE(WaitFor([&] { return serial.PendingLines() == 0; }, 500)) << serial.PendingLines();
  serial.SetIgnoreData(false);
  // A quarter second with the flag cleared again shows that none of the dropped lines comes back
  // as an event.
  Spin(250);
  EXPECT_TRUE(events.isEmpty()) << events.size();

  // A line handed in after the flag is cleared is dispatched as usual.
  serial.FilterIncoming(TimyLine(30), -1);
  EXPECT_TRUE(WaitFor([&] { return events.size() == 1; }, 1000));
  EXPECT_EQ(events, Finishes(30, 30));
}

TEST_F(TransportTest, AHandlerWithAnOpenQuestionIsNotReentered) {
  TBaseSerial serial(nullptr, nullptr, false);
  int depth = 0, maxDepth = 0;
  // The handler tracks how deeply it is nested; if the local event loop below let the next queued
  // line in, depth would reach 2.
  serial.Handlers.OnSerialFinish = [&](const QString& time, int) {
    maxDepth = std::max(maxDepth, ++depth);
    events.append("finish " + time);
    if (events.size() == 1) {  // the operator takes a while to answer: polls keep coming
      // Only the first call runs a local event loop for 350 ms, the way an open question to the
      // operator keeps events flowing.
      QEventLoop loop;
      QTimer::singleShot(350, &loop, &QEventLoop::quit);
      loop.exec();
    }
    --depth;
  };
  for (int i = 0; i < 5; ++i) serial.FilterIncoming(TimyLine(i), -1);
  ASSERT_TRUE(WaitFor([&] { return events.size() == 5; }, 3000)) << events.size();
  // A depth of 1 means each call ended before the next began; the order check then shows that no
  // line was lost or reordered.
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(events, Finishes(0, 4));
}

TEST_F(TransportTest, ALineIsDispatchedWithoutWaitingForThePoll) {
  int polls = 0;
  TBaseSerial serial(nullptr, nullptr, false, [&] { return int64_t(++polls) * 100; });
  Watch(serial);
  serial.SendToScoreboard("25.31", "7", "", true);  // every poll reads the clock from now on
  WaitFor([&] { return polls >= 2; }, 2000);
  for (int i = 0; i < 5; ++i) {
    const int pollsBefore = polls;
    // The reader is joined before i changes, so capturing i by reference reads the value of this
    // turn.
    std::thread reader([&] { serial.FilterIncoming(TimyLine(i), -1); });
    reader.join();
    ASSERT_TRUE(WaitFor([&] { return events.size() == i + 1; }, 2000));
    // The reading side woke the main thread: the line did not wait for the next poll (one
    // poll may come in between on a busy machine).
    EXPECT_LE(polls - pollsBefore, 1) << "line " << i;
  }
  EXPECT_EQ(events, Finishes(0, 4));
}

// Timer A, timer B and the console's commands under one guard: while a handler waits for the
// operator nothing else runs, not even what the other transport or a command brings; then
// everything runs in the order it came.
TEST_F(TransportTest, UnderOneGuardNothingRunsInsideAnotherAndEverythingRunsInOrder) {
  // Timer B needs its own model setting, or building b would throw, as
  // ConstructionNeedsATimerAndAScoreboardModel shows.
  store.WriteString("Setup Dialog", "Timer B", "Alge Timy");
  // Both transports are attached to this one guard, so their lines and the commands given to Run
  // wait in a single queue.
  TDispatchGuard guard;
  TBaseSerial a(nullptr, nullptr, false);
  TBaseSerial b(nullptr, nullptr, true);
  guard.Attach(a);
  guard.Attach(b);
  int depth = 0, maxDepth = 0;
  const auto enter = [&](const QString& what) {
    maxDepth = std::max(maxDepth, ++depth);
    events.append(what);
  };
  bool asked = false;
  a.Handlers.OnSerialFinish = [&](const QString& time, int) {
    enter("A " + time);
    if (!asked) {
      asked = true;
      // The question is open: lines of both timers and a command arrive meanwhile.
      QEventLoop loop;
      // They arrive in the order B 2, A 3, command, B 4, and that arrival order is the order
      // expected after the question closes.
      b.FilterIncoming(TimyLine(2), -1);
      a.FilterIncoming(TimyLine(3), -1);
      // The same call runs at once when the guard is idle, as the end of the test shows; here it
      // must wait.
      guard.Run([&] { enter("command"); --depth; });
      b.FilterIncoming(TimyLine(4), -1);
      QTimer::singleShot(350, &loop, &QEventLoop::quit);
      loop.exec();
      // Checked after the nested loop has run for 350 ms: only the line that opened the question
      // has run so far.
      EXPECT_EQ(events, QStringList{"A " + TimeOf(1)}) << "something ran while the question was open";
    }
    --depth;
  };
  b.Handlers.OnSerialFinish = [&](const QString& time, int) {
    enter("B " + time);
    --depth;
  };
  a.FilterIncoming(TimyLine(1), -1);
  ASSERT_TRUE(WaitFor([&] { return events.size() == 5; }, 3000)) << events.join(", ").toStdString();
  EXPECT_EQ(maxDepth, 1);
  // The order is the arrival order across both transports and the command, with the open
  // question's line first.
  EXPECT_EQ(events, (QStringList{"A " + TimeOf(1), "B " + TimeOf(2), "A " + TimeOf(3), "command",
                                 "B " + TimeOf(4)}));
  // The guard keeps nothing once the backlog is done.
  EXPECT_EQ(guard.WaitingJobs(), 0);
  // Idle, a command runs at once.
  bool ran = false;
  // With nothing running, Run calls the job before it returns, so ran is already true on the next
  // line.
  guard.Run([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// A backlog goes as one batch, line after line, while its lines are the oldest waiting: a line of
// the other timer that came in between has its turn first.
TEST_F(TransportTest, ABacklogUnderAGuardGoesAsOneBatchInArrivalOrder) {
  store.WriteString("Setup Dialog", "Timer B", "Alge Timy");
  TDispatchGuard guard;
  guard.OnBatchBegin = [&] { events.append("begin"); };
  guard.OnBatchEnd = [&] { events.append("end"); };
  TBaseSerial a(nullptr, nullptr, false);
  TBaseSerial b(nullptr, nullptr, true);
  guard.Attach(a);
  guard.Attach(b);
  a.Handlers.OnSerialFinish = [&](const QString& time, int) { events.append("A " + time); };
  b.Handlers.OnSerialFinish = [&](const QString& time, int) { events.append("B " + time); };
  // Three lines of A handed in together form one backlog, dispatched between exactly one begin and
  // one end.
  for (int i = 0; i < 3; ++i) a.FilterIncoming(TimyLine(i), -1);
  ASSERT_TRUE(WaitFor([&] { return events.size() == 5; }, 3000)) << events.join(", ").toStdString();
  EXPECT_EQ(events, (QStringList{"begin", "A " + TimeOf(0), "A " + TimeOf(1), "A " + TimeOf(2), "end"}));

  events.clear();
  a.FilterIncoming(TimyLine(10), -1);
  // B 11 arrives before A 12, so A 10's batch must not take A 12 and A 13 ahead of it.
  b.FilterIncoming(TimyLine(11), -1);
  a.FilterIncoming(TimyLine(12), -1);
  a.FilterIncoming(TimyLine(13), -1);
  // Only timer lines are counted, because the begin and end markers depend on how the lines were
  // grouped.
  ASSERT_TRUE(WaitFor([&] { return events.filter(QRegularExpression("^[AB] ")).size() == 4; }, 3000))
      << events.join(", ").toStdString();
  EXPECT_EQ(events.filter(QRegularExpression("^[AB] ")),
            (QStringList{"A " + TimeOf(10), "B " + TimeOf(11), "A " + TimeOf(12), "A " + TimeOf(13)}));
  // However the lines were grouped, every batch that began also ended.
  EXPECT_EQ(events.count("begin"), events.count("end"));
}

TEST_F(TransportTest, AFailingHandlerIsShownAndTheNextLineDispatched) {
  TBaseSerial serial(nullptr, nullptr, false);
  serial.Handlers.OnSerialFinish = [&](const QString& time, int) {
    events.append("finish " + time);
    // Only the first call throws, and the second line must still reach the handler.
    if (events.size() == 1) throw EGatelogError(QStringLiteral("racer list failed"));
  };
  serial.FilterIncoming(TimyLine(1), -1);
  serial.FilterIncoming(TimyLine(2), -1);
  ASSERT_TRUE(WaitFor([&] { return events.size() == 2; }, 2000));
  // The exception's text is shown once, and as an error.
  EXPECT_EQ(Told(), QStringList{"racer list failed"});
  EXPECT_EQ(prompt.Log().front().type, TMsgType::Error);
}

TEST_F(TransportTest, AHandlerMayFreeTheTransport) {
  auto serial = std::make_unique<TBaseSerial>(nullptr, nullptr, false);
  serial->Handlers.OnSerialFinish = [&](const QString& time, int) {
    events.append("finish " + time);
    serial.reset();  // the console went off line
  };
  for (int i = 0; i < 3; ++i) serial->FilterIncoming(TimyLine(i), -1);
  ASSERT_TRUE(WaitFor([&] { return serial == nullptr; }, 2000));
  Spin(250);
  EXPECT_EQ(events, Finishes(0, 0));
}

TEST_F(TransportTest, TheLineBeingDispatchedCarriesItsReceiveTime) {
  TBaseSerial serial(nullptr, nullptr, false);
  const QDateTime before = QDateTime::currentDateTime();
  QStringList seen;
  // Receives each line just before its handler runs; l.line is the text after the timer's filter.
  serial.OnDispatchLine = [&](const TReceivedLine& l) { seen.append(l.line); };
  serial.Handlers.OnSerialFinish = [&](const QString&, int) {
    // CurrentLine is set while the handler runs, and its receive time must lie between the start
    // of the test and now.
    ASSERT_NE(serial.CurrentLine(), nullptr);
    EXPECT_GE(serial.CurrentLine()->received, before);
    EXPECT_LE(serial.CurrentLine()->received, QDateTime::currentDateTime());
    events.append("finish");
  };
  serial.FilterIncoming(TimyLine(5), -1);
  ASSERT_TRUE(WaitFor([&] { return events.size() == 1; }, 2000));
  // The line passed on is the filter's output, which differs from the raw text TimyLine built.
  EXPECT_EQ(seen, QStringList{"ZZ       " + TimeOf(5)});
  // Cleared once the dispatch is over.
  EXPECT_EQ(serial.CurrentLine(), nullptr);
}

TEST_F(TransportTest, ConstructionNeedsATimerAndAScoreboardModel) {
  // Each case writes one setting and names the message the constructor must throw: an unknown
  // scoreboard model, the timer model in lower case, and an empty Timer B model.
  struct TCase {
    const char* section;
    const char* key;
    const char* value;
    bool timerB;
    TMsg message;
  } cases[] = {
      {"Setup Dialog", "Scoreboard", "Alge Nothing", false, TMsg::NoCurrentScoreboard},
      {"Setup Dialog", "Timer", "alge timy", false, TMsg::NoCurrentTimer},
      {"Setup Dialog", "Timer B", "", true, TMsg::NoCurrentTimer},
  };
  // Each case starts from its own store holding only the timer model, then writes the one setting
  // under test.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    TTestSettingsStore fresh;
    fresh.WriteString("Setup Dialog", "Timer", "Alge Timy");
    fresh.WriteString(c.section, c.key, c.value);
    try {
      TBaseSerial serial(nullptr, nullptr, c.timerB);
      // Reached only if the constructor did not throw.
      ADD_FAILURE() << "no error";
    } catch (const ESerialError& e) {
      EXPECT_EQ(e.Message(), MsgText(c.message));
    }
  }
}

// --- The serial transport -----------------------------------------------------------------------

TEST_F(TransportTest, NoPortOrAUsbPortNotAvailableYet) {
  // Each of these values counts as no port, "None (COM1)" included: each gives a null transport
  // and exactly one message, and ClearLog keeps each turn's check to its own message.
  for (const char* port : {"", "None", "none", "None (COM1)"}) {
    SCOPED_TRACE(port);
    prompt.ClearLog();
    UsePort(port);
    EXPECT_EQ(CreateSerial(nullptr, nullptr, false), nullptr);
    EXPECT_EQ(Told(), QStringList{MsgText(TMsg::NoSerialPortSpecified)});
  }
  // Timer B without a port says the same.
  prompt.ClearLog();
  store.WriteString("Setup Dialog", "Timer B", "Alge Timy");
  EXPECT_EQ(CreateSerial(nullptr, nullptr, true), nullptr);
  EXPECT_EQ(Told(), QStringList{MsgText(TMsg::NoSerialPortSpecified)});

  // A USB timer port name throws ESerialError instead of giving a null transport like the values
  // above.
  UsePort("Timy USB 1");
  EXPECT_THROW(CreateSerial(nullptr, nullptr, false), ESerialError);
}

TEST_F(TransportTest, AMissingPortIsShownAndGivesNoTransport) {
  // MissingPort gives a path with no device behind it.
  UsePort(MissingPort("ttyGone"));
  EXPECT_EQ(CreateSerial(nullptr, nullptr, false), nullptr);
  EXPECT_EQ(Told(), QStringList{MissingPort("ttyGone") + ": Serial port does not exist."});

  // A missing scoreboard port fails the whole transport; the timer's thread is stopped.
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  prompt.ClearLog();
  UsePort(pty.PortA());
  store.WriteString("Setup Dialog", "Scoreboard Port", MissingPort("ttyBoard"));
  EXPECT_EQ(CreateSerial(nullptr, nullptr, false), nullptr);
  EXPECT_EQ(Told(), QStringList{MissingPort("ttyBoard") + ": Serial port does not exist."});
}

TEST_F(TransportTest, StopBitsOtherThanOneOrTwoRefuseToConnect) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  UsePort(pty.PortA());
  // Stop bits are read from the timer model's own section, not from "Setup Dialog".
  store.WriteString("Alge Timy", "Stop Bits", "3");
  try {
    CreateSerial(nullptr, nullptr, false);
    ADD_FAILURE() << "no error";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.Message(),
              "Invalid number of stop bits detected.  Run setup to properly configure the timer.");
  }
}

TEST_F(TransportTest, TimerLinesFromThePortReachTheHandlers) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  UsePort(pty.PortA());
  QStringList finishes;
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, &finishes, false);
  ASSERT_NE(serial, nullptr) << Told().join("\n").toStdString();
  Watch(*serial);
  // CreateSerial returns the base type; the cast reaches the thread accessors, and a null result
  // means some other transport was built.
  auto* s = dynamic_cast<TSerial*>(serial.get());
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->TimerAborted());
  // No scoreboard port is set in SetUp, so there is no scoreboard thread.
  EXPECT_EQ(s->ScoreBdThread(), nullptr);

  // Several lines in one write, CR and CR LF, a line in pieces with a pause between them.
  ASSERT_TRUE(pty.Write(Wire(TimyLine(1)) + Wire(TimyLine(2), "\r\n") + Wire(TimyLine(3))));
  // The fourth line is written as its first 10 bytes, then the rest 120 ms later; the reader must
  // hold the piece until the line ends.
  const QByteArray split = Wire(TimyLine(4));
  ASSERT_TRUE(pty.Write(split.left(10)));
  Spin(120);
  ASSERT_TRUE(pty.Write(split.mid(10)));
  ASSERT_TRUE(pty.Write(Wire(TimyLine(5, true), "\r\n")));
  ASSERT_TRUE(WaitFor([&] { return events.size() == 5; }, 3000)) << events.join(", ").toStdString();
  EXPECT_EQ(events, Finishes(1, 4) << "start " + TimeOf(5));
  EXPECT_FALSE(offMainThread);
  // Only the four finish times land in the list given to CreateSerial, not the start.
  EXPECT_EQ(finishes.size(), 4);
  EXPECT_TRUE(Told().isEmpty()) << Told().join("\n").toStdString();
}

TEST_F(TransportTest, AnOverLongLineIsReportedOnceAndDiscarded) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  UsePort(pty.PortA());
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
  ASSERT_NE(serial, nullptr);
  Watch(*serial);
  // An over-long line whose first 512 characters would pass for a finish if they were kept.
  const QString finish = TimyLine(8);
  // Built to exactly 512 bytes: a blank, then 511 - N '#' characters, then the N-character finish
  // line, so the finish sits at the very end of the first 512.
  const QByteArray head = " " + QByteArray(512 - 1 - finish.size(), '#') + finish.toLatin1();
  ASSERT_EQ(head.size(), 512);
  ASSERT_FALSE(CreateTimerFilter(*CurrentTimer())->Filter(QString::fromLatin1(head)).isEmpty());
  ASSERT_TRUE(pty.Write(head + "!!\r" + QByteArray(700, '#') + "\r" + Wire(TimyLine(9))));
  ASSERT_TRUE(WaitFor([&] { return events.size() == 1; }, 3000));
  Spin(150);
  EXPECT_EQ(events, Finishes(9, 9));
  const QString expected = FormatMsg(TMsg::SerialLineTooLong, {pty.PortA(), 512});
  // Two lines were cut, yet only one warning is shown.
  EXPECT_EQ(Told(), QStringList{expected}) << "reported once per connection";
  EXPECT_EQ(prompt.Log().front().type, TMsgType::Warning);
  // LinesCut counts both over-long lines.
  EXPECT_EQ(dynamic_cast<TSerial&>(*serial).TimerThread()->LinesCut(), 2);
}

TEST_F(TransportTest, AVanishingPortDispatchesEveryReceivedLineThenReportsTheLinkDown) {
  auto pty = std::make_unique<TPtyPair>();
  ASSERT_TRUE(pty->Ok()) << pty->Error().toStdString();
  UsePort(pty->PortA());
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
  ASSERT_NE(serial, nullptr);
  Watch(*serial);
  int aborts = 0;
  QStringList eventsAtAbort;
  // The handler checks that it names this transport, then frees it, as the console does when it
  // takes the timer off line.
  serial->OnSerialAbort = [&](TBaseSerial& sender) {
    EXPECT_EQ(&sender, serial.get());
    ++aborts;
    eventsAtAbort = events;
    serial.reset();  // the console takes the timer off line
  };

  // The lines reach the queue while the main thread is busy elsewhere; then the cable goes.
  QByteArray burst;
  for (int i = 0; i < 30; ++i) burst += Wire(TimyLine(i));
  ASSERT_TRUE(pty->Write(burst));
  QElapsedTimer t;
  t.start();
  while (serial->PendingLines() < 30 && t.elapsed() < 3000) QThread::msleep(2);
  // All 30 lines must be queued before the cable goes, so the test shows that queued lines outlive
  // the link; the loop above sleeps without turning the event loop.
  ASSERT_EQ(serial->PendingLines(), 30);
  const QString port = pty->PortA();
  // Destroying the pty pair makes the port vanish under the reader.
  pty.reset();

  ASSERT_TRUE(WaitFor([&] { return aborts > 0; }, 3000)) << Told().join("\n").toStdString();
  Spin(250);
  // The abort is reported once, even with a quarter second of Spin for any second report.
  EXPECT_EQ(aborts, 1);
  // eventsAtAbort is taken inside the abort handler, so all 30 lines were dispatched before the
  // abort was reported.
  EXPECT_EQ(eventsAtAbort, Finishes(0, 29)) << "lines received before the link went down are impulses";
  const QStringList told = Told();
  // Exactly two messages: the port's own error first, then the off-line notice.
  ASSERT_EQ(told.size(), 2) << told.join("\n").toStdString();
  EXPECT_TRUE(told[0].startsWith(port + ": ")) << told[0].toStdString();
  EXPECT_EQ(told[1], "Serial communication terminated.  Timer is now off-line.");
}

TEST_F(TransportTest, ATransportStopsWithinOneReceiveTimeout) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  UsePort(pty.PortA());
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
  ASSERT_NE(serial, nullptr);
  Spin(100);  // the reader waits for input
  QElapsedTimer t;
  t.start();
  // Destruction stops the reader, which is blocked waiting for input, and must return in under 600
  // ms.
  serial.reset();
  EXPECT_LT(t.elapsed(), 600);
  EXPECT_TRUE(Told().isEmpty()) << "a requested stop is no error";
}

TEST_F(TransportTest, ScoreboardOnTheTimersPort) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  UsePort(pty.PortA());
  // The timer's port name with " Shared" appended puts the board on the timer's own port, so both
  // use one thread.
  store.WriteString("Setup Dialog", "Scoreboard Port", pty.PortA() + " Shared");
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
  ASSERT_NE(serial, nullptr) << Told().join("\n").toStdString();
  auto& s = dynamic_cast<TSerial&>(*serial);
  Watch(s);
  EXPECT_TRUE(s.SharedPort());
  EXPECT_EQ(s.ScoreBdThread(), s.TimerThread());

  // The board is written while the timer's lines are read.
  ASSERT_TRUE(pty.Write(Wire(TimyLine(1))));
  // The board line is read on the device side while timer lines keep coming the other way.
  s.SendToScoreboard("25.31", "7", "", true);
  ASSERT_TRUE(pty.Write(Wire(TimyLine(2))));
  EXPECT_EQ(pty.ReadLine(2000), AlgeScoreboardLine("25.31", "7", "", "").toLatin1());
  // A split time sent right after the net time does not replace it yet, as the check below shows.
  s.SendToScoreboard("12.34", "8", "", sbsSplitTime, 2);
  ASSERT_TRUE(pty.Write(Wire(TimyLine(3))));
  ASSERT_TRUE(WaitFor([&] { return events.size() == 3; }, 3000));
  EXPECT_EQ(events, Finishes(1, 3));
  EXPECT_EQ(s.ScoreboardStr(), AlgeScoreboardLine("25.31", "7", "", ""))
      << "the split waits until the net time has had its delay";
}

TEST_F(TransportTest, ScoreboardOnItsOwnPort) {
  TPtyPair timer, board;
  ASSERT_TRUE(timer.Ok()) << timer.Error().toStdString();
  ASSERT_TRUE(board.Ok()) << board.Error().toStdString();
  UsePort(timer.PortA());
  store.WriteString("Setup Dialog", "Scoreboard Port", board.PortA());
  // With "Display Time" at 1 the board gets a blank line after the net time, read below.
  store.WriteString("Setup Dialog", "Display Time", "1");
  std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, nullptr, false);
  ASSERT_NE(serial, nullptr) << Told().join("\n").toStdString();
  auto& s = dynamic_cast<TSerial&>(*serial);
  Watch(s);
  EXPECT_FALSE(s.SharedPort());
  ASSERT_NE(s.ScoreBdThread(), nullptr);
  EXPECT_NE(s.ScoreBdThread(), s.TimerThread());

  s.SendToScoreboard("25.31", "7", "", true);
  EXPECT_EQ(board.ReadLine(2000), AlgeScoreboardLine("25.31", "7", "", "").toLatin1());
  EXPECT_EQ(board.ReadLine(2000), AlgeScoreboardLine("", "", "", "").toLatin1()) << "blank after its second";
  // Nothing meant for the board appears on the timer's port within 50 ms.
  EXPECT_TRUE(timer.Read(1, 50).isEmpty()) << "nothing for the board on the timer's port";

  // The board's cable goes: timing goes on.
  int aborts = 0;
  s.OnSerialAbort = [&](TBaseSerial&) { ++aborts; };
  // Kill ends the board's pty so its thread fails while the timer's keeps going.
  board.Kill();
  ASSERT_TRUE(WaitFor([&] { return s.ScoreboardAborted(); }, 3000));
  EXPECT_TRUE(Told().contains("Scoreboard serial communication terminated.  Scoreboard is now off-line."))
      << Told().join("\n").toStdString();
  ASSERT_TRUE(timer.Write(Wire(TimyLine(4))));
  ASSERT_TRUE(WaitFor([&] { return events.size() == 1; }, 3000));
  s.SendToScoreboard("26.00", "8", "", true);
  Spin(250);
  // A send after the board is gone queues nothing.
  EXPECT_EQ(s.PendingScoreboardLines(), 0) << "no lines pile up for a board that is gone";
  // The board's loss does not call OnSerialAbort and does not stop the timer.
  EXPECT_EQ(aborts, 0);
  EXPECT_FALSE(s.TimerAborted());
}

TEST_F(TransportTest, TheLinksAreConnectedByTheCallback) {
  // No device exists at these paths; the test watches only the callback's calls.
  UsePort("/dev/ttyTimer");
  store.WriteString("Setup Dialog", "Scoreboard Port", "/DEV/TTYTIMER Shared");
  QStringList calls;
  // isScoreBd tells which link is being connected, and the timer thread already exists at every
  // call.
  const TCreateSerialCallback record = [&](TSerial& sender, bool isScoreBd) {
    calls.append(isScoreBd ? "scoreboard" : "timer");
    EXPECT_NE(sender.TimerThread(), nullptr);
  };
  {
    // With a shared port there is one call only, for the timer.
    TSerial shared(nullptr, nullptr, false, false, record);
    EXPECT_TRUE(shared.SharedPort()) << "ports compare without the suffix and case";
    EXPECT_EQ(calls, QStringList{"timer"});
  }
  calls.clear();
  store.WriteString("Setup Dialog", "Scoreboard Port", "/dev/ttyBoard");
  {
    // With its own port the board gets a second call, after the timer's.
    TSerial own(nullptr, nullptr, false, false, record);
    EXPECT_FALSE(own.SharedPort());
    EXPECT_EQ(calls, QStringList({"timer", "scoreboard"}));
  }
  // Timer B never serves the scoreboard.
  calls.clear();
  store.WriteString("Setup Dialog", "Timer B", "Alge Timy");
  store.WriteString("Setup Dialog", "Timer B Port", "/dev/ttyBoard");
  {
    // Timer B gets one call even though a board port is set.
    TSerial timerB(nullptr, nullptr, true, false, record);
    EXPECT_FALSE(timerB.SharedPort());
    EXPECT_EQ(timerB.ScoreBdThread(), nullptr);
    EXPECT_EQ(calls, QStringList{"timer"});
  }
  // A failing link leaves nothing behind.
  EXPECT_THROW(TSerial(nullptr, nullptr, false, false,
                       [](TSerial&, bool isScoreBd) {
                         // A throw on the board's link propagates out of the constructor with its
                         // type kept.
                         if (isScoreBd) throw ESerialThreadError(QStringLiteral("board: gone"));
                       }),
               ESerialThreadError);
}

TEST_F(TransportTest, AnExceptionEndsTheReaderThreadWithItsMessage) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  auto thread = std::make_unique<TSerialThread>();
  // Used without a transport: the thread is connected, given its handlers, then started, in that
  // order.
  thread->Connect(pty.PortA(), 9600, 8, 'N', 0, false, false);
  // Every line received throws an exception of a type the thread does not know.
  thread->OnNewString = [](const QString&, int) { throw std::runtime_error("out of memory"); };
  bool terminatedOnMain = false;
  int returnValue = -1;
  QString errMsg;
  thread->OnTerminate = [&](TSerialThread& t) {
    // Records whether the notice ran on the main thread and named the same thread.
    terminatedOnMain = IsMainThread() && &t == thread.get();
    returnValue = t.ReturnValue();
    errMsg = t.ErrMsg();
    // The thread is freed inside its own notice, and the wait below ends once the pointer is null.
    thread.reset();  // the handler may free the thread
  };
  thread->Start();
  ASSERT_TRUE(pty.Write("a line\r"));
  ASSERT_TRUE(WaitFor([&] { return thread == nullptr; }, 3000));
  EXPECT_TRUE(terminatedOnMain);
  // An unexpected exception gives 1 and a fixed message, which is also shown to the operator.
  EXPECT_EQ(returnValue, 1);
  EXPECT_EQ(errMsg, "Unexpected exception in TSerialThread.Execute.");
  EXPECT_EQ(Told(), QStringList{"Unexpected exception in TSerialThread.Execute."});
}

TEST_F(TransportTest, ASendThatTimesOutEndsTheReaderThread) {
  TPtyPair pty;  // its device side never reads
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  auto thread = std::make_unique<TSerialThread>();
  thread->Connect(pty.PortA(), 9600, 8, 'N', 0, false, false);
  // A 100 ms send timeout, so the blocked send below gives up quickly.
  thread->SetSendTimeout(100);
  // Every call returns 64 Ki characters to send, a block large enough that a device side that
  // never reads leaves the send waiting.
  thread->OnCheck4Data = [] { return QString(64 * 1024, QLatin1Char('x')); };
  bool ended = false;
  thread->OnTerminate = [&](TSerialThread&) { ended = true; };
  thread->Start();
  ASSERT_TRUE(WaitFor([&] { return ended; }, 5000));
  const QString message =
      pty.PortA() + ": Timeout sending data to serial port.\nPlease check that the serial port is working.";
  EXPECT_EQ(thread->ErrMsg(), message);
  EXPECT_EQ(Told(), QStringList{message});
  // A send timeout ends the thread with 0, where the exception case gave 1.
  EXPECT_EQ(thread->ReturnValue(), 0);
}

// Stopping a thread whose send waits on a port that never drains returns at once, not after
// the send timeout: the main thread waits for the stop.
TEST_F(TransportTest, StoppingAThreadGivesUpItsSend) {
  TPtyPair pty;  // its device side never reads
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  auto thread = std::make_unique<TSerialThread>();
  thread->Connect(pty.PortA(), 9600, 8, 'N', 0, false, false);
  constexpr int kLongSendTimeoutMs = 60000;
  // A 60 s timeout, so any quick return must come from the stop, not from the timeout.
  thread->SetSendTimeout(kLongSendTimeoutMs);
  std::atomic<int> asked{0};
  // Only the first call gives data, 256 Ki characters; later calls return an empty string.
  thread->OnCheck4Data = [&] { return ++asked == 1 ? QString(256 * 1024, QLatin1Char('x')) : QString(); };
  thread->Start();
  ASSERT_TRUE(WaitFor([&] { return asked.load() > 0; }, 3000));
  Spin(200);  // the send is waiting for the port now
  bool terminated = false;
  QElapsedTimer stopping;
  stopping.start();
  // KillThread takes the owning pointer and reports through terminated whether the thread ended.
  TSerialThread::KillThread(thread, terminated);
  EXPECT_TRUE(terminated);
  EXPECT_LT(stopping.elapsed(), kLongSendTimeoutMs / 2);
}

TEST_F(TransportTest, KillThreadAndTheConnectFormThatFreesOnFailure) {
  auto thread = std::make_unique<TSerialThread>();
  // The static form of Connect frees the thread when it fails, so the pointer is null after the
  // throw.
  EXPECT_THROW(TSerialThread::Connect(thread, MissingPort("ttyQ"), 9600, 8, 'N', 0, false, false),
               ESerialThreadError);
  EXPECT_EQ(thread, nullptr);

  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  thread = std::make_unique<TSerialThread>();
  TSerialThread::Connect(thread, pty.PortA(), 9600, 8, 'N', 0, false, false);
  bool terminated = false;
  // Must never run: KillThread detaches the notice before it stops the thread.
  thread->OnTerminate = [&](TSerialThread&) { ADD_FAILURE() << "detached before the stop"; };
  thread->Start();
  Spin(50);
  TSerialThread::KillThread(thread, terminated);
  EXPECT_TRUE(terminated);
  // KillThread also releases the pointer.
  EXPECT_EQ(thread, nullptr);
  // Gives a late notice the chance to run, which would fail the test.
  Spin(50);
}
