// gatelog-cli time: the committed TdC 8001 capture replayed through the console against the
// outcome worked out by hand (data/make_tdc8001_timed.py), and a simulated race played into a
// pseudo-terminal by the simulator in a process of its own.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>

#include <map>

#include "CliRun.h"
#include "PtyPair.h"
#include "SkiRacerDBTestUtil.h"
#include "app/cli/CmdDecode.h"
#include "eventdata/SkiRacerStream.h"
#include "timing/protocols/TimerLineComposer.h"
#include "timing/protocols/Timers.h"

namespace {

// Builds the path of a committed capture under the CAPTURES_DIR build macro; the name is read as
// Latin-1.
QString Capture(const char* name) {
  return QStringLiteral(CAPTURES_DIR "/") + QString::fromLatin1(name);
}

// Returns an empty list when the file cannot be opened, which the first test turns into a failure
// through its isEmpty check; empty lines are skipped, so a trailing newline adds no line.
QStringList FileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// SHA-256 of the whole file, or an empty array if it cannot be read; two hashes are compared to
// show that a run left the database byte for byte as it was.
QByteArray Hash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An event file whose race 2, "Men GS", has racers with bibs 1..n starting in that order; the
// file's current race is race 1.
class TimeCli : public testing::Test {
 protected:
  // The template path is set before any database is created, and the settings file maps split
  // channel 1 to 2 for the TdC8000; tests for another timer overwrite it with WriteSettings.
  void SetUp() override {
    EnsureCoreApp();
    TSkiRacerDB::SetTemplatePath(BlankTemplate());
    fPath = fDir.filePath("cup.db3");
    fIni = fDir.filePath("Gatelog.ini");
    WriteSettings("[Alge TdC8000]\nSplit Channel 1=2\n");
  }
  // Releases the cached database handles so that nothing keeps the file in the temporary directory
  // open.
  void TearDown() override { TSkiRacerDB::ReleaseAllDBs(); }

