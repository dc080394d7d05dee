// The network training link over real loopback sockets: the server's protocol and guards, and
// the transport that dispatches the peer's timer lines like a serial timer's.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <thread>

#include "PtyPair.h"
#include "QtPrinters.h"
#include "TcpPeer.h"
#include "TestSettingsStore.h"
#include "TimerLines.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "timing/protocols/Timers.h"
#include "timing/scoreboard/ScoreboardLine.h"
#include "timing/transport/Serial.h"

namespace {

// A distinct time of day for line i (i < 36000).
QString TimeOf(int i) {
  // For i = 3725: hours 10 + 3725 / 3600 = 11, minutes 3725 / 60 % 60 = 2, seconds 3725 % 60 = 5,
  // giving "11:02:05.1234"; the hour stays two digits up to i = 35999.
  return QStringLiteral("%1:%2:%3.1234")
      .arg(10 + i / 3600, 2, 10, QLatin1Char('0'))
      .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// Ends in CR LF by default, unlike the serial tests' bare CR.
QByteArray TimyFinish(int i, const char* end = "\r\n") {
  return AlgeLine(" ", "0001", "C1", TimeOf(i)).toLatin1() + end;
}

// The bytes every accepted peer reads first after connecting.
const QByteArray kGreeting = QByteArrayLiteral("Gatelog\r\n");

class VirtualSerialTest : public testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    store.WriteString("Setup Dialog", "Timer", "Alge Timy");
    // The port name "Training" selects the network link instead of a serial port.
    store.WriteString("Setup Dialog", "Timer Port", "Training");
    store.WriteString("Setup Dialog", "Scoreboard Port", "None");
    // Each test gets a free port; TearDown clears it again with -1.
    port = FreeTcpPort();
    ASSERT_NE(port, 0);
    SetTimerNetworkPort(port);
  }
  void TearDown() override { SetTimerNetworkPort(-1); }

  // The training link as the console gets it from the factory.
  std::unique_ptr<TVirtualSerial> Link() {
    // Null unless the factory built a TVirtualSerial; any other transport is then freed with
    // serial.
    std::unique_ptr<TBaseSerial> serial = CreateSerial(nullptr, &finishes, false);
    auto* link = dynamic_cast<TVirtualSerial*>(serial.get());
    if (!link) return nullptr;
    // release comes first so that the object has one owner only once owned takes it.
    serial.release();
    std::unique_ptr<TVirtualSerial> owned(link);
    owned->Handlers.OnSerialFinish = [this](const QString& time, int) {
      events.append("finish " + time);
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) offMainThread = true;
    };
    owned->Handlers.OnSerialStart = [this](const QString& time, int) { events.append("start " + time); };
    return owned;
  }

  // A peer connected and greeted.
  void Greeted(TTcpPeer& peer) {
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_EQ(peer.Read(kGreeting.size(), 3000), kGreeting);
  }

  QStringList Told() const {
    QStringList texts;
    for (const auto& e : prompt.Log()) texts.append(e.text);
    return texts;
  }

  TTestSettingsStore store;
  TScriptedPrompt prompt;
  TScopedPrompt promptScope{prompt};
  // Zero until SetUp assigns a free port.
  uint16_t port = 0;
  QStringList events, finishes;
  bool offMainThread = false;
};

}  // namespace

TEST_F(VirtualSerialTest, TheTrainingPortBuildsTheLinkOnThisComputerOnly) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Port(), port);
  // With no "Training Peer" set, the link listens on the loopback address only and serves
  // 127.0.0.1.
  EXPECT_EQ(link->ListenAddress(), QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(link->Peer(), QHostAddress("127.0.0.1"));
  // Any case of the port's name.
  link.reset();
  // Upper case selects the link too.
  store.WriteString("Setup Dialog", "Timer Port", "TRAINING");
  EXPECT_NE(Link(), nullptr);
}

