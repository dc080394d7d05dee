// gatelog-cli simulate end to end: the program itself (a second process) plays the timer into a
// pseudo-terminal pair read by listen, or as the peer of the training link.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "CliRun.h"
#include "PtyPair.h"
#include "QtPrinters.h"
#include "TcpPeer.h"
#include "TestSettingsStore.h"
#include "app/cli/CmdSimulate.h"
#include "common/Prompt.h"
#include "TimerLines.h"
#include "timing/protocols/CaptureReplay.h"
#include "timing/protocols/RaceSimulation.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/VirtualSerial.h"

namespace {

// TRun holds the exit code (rc), stdout split into lines (out) and stderr (err).
TRun Cli(const QStringList& args) {
  return RunCliLines(args);
}

// The simulator as the crew runs it: a process of its own.
class TSimulator {
 public:
  void Start(const QStringList& args) {
    EnsureCoreApp();
    // GATELOG_CLI names the program binary, so the simulator runs as a separate process, not
    // inside the test.
    fProcess.setProgram(QStringLiteral(GATELOG_CLI));
    fProcess.setArguments(QStringList{"simulate"} + args);
    fProcess.start();
    ASSERT_TRUE(fProcess.waitForStarted(10000)) << fProcess.errorString().toStdString();
  }
  // Waits for it to end (the event loop keeps turning for the program's side meanwhile).
  TRun Finish(int timeoutMs) {
    // WaitFor keeps this thread's event loop turning, so in-process transports keep working while
    // the simulator runs.
    WaitFor([&] { return fProcess.state() == QProcess::NotRunning; }, timeoutMs);
    if (fProcess.state() != QProcess::NotRunning) {
      // A simulator still running after the timeout is killed, so it does not outlive the test,
      // and the test is failed.
      fProcess.kill();
      fProcess.waitForFinished(3000);
      ADD_FAILURE() << "the simulator did not end";
    }
    // Empty stdout lines are dropped, so out.first() and out.last() are the header and summary
    // lines the tests check.
    return {fProcess.exitCode(), QString::fromLocal8Bit(fProcess.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            QString::fromLocal8Bit(fProcess.readAllStandardError())};
  }
  QProcess& Process() { return fProcess; }

 private:
  QProcess fProcess;
};

// Groups 1 to 4 hold the timestamp (hours, minutes, seconds, milliseconds). Group 5 is the quoted
// line sent, and group 6 is the optional description after two spaces.
const QRegularExpression kSent(QStringLiteral(R"(^(\d\d):(\d\d):(\d\d)\.(\d\d\d)  sent  (".*?")(?:  (.*))?$)"));
// The lazy match in kSent stops group 5 at the first closing quote that leaves room for a
// description. kRecv has nothing after the quote, so it takes the whole quoted text.
const QRegularExpression kRecv(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d  recv  (".*")$)"));
const QRegularExpression kListened(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d  (.*)$)"));

QStringList Captured(const QStringList& lines, const QRegularExpression& re, int group) {
  QStringList got;
  for (const QString& l : lines)
    if (const auto m = re.match(l); m.hasMatch()) got.append(m.captured(group));
  return got;
}

// listen's raw lines, quoted, and its events.
QStringList ListenedRaw(const TRun& r) {
  QStringList raw;
  for (const QString& e : Captured(r.out, kListened, 1))
    if (e.startsWith("raw ")) raw.append(e.mid(4));
  return raw;
}
QStringList ListenedEvents(const TRun& r) {
  QStringList events;
  for (const QString& e : Captured(r.out, kListened, 1))
    if (!e.startsWith("raw ")) events.append(e);
  return events;
}

// The simulator's descriptions, with listen's times ("start #2" -> "start").
QStringList Kinds(const QStringList& whats) {
  QStringList kinds;
  // Everything from the first " #" onward is dropped; a description without " #" stays whole.
  for (const QString& w : whats) kinds.append(w.section(" #", 0, 0));
  return kinds;
}

QString Capture(const char* name) {
  // CAPTURES_DIR is a build-time path to the capture files.
  return QStringLiteral(CAPTURES_DIR "/") + QLatin1String(name);
}

}  // namespace

TEST(SimulateCli, APseudoTerminalCarriesTheRaceToListen) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  QTemporaryDir dir;
  const QString ini = dir.filePath("Gatelog.ini");
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The settings pick Alge Timy with split channel 2. That is why the header says "splits 2".
    f.write("[Setup Dialog]\nTimer=Alge Timy\n[Alge Timy]\nSplit Channel 1=2\n");
  }
  TSimulator simulator;
  // The simulator writes into side B while listen, running in this process, reads side A: the pty
  // pair joins the two.
  simulator.Start({"--timer", "timy", "--settings", ini, "--port", pty.PortB(), "--racers", "3", "--interval", "1",
                   "--speed", "2", "--seed", "7"});
  // Three racers with start, finish and one split give 9 lines, so listen stops after exactly 9.
  const TRun listened = Cli({"listen", "--settings", ini, "--port", pty.PortA(), "--raw", "--count", "9", "--seconds", "30"});
  const TRun sim = simulator.Finish(30000);
  ASSERT_EQ(sim.rc, 0) << sim.err.toStdString();
  ASSERT_EQ(listened.rc, 0) << listened.err.toStdString();
  ASSERT_GE(sim.out.size(), 2) << sim.err.toStdString();
  EXPECT_EQ(sim.out.first(),
            "# simulating Alge Timy on " + pty.PortB() + ": 3 racers every 1 s, seed 7 (start 0, finish 1, splits 2)");
  EXPECT_EQ(sim.out.last(), "# done: 9 lines sent");

  const QStringList sent = Captured(sim.out, kSent, 5);
  EXPECT_EQ(ListenedRaw(listened), sent);
  // The race of seed 7, whatever the time of day.
  const ITimer& timy = *FindTimer("Alge Timy", false);
  TRaceSimulationOptions race;
  race.racers = 3;
  race.interval = 1;
  race.seed = 7;
  QStringList planned;
  // The race is planned again in this process with the same seed, racers and channels (start 0,
  // finish 1, split 2). The descriptions must match the simulator's one for one, so the random
  // draw depends only on the seed.
  for (const TSimulatedLine& l : SimulateRace(TTimerLineComposer(timy, Channels(0, 1, {2})), race, 0))
    planned.append(l.what);
  EXPECT_EQ(Captured(sim.out, kSent, 6), planned);
  QStringList listenedKinds;
  // Listen's events are reduced to their first word, or the first two for splits, to compare with
  // the simulator's kinds.
  for (const QString& e : ListenedEvents(listened)) listenedKinds.append(e.section(' ', 0, e.startsWith("split") ? 1 : 0));
  EXPECT_EQ(listenedKinds, Kinds(Captured(sim.out, kSent, 6)));
}