  // The inner scope closes the blank database before it is reopened read-write; SetRaceID makes
  // the new race current so that SetFISRaceInfo and the racers go to it, and race 1 is made
  // current again at the end.
  void MakeEvent(int racers) {
    { TSkiRacerDB created(fPath, dmCreateBlank); }
    TSkiRacerDB db(fPath, dmOpenReadWrite);
    const int race = db.AddRace();
    db.SetRaceID(race);
    TFISRaceInfoRecord info = db.GetRaceInfo(race);
    info.friRaceInfo.riRaceType = TwoRunGS;
    info.friRaceInfo.SetRaceName("Men GS");
    db.SetFISRaceInfo(info);
    InsertRacersDirectly(db.RaceDB(), race, racers);
    db.SetRaceID(1);
  }
  // Truncates, so each call replaces the whole file; the ASSERT only returns from this helper, not
  // from the test.
  void WriteSettings(const QByteArray& text) {
    QFile f(fIni);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // Run times of race 2, by bib.
  std::map<int, QString> RunTimes(int run = 1) {
    // Switches the stream to race 2 for the walk over entries 1..NumberOfRacers and back to race 1
    // afterwards; the key is the bib read as an integer, so a repeated bib keeps the last entry's
    // time.
    std::map<int, QString> out;
    auto s = TSkiRacerStream::Instance(fPath);
    s->SetRaceID(2);
    for (int i = 1; i <= s->NumberOfRacers(); ++i) {
      const TSkiRacerRecord r = s->GetRaceEntry(i);
      out[r.GetBib().toInt()] = r.srRunTime->GetRunTime(run);
    }
    s->SetRaceID(1);
    return out;
  }

  // Lives as long as the fixture; the database and the settings file are created inside it.
  QTemporaryDir fDir;
  QString fPath;
  QString fIni;
};

}  // namespace

// Sixty racers, race 2 and run 1, replayed through the tdc8001 timer with the settings file
// written in SetUp; the output must match the hand-made file line for line.
TEST_F(TimeCli, TheTdC8001CaptureGivesTheOutcomeWorkedOutByHand) {
  MakeEvent(60);
  const TRun r = RunCliLines({"time", fPath, "--race", "2", "--run", "1", "--timer", "tdc8001", "--settings", fIni,
                              "--replay", Capture("tdc8001.cap")});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QStringList want = FileLines(QStringLiteral(TIME_DATA_DIR "/tdc8001-timed.txt"));
  ASSERT_FALSE(want.isEmpty());
  EXPECT_EQ(r.out, want);
  // Reports only the first differing line, within the shorter list's length, since the whole-list
  // comparison above is hard to read when it fails.
  for (int i = 0; i < std::min(r.out.size(), want.size()); ++i) {
    if (r.out[i] != want[i]) {
      ADD_FAILURE() << "first difference at line " << i + 1 << ":\n  " << r.out[i].toStdString() << "\n  "
                    << want[i].toStdString();
      break;
    }
  }
  // Bib 50's finish with three decimals is an error for the operator, told once.
  EXPECT_EQ(r.err.count("Invalid time received from the TdC 8000."), 1) << r.err.toStdString();

  // Until bib 31's keypad DNF every run time is the timer's own "RT" record.
  std::map<int, QString> recorded;
  // Matches a leading space, a four-digit bib, "RT", then minutes and seconds with hundredths,
  // e.g. " 0001 RT  00:00:55.37" gives bib 1, minutes 0 and "55.37".
  const QRegularExpression rt(QStringLiteral(R"(^ (\d{4}) RT  00:(\d\d):(\d\d\.\d\d))"));
  QFile cap(Capture("tdc8001.cap"));
  ASSERT_TRUE(cap.open(QIODevice::ReadOnly));
  // Capture lines end in carriage returns; a later RT line for the same bib overwrites the earlier
  // one.
  for (const QString& l : QString::fromLatin1(cap.readAll()).split('\r')) {
    const QRegularExpressionMatch m = rt.match(l);
    if (!m.hasMatch()) continue;
    const int minutes = m.captured(2).toInt();
    // With minutes the text is "m:ss.hh", e.g. 01 and "05.43" give "1:05.43"; without them the
    // seconds go through a double, so "07.50" becomes "7.50", matching the run-time text.
    recorded[m.captured(1).toInt()] = minutes ? QStringLiteral("%1:%2").arg(minutes).arg(m.captured(3))
                                              : QString::number(m.captured(3).toDouble(), 'f', 2);
  }
  const std::map<int, QString> timed = RunTimes();
  // Only bibs 1 to 30 are compared; at() throws for a bib with no time or record, which fails the
  // test.
  for (int bib = 1; bib < 31; ++bib) EXPECT_EQ(timed.at(bib), recorded.at(bib)) << "bib " << bib;

  // The file's current race is race 1 again; race 2 runs (the first starter started the run).
  TSkiRacerDB check(fPath, dmOpenReadWrite, TConnectionScope::Reader);
  // The read-only check connection must see race 1 as current even though the run timed race 2.
  EXPECT_EQ(check.RaceID(), 1);
  EXPECT_EQ(check.GetRaceInfo(2).friRaceInfo.riRaceState, rsRun1);
  // Every impulse is in the log, the ones that gave the racers their times theirs.
  EXPECT_EQ(check.RaceDB().QueryInt(u"SELECT COUNT(*) FROM TimingData WHERE RaceID = 2"), 178);
  EXPECT_EQ(check.RaceDB().QueryInt(u"SELECT COUNT(*) FROM TimingData WHERE RaceID = 2 AND TimerEvent = 1 AND "
                                    u"RacerID IS NOT NULL"),
            58);
}

// The same capture written as a listen --raw transcript must time exactly as the raw capture did,
// here with the timer named "tdc".
TEST_F(TimeCli, ListenRawOutputReplaysLikeTheRawCapture) {
  MakeEvent(60);
  // The capture as listen --raw prints it.
  QFile cap(Capture("tdc8001.cap"));
  ASSERT_TRUE(cap.open(QIODevice::ReadOnly));
  QByteArray listened = "# listening on /dev/ttyUSB0: Alge TdC8000\n";
  int n = 0;
  // Each non-empty capture line gets a clock that gains one second per line from 10:00:00, e.g.
  // the 62nd line (n = 61) is stamped "10:01:01.000"; the minutes part is taken before n is
  // incremented, since the object of a chained call is evaluated before its arguments.
  for (const QString& l : QString::fromLatin1(cap.readAll()).split('\r', Qt::SkipEmptyParts))
    listened += QStringLiteral("10:%1:%2.000  raw %3\n").arg(n / 60, 2, 10, QChar('0')).arg(n++ % 60, 2, 10, QChar('0'))
                    .arg(Quoted(l)).toLatin1();
  const QString path = fDir.filePath("listened.txt");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(listened);
  }
  const TRun r = RunCliLines({"time", fPath, "--race", "2", "--run", "1", "--timer", "tdc", "--settings", fIni,
                              "--replay", path});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, FileLines(QStringLiteral(TIME_DATA_DIR "/tdc8001-timed.txt")));
}