TEST_F(VirtualSerialTest, QueryHandsOverTheQueuedTextsInOrderAndEmptiesTheQueue) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  TTcpPeer peer;
  Greeted(peer);

  // Nothing queued: nothing comes; the next answer holds only what was queued after it.
  ASSERT_TRUE(peer.Send("Query\r\n"));
  // With nothing queued, a query gets no answer at all, not even an empty line.
  EXPECT_EQ(peer.ReadFor(200), "");
  link->SendString("TSTART 1");
  link->SendString("TFINISH 1");
  link->SendString("SWAP 3,4");
  // A query ending in LF alone counts as well.
  ASSERT_TRUE(peer.Send("Query\n"));
  const QByteArray expected = "TSTART 1\r\nTFINISH 1\r\nSWAP 3,4\r\n";
  EXPECT_EQ(peer.Read(expected.size(), 3000), expected);
  // The answer empties the queue.
  EXPECT_EQ(link->PendingTexts(), 0);

  // Emptied: the next query gets only what came since. "query" and " Query" are no query.
  ASSERT_TRUE(peer.Send("query\r\n Query\r\nQuery\r\n"));
  link->SendString("DNF 7");
  ASSERT_TRUE(peer.Send("Query\r\n"));
  EXPECT_EQ(peer.Read(7, 3000), "DNF 7\r\n");
  EXPECT_EQ(peer.ReadFor(200), "");
}

TEST_F(VirtualSerialTest, APeerThatNeverQueriesGetsOnlyTheGreetingAndSeveralPeersShareTheQueue) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  TTcpPeer quiet, a, b;
  Greeted(quiet);
  Greeted(a);
  Greeted(b);
  link->SendString("POST 12");
  link->SendString("EDIT 12");
  EXPECT_EQ(quiet.ReadFor(300), "");
  // Texts stay queued until some peer queries.
  EXPECT_EQ(link->PendingTexts(), 2);  // kept until someone asks

  ASSERT_TRUE(a.Send("Query\r\n"));
  const QByteArray both = "POST 12\r\nEDIT 12\r\n";
  EXPECT_EQ(a.Read(both.size(), 3000), both);
  ASSERT_TRUE(b.Send("Query\r\n"));
  // b finds nothing: a's query took the whole shared queue.
  EXPECT_EQ(b.ReadFor(300), "") << "one queue: the first query took it all";
  EXPECT_EQ(quiet.ReadFor(100), "");
}

TEST_F(VirtualSerialTest, TimerLinesAreDispatchedOnTheMainThreadWhateverTheirPackets) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  TTcpPeer peer;
  Greeted(peer);
  // One line in three packets (CR LF), one ending in LF alone, one of another model (a
  // Microgate record), a start in the Timy's layout.
  const QByteArray first = TimyFinish(1);
  // The first line arrives in three pieces of 7, 9 and the rest, with 30 ms between them.
  ASSERT_TRUE(peer.Send(first.left(7)));
  QThread::msleep(30);
  ASSERT_TRUE(peer.Send(first.mid(7, 9)));
  QThread::msleep(30);
  ASSERT_TRUE(peer.Send(first.mid(16)));
  ASSERT_TRUE(peer.Send(TimyFinish(2, "\n")));
  // A record from another timer model gives no event under the Timy's filter.
  ASSERT_TRUE(peer.Send(MicrogateLine("00012", "255", '0', "1012345678").toLatin1() + "\r\n"));
  // A start on channel C0 with a different second field still gives a start.
  ASSERT_TRUE(peer.Send(AlgeLine(" ", "0002", "C0", TimeOf(3)).toLatin1() + "\r\n"));
  ASSERT_TRUE(WaitFor([&] { return events.size() == 3; }, 5000)) << events.join(", ").toStdString();
  Spin(200);
  EXPECT_EQ(events, QStringList({"finish " + TimeOf(1), "finish " + TimeOf(2), "start " + TimeOf(3)}));
  EXPECT_FALSE(offMainThread);
  EXPECT_EQ(finishes, QStringList({TimeOf(1), TimeOf(2)}));  // the run's list, as for a serial timer
}

