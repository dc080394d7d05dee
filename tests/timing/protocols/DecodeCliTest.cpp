/*
 * Drives the command-line "decode" subcommand end to end. Each test builds an argument list and
 * runs RunCli through Decode, with output and error captured in strings. It then checks the exit
 * code, the header line, the summary line and chosen per-line traces of a capture file. Captures
 * come from PROTOCOLS_DATA_DIR; two tests write their own settings file or capture into a
 * temporary directory. The exit codes checked are 0 for a good run, 2 for bad usage and 1 for an
 * unreadable input file. Two tests also check that state set up for one run (a settings store,
 * dual course) is undone after it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/cli/Cli.h"
#include "app/settings/PersistenceServer.h"
#include "common/Messages.h"
#include "timing/protocols/Timers.h"

namespace {

// Result of one CLI run. It holds the exit code, the raw output and error text, and the output
// split into non-empty lines, so first() is the header line and last() the summary.
struct TRun {
  int rc;
  QString out, err;
  QStringList lines;  // the output lines, the summary last
};

// Prepends the "decode" subcommand and writes both streams into strings. Empty lines are skipped,
// so a blank output line never shifts first() or last().
TRun Decode(const QStringList& args) {
  QString out, err;
  QTextStream o(&out), e(&err);
  const int rc = RunCli(QStringList{"decode"} + args, o, e);
  // QTextStream buffers its writes, so both streams are flushed before the strings are read;
  // otherwise the strings could still be short.
  o.flush();
  e.flush();
  return {rc, out, err, out.split('\n', Qt::SkipEmptyParts)};
}

// Path of a capture in the test data directory. The directory is a compile-time string literal
// joined with "/".
QString Capture(const char* name) {
  return QStringLiteral(PROTOCOLS_DATA_DIR "/") + QLatin1String(name);
}

// The output line of input line n (1-based).
QString Line(const TRun& r, int n) {
  const QString head = QStringLiteral("%1  ").arg(n, 5);
  for (const QString& l : r.lines)
    if (l.startsWith(head)) return l;
  return QString();
}

}  // namespace

// Program 101: 60 racers, each "n" line, start, intermediate (channel 2), finish, run and
// total time records; see data/make_captures.py for the special cases.
TEST(DecodeCli, TdC8001Race) {
  // "tdc" is accepted as the model name; the header below shows the full name it resolves to, with
  // channel 2 as the first split slot and the other four slots unset.
  const TRun r = Decode({"--timer", "tdc", "--split", "2", Capture("tdc8001.cap")});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.lines.first(), "# Alge TdC8000, start 0, finish 1, splits 2 - - - -");
  // Starts: 60 (one without bib, the keypad start is nothing). Finishes: 60 less the keypad
  // DNF (31, no number: dropped) and the three-decimal finish (50: error). Nothing: 60 "n"
  // lines, 59 run and 59 total time records, two cancelled and two re-inserted lines, the
  // keypad start.
  EXPECT_EQ(
      r.lines.last(),
      "# lines 363, start 60, finish 58, split 60, DNF 0, false start 0, false finish 0, false split 0, "
      "error 1, unknown 0, dropped 1, nothing 183");
  // Each trace reads: the quoted raw line, then the quoted event line from the filter, then the
  // decoded event. An empty event line is always reported as nothing.
  EXPECT_EQ(Line(r, 1), "    1  \"n0001\"  ->  \"\"  ->  nothing");
  EXPECT_EQ(Line(r, 2),
            "    2  \" 0001 C0  10:00:40.7919 10\"  ->  \"SZ       10:00:40.7919\"  ->  start 10:00:40.7919");
  EXPECT_EQ(
      Line(r, 3),
      "    3  \" 0001 C2  10:01:07.3701 10\"  ->  \"S1       10:01:07.3701\"  ->  split 1 10:01:07.3701");
  // Here a "c" line gives nothing, while a "?" line with number 0000 is still read as a start.
  EXPECT_TRUE(r.out.contains("\"c0007 C1  10:05:38.1424 10\"  ->  \"\"  ->  nothing"));
  EXPECT_TRUE(r.out.contains(
      "\"?0000 C0  10:10:00.8785 10\"  ->  \"SZ       10:10:00.8785\"  ->  start 10:10:00.8785"));
  EXPECT_TRUE(
      r.out.contains("\" 0031 C1M 10:21:37.0192 10\"  ->  \"TA       \"  ->  dropped (no racer number)"));
  // The three-decimal finish is reported with the model's own message text after "error: ".
  EXPECT_TRUE(r.out.contains("->  error: " + MsgText(TMsg::InvalidTimeTdC101)));

  // Without the intermediate channel the intermediates are nothing.
  const TRun noSplit = Decode({"--timer", "Alge TdC8000", Capture("tdc8001.cap")});
  // Without a split channel, the 60 intermediate lines count as nothing: 183 + 60 = 243, and the
  // split count falls to 0.
  EXPECT_TRUE(noSplit.lines.last().contains("split 0,"));
  EXPECT_TRUE(noSplit.lines.last().endsWith("nothing 243"));
}

// Program 1: the timer numbers the racers; cancelled impulses become false events.
TEST(DecodeCli, TdC8000MasterRace) {
  // --master selects the numbering variant. Event lines then carry a five-digit racer number,
  // shown as "#n" in the trace, and cancelled impulses become false events.
  const TRun r = Decode({"--timer", "tdc", "--master", "--split", "2", Capture("tdc8000-master.cap")});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.lines.last(),
            "# lines 83, start 21, finish 20, split 19, DNF 1, false start 1, false finish 1, false split 1, "
            "error 0, unknown 0, dropped 0, nothing 19");
  EXPECT_TRUE(r.out.contains("\"c0005 C0  10:03:20.9595 01\"  ->  \"FS 00005\"  ->  false start #5"));
  EXPECT_TRUE(r.out.contains(
      "\"i0005 C0  10:03:21.2095 01\"  ->  \"SZ 00005 10:03:21.2095\"  ->  start 10:03:21.2095 #5"));
  // Intermediates in this program carry a two-decimal net time rather than a time of day.
  EXPECT_TRUE(r.out.contains(
      "\" 0001 C2  00:00:26.57   01\"  ->  \"S1 00001 00:00:26.57\"  ->  split 1 00:00:26.57 #1"));
  EXPECT_TRUE(r.out.contains("\"c0012 C2  00:00:28.53   01\"  ->  \"F1 00012\"  ->  false split 1 #12"));
  EXPECT_TRUE(r.out.contains("->  \"TA 00017 \"  ->  DNF #17"));
  EXPECT_TRUE(r.out.contains(
      "\"?0000 C1  10:10:20.2748 01\"  ->  \"ZZ 00000 10:10:20.2748\"  ->  finish 10:10:20.2748 #0"));
}

// Racers 1..9 carry "0000" in their numbers and racer 4 finishes at a .0000 fraction: every
// finish is read.
TEST(DecodeCli, MicrogateRace) {
  // Microgate with channel 1 as split 1; the header line is not checked here.
  const TRun r = Decode({"--timer", "microgate", "--split", "1", Capture("microgate.cap")});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.lines.last(),
            "# lines 90, start 30, finish 29, split 30, DNF 0, false start 0, false finish 0, false split 0, "
            "error 0, unknown 0, dropped 1, nothing 0");
  int earlyFinishes = 0;
  for (int bib = 1; bib <= 9; ++bib)
    if (Line(r, bib * 3).endsWith(QStringLiteral("->  finish %1").arg(Line(r, bib * 3).right(13))))
      ++earlyFinishes;
  EXPECT_EQ(earlyFinishes, 9);
  EXPECT_TRUE(Line(r, 12).endsWith("\"ZZ       10:03:36.0000\"  ->  finish 10:03:36.0000"));
  // The raw record is traced with its leading control byte escaped as \x10.
  EXPECT_TRUE(Line(r, 75).contains("\\x10R01 23 45 600025 12345  255")) << "the 49-character record";
  EXPECT_TRUE(Line(r, 75).contains("->  finish "));
}

// The settings file names the same model for timer A and timer B, with separate sections. Timer A
// gets split channel 1 = 2; timer B's section sets start 2 and finish 0. Lines end in CR LF.
TEST(DecodeCli, ChannelsFromASettingsFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString ini = dir.filePath("Gatelog.ini");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "[Setup Dialog]\r\nTimer=Alge TdC8000\r\nTimer B=Alge TdC8000\r\n"
      "[Alge TdC8000]\r\nSplit Channel 1=2\r\n"
      "[Alge TdC8000 B]\r\nStart Channel=2\r\nFinish Channel=0\r\n");
  f.close();

  const TRun a = Decode({"--settings", ini, Capture("tdc8001.cap")});
  ASSERT_EQ(a.rc, 0) << a.err.toStdString();
  EXPECT_EQ(a.lines.first(), "# Alge TdC8000, start 0, finish 1, splits 2 - - - -");
  EXPECT_TRUE(a.lines.last().contains("split 60,"));

  // Timer B reads its own section: intermediates as starts, starts as finishes.
  const TRun b = Decode({"--settings", ini, "--timer-b", Capture("tdc8001.cap")});
  ASSERT_EQ(b.rc, 0) << b.err.toStdString();
  EXPECT_EQ(b.lines.first(), "# Alge TdC8000 (timer B), start 2, finish 0, splits - - - - -");
  EXPECT_TRUE(b.lines.last().contains("start 60, finish 60, split 0,"));
  // The settings store is installed only for the run; if it stayed installed, later tests would
  // read its values.
  EXPECT_FALSE(HasPersistenceServer()) << "the settings file's store is uninstalled again";
}

TEST(DecodeCli, DualCourseOption) {
  QTemporaryDir dir;
  const QString path = dir.filePath("dual.cap");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Three records separated by bare CR: a start on the L course on C0, then a start and a finish
  // on the r course on C3 and C4.
  f.write(" 0012LC0  10:00:01.2340 01\r 0013rC3  10:00:01.5000 01\r 0013rC4  10:01:00.0000 01\r");
  f.close();
  const TRun r = Decode({"--timer", "Alge TdC8000 Master", "--dual", path});
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_TRUE(r.lines.first().endsWith(", dual course"));
  EXPECT_TRUE(r.lines.last().contains("start 2, finish 1,"));
  // The run sets dual course on the timer object FindTimer returns. That object would otherwise
  // keep dual course on for later tests.
  EXPECT_FALSE(FindTimer("Alge TdC8000 Master", false)->GetDualCourse()) << "the option is put back";
}

TEST(DecodeCli, UsageAndInputErrors) {
  // Exit code 2 covers usage errors: no --timer, an unknown model, "timy" with --master, --master
  // with --timer-b, a channel of 256, an unknown option, and six --split options when the header
  // shows five split slots.
  EXPECT_EQ(Decode({Capture("tdc8001.cap")}).rc, 2);
  const TRun unknown = Decode({"--timer", "Omega", Capture("tdc8001.cap")});
  EXPECT_EQ(unknown.rc, 2);
  EXPECT_TRUE(unknown.err.contains("unknown timer model \"Omega\"")) << unknown.err.toStdString();
  EXPECT_EQ(Decode({"--timer", "timy", "--master", Capture("tdc8001.cap")}).rc, 2);
  EXPECT_EQ(Decode({"--timer", "tdc", "--master", "--timer-b", Capture("tdc8001.cap")}).rc, 2);
  EXPECT_EQ(Decode({"--timer", "tdc", "--start", "256", Capture("tdc8001.cap")}).rc, 2);
  EXPECT_EQ(Decode({"--timer", "tdc", "--frobnicate", Capture("tdc8001.cap")}).rc, 2);
  EXPECT_EQ(Decode({"--timer", "tdc", "--split", "1", "--split", "2", "--split", "3", "--split", "4",
                    "--split", "5", "--split", "6", Capture("tdc8001.cap")})
                .rc,
            2);
  // A missing capture is exit code 1 with a "cannot read" message on the error stream; a missing
  // settings file also gives 1.
  const TRun missing = Decode({"--timer", "tdc", Capture("no-such.cap")});
  EXPECT_EQ(missing.rc, 1);
  EXPECT_TRUE(missing.err.contains("cannot read")) << missing.err.toStdString();
  EXPECT_EQ(Decode({"--settings", Capture("no-such.ini")}).rc, 1);
}