// Run 2 is asked for while race 2 is in run 1: exit code 1, the explanation on stderr, nothing on
// stdout, and the database file hashes the same as before.
TEST_F(TimeCli, ARunThatIsNotTheRacesRunWritesNothing) {
  MakeEvent(3);
  // Handles are released before both hashes, so neither is taken while this process holds the file
  // open.
  TSkiRacerDB::ReleaseAllDBs();
  const QByteArray before = Hash(fPath);
  const TRun r = RunCliLines({"time", fPath, "--race", "2", "--run", "2", "--timer", "tdc", "--replay",
                              Capture("tdc8001.cap")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.err.contains("race 2 of \"Men GS\" is in run 1, not run 2; nothing was timed")) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());
  TSkiRacerDB::ReleaseAllDBs();
  EXPECT_EQ(Hash(fPath), before);
}

// Each malformed command line exits with 2 and names its problem; giving both --port and --replay
// is refused with the same message as giving neither.
TEST_F(TimeCli, UsageErrors) {
  MakeEvent(3);
  const QString cap = Capture("tdc8001.cap");
  struct TCase {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"--run", "1", "--timer", "tdc", "--replay", cap}, "--race is needed"},
      {{"--race", "2", "--timer", "tdc", "--replay", cap}, "--run is needed"},
      {{"--race", "2", "--run", "3", "--timer", "tdc", "--replay", cap}, "--run must be 1 or 2"},
      {{"--race", "2", "--run", "1", "--replay", cap}, "--timer is needed"},
      {{"--race", "2", "--run", "1", "--timer", "tdc"}, "one of --port and --replay is needed"},
      {{"--race", "2", "--run", "1", "--timer", "tdc", "--replay", cap, "--port", "/dev/null"},
       "one of --port and --replay is needed"},
      {{"--race", "2", "--run", "1", "--timer", "nosuch", "--replay", cap}, "unknown timer model"},
  };
  for (const TCase& c : cases) {
    const TRun r = RunCliLines(QStringList{"time", fPath} + c.args);
    EXPECT_EQ(r.rc, 2) << c.message;
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
  }
  // A race that does not exist is not a usage error: it exits with 1.
  const TRun missing = RunCliLines({"time", fPath, "--race", "9", "--run", "1", "--timer", "tdc", "--replay", cap});
  EXPECT_EQ(missing.rc, 1);
}