TEST(SimulateCli, TheTrainingPeerPlaysIntoListen) {
  EnsureCoreApp();
  const uint16_t port = FreeTcpPort();
  ASSERT_NE(port, 0);
  // TPortVariable puts the free port in GATELOG_TCP_PORT for the listen run below, which serves
  // the training link there.
  TPortVariable variable(QByteArray::number(port));
  TSimulator simulator;
  // The simulator starts once listen serves the link.
  QTimer::singleShot(500, [&] {
    simulator.Start({"--timer", "timy", "--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--racers", "2",
                     "--interval", "1", "--speed", "4", "--seed", "3"});
  });
  const TRun listened = Cli({"listen", "--timer", "timy", "--port", "Training", "--raw", "--count", "4", "--seconds", "30"});
  const TRun sim = simulator.Finish(30000);
  ASSERT_EQ(listened.rc, 0) << listened.err.toStdString();
  ASSERT_EQ(sim.rc, 0) << sim.err.toStdString();
  ASSERT_FALSE(listened.out.isEmpty());
  ASSERT_FALSE(sim.out.isEmpty());
  EXPECT_EQ(listened.out.first(), QStringLiteral("# listening on Training, TCP port %1 (peer 127.0.0.1): Alge Timy; "
                                                 "start 0, finish 1, splits - - - - -")
                                      .arg(port));
  EXPECT_EQ(sim.out.first(), QStringLiteral("# simulating Alge Timy on 127.0.0.1:%1: 2 racers every 1 s, seed 3 "
                                            "(start 0, finish 1)")
                                 .arg(port));
  EXPECT_EQ(sim.out.last(), "# done: 4 lines sent");
  EXPECT_EQ(ListenedRaw(listened), Captured(sim.out, kSent, 5));
  // Two racers give 4 lines, each read raw and each seen as an event.
  EXPECT_EQ(ListenedEvents(listened).size(), 4);
}