TEST_F(VirtualSerialTest, TheRawLinesReachTheMainThreadAfterTheFilter) {
  QStringList raw;
  bool rawOnMainThread = true;
  std::unique_ptr<TBaseSerial> serial =
      CreateSerial(nullptr, nullptr, false, {}, {}, [&](TVirtualSerial& sender) {
        sender.OnSyncString = [&](const QString& line) {
          raw.append(line);
          rawOnMainThread = rawOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
      });
  ASSERT_NE(serial, nullptr);
  TTcpPeer peer;
  Greeted(peer);
  ASSERT_TRUE(peer.Send("anything at all\r\n" + TimyFinish(4)));
  ASSERT_TRUE(WaitFor([&] { return raw.size() == 2; }, 5000));
  // Raw lines come without their line ends, and include text the filter would drop.
  EXPECT_EQ(raw, QStringList({"anything at all", AlgeLine(" ", "0001", "C1", TimeOf(4))}));
  EXPECT_TRUE(rawOnMainThread);
}

TEST_F(VirtualSerialTest, AScoreboardLineKeepsItsCarriageReturnOnTheWire) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  TTcpPeer peer;
  Greeted(peer);
  link->SendScoreboardLine("25.31", "7", "", "");
  // The line built by the board's mapper, then the wire's CR LF.
  const QByteArray expected = "SCOREBOARD   7           25.310  \r\r\n";
  // Dropping the 11 bytes of "SCOREBOARD " leaves the mapper's line plus CR LF, so the mapper's
  // line carries its own CR.
  EXPECT_EQ(AlgeScoreboardLine("25.31", "7", "", "") + "\r\n", QString::fromLatin1(expected.mid(11)));
  ASSERT_TRUE(peer.Send("Query\r\n"));
  EXPECT_EQ(peer.Read(expected.size(), 3000), expected);

  // A net time queued for the board reaches the peer through the poll.
  link->SendToScoreboard("48.07", "12", "", true);
  // The net time reaches the queue through the poll, hence the wait before querying.
  ASSERT_TRUE(WaitFor([&] { return link->PendingTexts() == 1; }, 3000));
  ASSERT_TRUE(peer.Send("Query\r\n"));
  const QByteArray netTime = "SCOREBOARD  12           48.070  \r\r\n";
  EXPECT_EQ(peer.Read(netTime.size(), 3000), netTime);
}

TEST_F(VirtualSerialTest, AnOverLongLineIsDiscardedWholeAndReportedOncePerConnection) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  TTcpPeer peer;
  Greeted(peer);
  const QByteArray longest(512, 'x');
  // Exactly 512 characters is not over the limit and gives no warning.
  ASSERT_TRUE(peer.Send(longest + "\r\n"));  // at the limit: an ordinary (unreadable) line
  ASSERT_TRUE(peer.Send(QByteArray(600, 'y') + "\r\n" + TimyFinish(1)));
  // No line end for a long time: nothing of it is kept, its end is dropped too.
  ASSERT_TRUE(peer.Send(QByteArray(20000, 'z')));
  QThread::msleep(50);
  ASSERT_TRUE(peer.Send(QByteArray(" 0001 C1  ") + TimeOf(9).toLatin1() + "\r\n" + TimyFinish(2)));
  ASSERT_TRUE(WaitFor([&] { return events.size() == 2; }, 5000)) << events.join(", ").toStdString();
  Spin(200);
  EXPECT_EQ(events, QStringList({"finish " + TimeOf(1), "finish " + TimeOf(2)}));
  const QStringList told = Told();
  ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
  // The warning begins with the peer's address.
  EXPECT_TRUE(told[0].startsWith("127.0.0.1:")) << told[0].toStdString();
  EXPECT_TRUE(told[0].endsWith(": A line of more than 512 characters was received from the training peer and "
                               "discarded."))
      << told[0].toStdString();
  EXPECT_EQ(prompt.Log()[0].type, TMsgType::Warning);

  // A new connection reports again.
  TTcpPeer other;
  Greeted(other);
  ASSERT_TRUE(other.Send(QByteArray(1000, 'w') + "\n"));
  // A second connection warns again, making two messages.
  EXPECT_TRUE(WaitFor([&] { return Told().size() == 2; }, 3000));
}