// The simulator, a process of its own, plays a race into one end of a pseudo-terminal pair;
// time, another process, times it from the other end until it is interrupted.
TEST_F(TimeCli, APortFedByTheSimulatorGivesTheSimulatorsRunTimes) {
  // The pair must open before anything else; without it the test stops with the pair's error.
  TPtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error().toStdString();
  MakeEvent(4);
  // Released so that the separate timing process opens the database while this process holds no
  // handle on it.
  TSkiRacerDB::ReleaseAllDBs();
  WriteSettings("[Setup Dialog]\nTimer=Alge Timy\n");

  QProcess timing;
  timing.setProgram(QStringLiteral(GATELOG_CLI));
  timing.setArguments({"time", fPath, "--race", "2", "--run", "1", "--timer", "timy", "--settings", fIni, "--port",
                       pty.PortA()});
  QString out;
  // Stdout is gathered as it arrives, so the waits below can look for the header and the finish
  // lines.
  QObject::connect(&timing, &QProcess::readyReadStandardOutput,
                   [&] { out += QString::fromLocal8Bit(timing.readAllStandardOutput()); });
  timing.start();
  ASSERT_TRUE(timing.waitForStarted(10000));
  ASSERT_TRUE(WaitFor([&] { return out.startsWith("# timing run 1 of race 2"); }, 20000))
      << out.toStdString() << QString::fromLocal8Bit(timing.readAllStandardError()).toStdString();
  Spin(700);  // past the half second in which what the timer had buffered is discarded

  QProcess simulator;
  simulator.setProgram(QStringLiteral(GATELOG_CLI));
  // Four racers, fixed seed 11, so every run sends the same race; the simulator exits when the
  // race is over.
  simulator.setArguments({"simulate", "--timer", "timy", "--port", pty.PortB(), "--racers", "4", "--interval", "1",
                          "--speed", "4", "--seed", "11"});
  simulator.start();
  ASSERT_TRUE(simulator.waitForStarted(10000));
  ASSERT_TRUE(WaitFor([&] { return simulator.state() == QProcess::NotRunning; }, 30000));
  const QStringList sent = QString::fromLocal8Bit(simulator.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Four finish lines must reach the timing output before SIGINT is sent, so no impulse is lost by
  // stopping too early.
  ASSERT_TRUE(WaitFor([&] { return out.count("  finish  ") == 4; }, 20000)) << out.toStdString();
  ::kill(static_cast<pid_t>(timing.processId()), SIGINT);
  ASSERT_TRUE(WaitFor([&] { return timing.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(timing.exitCode(), 0) << QString::fromLocal8Bit(timing.readAllStandardError()).toStdString();
  EXPECT_TRUE(out.contains("# end: 4 posted, on course -; logged A 8, B 0")) << out.toStdString();

  // The simulator's lines: racer #n started and finished at the times of day they carry.
  const ITimer& timy = *FindTimer("Alge Timy", false);
  // Captures the quoted raw line (non-greedy), whether it was a start or a finish, and the racer
  // number at the end of the line.
  const QRegularExpression line(QStringLiteral(R"(  sent  (".*?")  (start|finish) #(\d+)$)"));
  std::map<int, int64_t> starts, finishes;
  for (const QString& l : sent) {
    const QRegularExpressionMatch m = line.match(l);
    if (!m.hasMatch()) continue;
    const std::optional<QString> raw = Unquoted(m.captured(1));
    ASSERT_TRUE(raw.has_value());
    const std::optional<int64_t> tod = LineTimeOfDay(timy, *raw);
    ASSERT_TRUE(tod.has_value()) << raw->toStdString();
    (m.captured(2) == "start" ? starts : finishes)[m.captured(3).toInt()] = *tod;
  }
  ASSERT_EQ(starts.size(), 4u);
  ASSERT_EQ(finishes.size(), 4u);
  const std::map<int, QString> timed = RunTimes();
  for (int n = 1; n <= 4; ++n) {
    // Run time is the finish time of day minus the start time of day in microseconds, put through
    // the same hundredths conversion that the expected text uses.
    const int64_t micros = finishes[n] - starts[n];
    EXPECT_EQ(timed.at(n), RunTimeToHundredths(MicrosToTime(micros))) << "racer " << n;
  }
}