TEST(SimulateCli, TheTrainingPeerPrintsWhatTheLinkSendsBack) {
  EnsureCoreApp();
  TTestSettingsStore store;
  store.WriteString("Setup Dialog", "Timer", "Alge TdC8000 Master");
  store.WriteString("Setup Dialog", "Scoreboard Port", "None");
  TScriptedPrompt prompt;
  TScopedPrompt promptScope(prompt);
  const uint16_t port = FreeTcpPort();
  // The link is built while the network port is set, so it serves on the free port. The setting
  // goes back to -1 once the simulator is done.
  SetTimerNetworkPort(port);
  TVirtualSerial link(nullptr, nullptr);
  // What the console tells its peer, in short.
  QStringList told;
  // Each handler records what the console would tell its peer and sends that text back over the
  // link, for the simulator to print as "recv".
  link.Handlers.OnSerialStart = [&](const QString&, int n) {
    told.append(QStringLiteral("TSTART %1").arg(n));
    link.SendString(told.last());
  };
  link.Handlers.OnSerialFinish = [&](const QString&, int n) {
    told.append(QStringLiteral("TFINISH %1").arg(n));
    link.SendString(told.last());
  };
  link.Handlers.OnSerialDNF = [&](int n) {
    told.append(QStringLiteral("DNF %1").arg(n));
    link.SendString(told.last());
  };
  TSimulator simulator;
  simulator.Start({"--timer", "tdc", "--master", "--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--racers", "4",
                   "--interval", "1", "--speed", "3", "--seed", "5"});
  const TRun sim = simulator.Finish(30000);
  SetTimerNetworkPort(-1);
  ASSERT_EQ(sim.rc, 0) << sim.err.toStdString();
  QStringList received;
  // The surrounding quote marks are cut off: "\"TSTART 1\"" becomes TSTART 1.
  for (const QString& q : Captured(sim.out, kRecv, 1)) received.append(q.mid(1, q.size() - 2));
  // Four racers are expected to give 8 messages, which must reach the simulator in the same order.
  EXPECT_EQ(told.size(), 8);
  EXPECT_EQ(received, told);
}