TEST_F(VirtualSerialTest, AFloodWaitsInTcpWhileManyLinesWaitAndNoLineIsLost) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  TTcpPeer peer;
  Greeted(peer);
  constexpr int kLines = 30000;
  std::atomic<bool> written{false};
  // Sent from another thread because the main thread must stay busy below.
  std::thread writer([&] {
    QByteArray all;
    for (int i = 0; i < kLines; ++i) all += TimyFinish(i);
    peer.Send(all);
    written = true;
  });
  // The main thread is busy (no event loop turns): the server fills the queue up to its
  // bound, then stops reading.
  QElapsedTimer busy;
  busy.start();
  while (link->PendingLines() < TVirtualSerial::kHoldLines && busy.elapsed() < 60000) QThread::msleep(10);
  // Another 200 ms leaves the queue at exactly its bound: the server stopped reading instead of
  // growing the queue.
  QThread::msleep(200);
  EXPECT_EQ(link->PendingLines(), TVirtualSerial::kHoldLines);

  int most = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        // most tracks the largest queue seen while the flood drains.
        most = std::max(most, link->PendingLines());
        return events.size() == kLines;
      },
      120000))
      << events.size();
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_LE(most, TVirtualSerial::kHoldLines);
  for (int i = 0; i < kLines; ++i)
    if (events[i] != "finish " + TimeOf(i)) {
      ADD_FAILURE() << "line " << i << ": " << events[i].toStdString();
      break;
    }
  EXPECT_TRUE(Told().isEmpty());
}

TEST_F(VirtualSerialTest, LinesSentJustBeforeThePeerLeavesAreStillDispatched) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  {
    TTcpPeer peer;
    Greeted(peer);
    QByteArray all;
    for (int i = 0; i < 3000; ++i) all += TimyFinish(i);
    // The peer goes at the end of this block, and its last line never ends.
    ASSERT_TRUE(peer.Send(all + " 0001 C1  10:"));  // the last line never ends
  }
  ASSERT_TRUE(WaitFor([&] { return events.size() == 3000; }, 30000)) << events.size();
  Spin(200);
  // The unfinished line gives no event.
  EXPECT_EQ(events.size(), 3000);
  EXPECT_TRUE(WaitFor([&] { return link->Peers() == 0; }, 2000));
}

TEST_F(VirtualSerialTest, TheTextsForThePeerAreBounded) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  // Five more than the bound: the oldest five are dropped.
  for (int i = 1; i <= TVirtualSerial::kMaxTexts + 5; ++i) link->SendString(QStringLiteral("POST %1").arg(i));
  EXPECT_EQ(link->PendingTexts(), TVirtualSerial::kMaxTexts);
  TTcpPeer peer;
  Greeted(peer);
  ASSERT_TRUE(peer.Send("Query\r\n"));
  QByteArray got;
  QByteArray expectedTail = "POST 10005\r\n";
  ASSERT_TRUE(WaitFor(
      [&] {
        // Reads in 20 ms slices until the last text has arrived.
        got += peer.ReadFor(20);
        return got.endsWith(expectedTail);
      },
      10000));
  // The answer starts at "POST 6", right after the five dropped texts.
  EXPECT_TRUE(got.startsWith("POST 6\r\nPOST 7\r\n")) << got.left(40).toStdString();
  // One line end per kept text.
  EXPECT_EQ(got.count('\n'), TVirtualSerial::kMaxTexts);
}

TEST_F(VirtualSerialTest, OnlyTheTrainingPeerIsServedAndAtMostFourAtATime) {
  {
    auto link = Link();
    ASSERT_NE(link, nullptr);
    TTcpPeer stranger;
    ASSERT_TRUE(stranger.Connect(port, "127.0.0.2"));  // the connection is taken, then closed
    EXPECT_TRUE(stranger.Closed(3000));
    EXPECT_EQ(link->Peers(), 0);

    TTcpPeer peers[5];
    for (int i = 0; i < 4; ++i) Greeted(peers[i]);
    ASSERT_TRUE(peers[4].Connect(port));
    // A fifth peer is refused while four are served.
    EXPECT_TRUE(peers[4].Closed(3000));
    EXPECT_EQ(link->Peers(), 4);
    // One leaves: there is room again.
    peers[0].Close();
    ASSERT_TRUE(WaitFor([&] { return link->Peers() == 3; }, 3000));
    TTcpPeer next;
    Greeted(next);
  }
  // The trainer on another address of this computer is named: only it is served.
  store.WriteString("Setup Dialog", "Training Peer", "127.0.0.2");
  auto link = Link();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->ListenAddress(), QHostAddress(QHostAddress::LocalHost));
  TTcpPeer trainer, local;
  ASSERT_TRUE(trainer.Connect(port, "127.0.0.2"));
  EXPECT_EQ(trainer.Read(kGreeting.size(), 3000), kGreeting);
  ASSERT_TRUE(trainer.Send(TimyFinish(5)));
  EXPECT_TRUE(WaitFor([&] { return events.size() == 1; }, 3000));
  ASSERT_TRUE(local.Connect(port));
  EXPECT_TRUE(local.Closed(3000));
}