TEST(SimulateCli, ReplaysTheCommittedCapturesAsFastAsThePortTakesThem) {
  struct TCase {
    const char* file;
    QStringList timer;
    QByteArray end;
  } cases[] = {
      {"tdc8001.cap", {"--timer", "tdc"}, "\r"},
      {"tdc8000-master.cap", {"--timer", "tdc", "--master"}, "\r"},
      {"microgate.cap", {"--timer", "microgate"}, "\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    QFile file(Capture(c.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray expected;
    int lines = 0;
    // The expected bytes are each non-empty capture line plus the timer's line end. Microgate ends
    // lines with CR LF, the others with CR.
    for (const QString& l : SplitCaptureLines(file.readAll())) {
      if (l.isEmpty()) continue;
      expected += l.toLatin1() + c.end;
      ++lines;
    }
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
    TSimulator simulator;
    // Speed 0 replays with no pauses, so only the reader on side B sets the pace.
    simulator.Start(c.timer + QStringList{"--port", pty.PortA(), "--replay", Capture(c.file), "--speed", "0"});
    // Reading the exact byte count also drains side B, so the simulator can finish its writes.
    EXPECT_EQ(pty.Read(static_cast<int>(expected.size()), 30000), expected);
    const TRun sim = simulator.Finish(30000);
    ASSERT_EQ(sim.rc, 0) << sim.err.toStdString();
    EXPECT_TRUE(sim.out.first().startsWith(QStringLiteral("# replaying %1 as ").arg(c.file))) << sim.out.first().toStdString();
    EXPECT_EQ(sim.out.last(), QStringLiteral("# done: %1 lines sent").arg(lines));
  }
}

TEST(SimulateCli, AReplayKeepsTheCapturesPace) {
  const ITimer& tdcMaster = *FindTimer("Alge TdC8000 Master", false);
  QFile file(Capture("tdc8000-master.cap"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::vector<TPlayLine> plan = ReadReplay(file.readAll(), tdcMaster);
  constexpr double kSpeed = 400;  // 823 s of racing in about two seconds

  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  TSimulator simulator;
  simulator.Start({"--timer", "tdc", "--master", "--port", pty.PortA(), "--replay", Capture("tdc8000-master.cap"),
                   "--speed", QString::number(kSpeed)});
  QByteArray drained;
  const TRun sim = [&] {
    // The device's side reads as the simulator writes.
    WaitFor(
        [&] {
          // Up to 1 MiB is taken every 5 ms so the simulator never blocks on a full terminal,
          // which would delay its stamps.
          drained += pty.Read(1 << 20, 5);
          return simulator.Process().state() == QProcess::NotRunning;
        },
        30000);
    return simulator.Finish(1000);
  }();
  ASSERT_EQ(sim.rc, 0) << sim.err.toStdString();

  std::vector<double> stampsMs;
  for (const QString& l : sim.out)
    if (const auto m = kSent.match(l); m.hasMatch())
      stampsMs.push_back(((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 60 + m.captured(3).toInt()) * 1000.0 +
                         m.captured(4).toInt());
  ASSERT_EQ(stampsMs.size(), plan.size());
  // Each line leaves when its time has come (the stamps count whole milliseconds, the first
  // line's write is their zero), and keeps up with the capture's pace.
  for (size_t i = 1; i < plan.size(); ++i) {
    // due is divided by 1000 into milliseconds and then by the speed. A line due 400,000,000 after
    // the first is due at 1000 ms at speed 400.
    const double dueMs = static_cast<double>(plan[i].due - plan[0].due) / 1000.0 / kSpeed;
    const double atMs = stampsMs[i] - stampsMs[0];
    // The 50 ms slack covers whole-millisecond stamps. The 1500 ms upper bound only requires the
    // replay to keep up.
    EXPECT_GE(atMs, dueMs - 50) << "line " << i << " early";
    EXPECT_LE(atMs, dueMs + 1500) << "line " << i << " late";
  }
  // The last line is due more than 800,000,000 after the start, so the plan spans the capture's
  // full length and is not a short stretch of it.
  EXPECT_GT(plan.back().due, 800'000'000);
}

TEST(SimulateCli, AnInterruptStopsIt) {
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  TSimulator simulator;
  // Fifty racers 30 s apart make a long run, so the interrupt comes while it is still going.
  simulator.Start({"--timer", "s4", "--port", pty.PortA(), "--racers", "50", "--interval", "30"});
  // A readable line means the header is out, so the simulator is up before SIGINT reaches it.
  ASSERT_TRUE(WaitFor([&] { return simulator.Process().canReadLine(); }, 10000));
  ::kill(static_cast<pid_t>(simulator.Process().processId()), SIGINT);
  const TRun sim = simulator.Finish(10000);
  EXPECT_EQ(sim.rc, 0) << sim.err.toStdString();
  ASSERT_FALSE(sim.out.isEmpty());
  EXPECT_TRUE(sim.out.first().startsWith("# simulating Alge S4 on "));
  // SIGINT ends the run with exit code 0 and a "stopped" summary, not "done"; here no line had
  // been sent yet.
  EXPECT_EQ(sim.out.last(), "# stopped: 0 lines sent");
}

TEST(SimulateCli, UsageAndLinkFailures) {
  for (const QStringList& args :
       {QStringList{"--port", "x"}, QStringList{"--timer", "timy"},
        QStringList{"--timer", "timy", "--port", "x", "--tcp", "h:1"}, QStringList{"--timer", "timy", "--tcp", "nohost"},
        QStringList{"--timer", "timy", "--tcp", "h:70000"}, QStringList{"--timer", "timy", "--port", "x", "--racers", "0"},
        QStringList{"--timer", "timy", "--port", "x", "--racers", "10000"},
        QStringList{"--timer", "timy", "--port", "x", "--interval", "0"},
        QStringList{"--timer", "timy", "--port", "x", "--speed", "-1"},
        QStringList{"--timer", "timy", "--port", "x", "--seed", "x"},
        QStringList{"--timer", "timy", "--port", "x", "--replay", "f", "--seed", "1"},
        QStringList{"--timer", "nosuch", "--port", "x"}, QStringList{"--timer", "timy", "--port", "x", "extra"}}) {
    const TRun r = Cli(QStringList{"simulate"} + args);
    // Each of these argument lists is a usage error and must exit with 2. Failures to reach a port
    // or link exit with 1.
    EXPECT_EQ(r.rc, 2) << args.join(' ').toStdString() << ": " << r.err.toStdString();
  }

  const QString missing = MissingPort("ttySim");
  TRun r = Cli({"simulate", "--timer", "timy", "--port", missing});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "gatelog-cli simulate: " + missing + ": Serial port does not exist.\n");

  // FreeTcpPort gives a port with no listener, so the connect fails.
  r = Cli({"simulate", "--timer", "timy", "--tcp", QStringLiteral("127.0.0.1:%1").arg(FreeTcpPort())});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.err.startsWith("gatelog-cli simulate: cannot connect to the training link at 127.0.0.1:"))
      << r.err.toStdString();

  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  r = Cli({"simulate", "--timer", "timy", "--port", pty.PortA(), "--replay", MissingPort("capture")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.err.startsWith("gatelog-cli simulate: cannot read ")) << r.err.toStdString();

  // Something else on the port: its greeting is not the link's.
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(server, 1), 0);
  // Port 0 was bound, so getsockname reads back the port the system picked.
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&a), &length), 0);
  std::thread other([server] {
    const int c = ::accept(server, nullptr, nullptr);
    if (c >= 0) {
      ::send(c, "220 ftp ready\r\n", 15, MSG_NOSIGNAL);
      ::sleep(1);
      ::close(c);
    }
  });
  r = Cli({"simulate", "--timer", "timy", "--tcp", QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port))});
  // The helper thread is joined before the socket is closed, so accept never runs on a closed
  // descriptor.
  other.join();
  ::close(server);
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.err.contains("is no training link: it greets with \"220 ftp ready\"")) << r.err.toStdString();
}

TEST(SimulateCli, ATrainingLinkThatDoesNotServeThisComputerSaysSo) {
  EnsureCoreApp();
  TTestSettingsStore store;
  store.WriteString("Setup Dialog", "Timer", "Alge Timy");
  store.WriteString("Setup Dialog", "Scoreboard Port", "None");
  store.WriteString("Setup Dialog", "Training Peer", "127.0.0.2");
  const uint16_t port = FreeTcpPort();
  SetTimerNetworkPort(port);
  TVirtualSerial link(nullptr, nullptr);
  SetTimerNetworkPort(-1);
  const TRun r = Cli({"simulate", "--timer", "timy", "--tcp", QStringLiteral("127.0.0.1:%1").arg(port)});
  EXPECT_EQ(r.rc, 1);
  // The link closes the connection, and the simulator's message points at the Training Peer
  // setting.
  EXPECT_TRUE(r.err.contains("closed the connection (is this computer its \"Training Peer\"?)")) << r.err.toStdString();
}