TEST_F(VirtualSerialTest, ATrainingPeerOnTheNetworkMakesTheServerListenOnEveryInterface) {
  // The blanks around the address are trimmed, as Peer() below shows.
  store.WriteString("Setup Dialog", "Training Peer", " 192.0.2.7 ");
  auto link = Link();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->ListenAddress(), QHostAddress(QHostAddress::Any));
  EXPECT_EQ(link->Peer(), QHostAddress("192.0.2.7"));
  TTcpPeer local;
  ASSERT_TRUE(local.Connect(port));
  EXPECT_TRUE(local.Closed(3000)) << "this computer is not the peer";

  link.reset();
  // A host name is refused: only an IP address is accepted.
  store.WriteString("Setup Dialog", "Training Peer", "trainer.local");
  try {
    Link();
    ADD_FAILURE() << "no error";
  } catch (const EVirtualSerial& e) {
    EXPECT_EQ(e.Message(),
              "The training peer \"trainer.local\" (setting \"Training Peer\") is not an IP address.");
  }
}

TEST_F(VirtualSerialTest, WithoutAValidPortTheLinkDoesNotStart) {
  // Each of these values is refused as a port number: below 1, or above 65535.
  for (int bad : {-1, 0, 70000}) {
    SCOPED_TRACE(bad);
    SetTimerNetworkPort(bad);
    try {
      CreateSerial(nullptr, nullptr, false);
      ADD_FAILURE() << "no error";
    } catch (const ESerialError& e) {
      // EVirtualSerial is caught as ESerialError, so the console's serial error handling covers
      // it.
      EXPECT_NE(dynamic_cast<const EVirtualSerial*>(&e), nullptr);
      EXPECT_EQ(e.Message(), "Valid port not assigned to environment variable GATELOG_TCP_PORT.");
    }
  }
  // A port somebody else listens on.
  QTcpServer other;
  // A port already taken by another listener here.
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  SetTimerNetworkPort(other.serverPort());
  try {
    CreateSerial(nullptr, nullptr, false);
    ADD_FAILURE() << "no error";
  } catch (const EVirtualSerial& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to listen for the training peer on TCP port %1: ")
                                           .arg(other.serverPort())))
        << e.Message().toStdString();
  }
}

TEST_F(VirtualSerialTest, GoingOffLineWhileAPeerIsMidLineClosesItsConnection) {
  auto link = Link();
  ASSERT_NE(link, nullptr);
  TTcpPeer peer;
  Greeted(peer);
  // One whole line, then the beginning of a second one.
  ASSERT_TRUE(peer.Send(TimyFinish(1) + " 0001 C1  10:00"));
  ASSERT_TRUE(WaitFor([&] { return events.size() == 1; }, 3000));
  link->SendString("TFINISH 1");
  // The text queued just before going off line is never delivered.
  link.reset();  // waits for the server: nothing of it runs after this
  EXPECT_TRUE(peer.Closed(3000));
  // The result is ignored: the connection is already closed.
  peer.Send(":01.1234 00\r\n");  // too late: nobody reads it
  Spin(200);
  EXPECT_EQ(events, QStringList{"finish " + TimeOf(1)});

  // The port is free again at once: the next time on line listens on it.
  auto again = Link();
  ASSERT_NE(again, nullptr);
  TTcpPeer next;
  Greeted(next);
}
