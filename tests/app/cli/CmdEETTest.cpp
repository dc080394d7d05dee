// gatelog-cli eet on event files the tests make (EETFixture.h), the figures worked out by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

#include "CliRun.h"
#include "EETFixture.h"
#include "app/cli/Cli.h"
#include "common/Prompt.h"

using namespace eet_test;

namespace {

// Each test gets its own temporary folder for race files and settings; members are built in
// declaration order, so fPrompt exists before fScope is constructed from it.
class CmdEETTest : public ::testing::Test {
 protected:
  CmdEETTest() {
    // The user's own settings are never read: the default settings file is in the test's folder.
    fConfigBefore = qgetenv("XDG_CONFIG_HOME");
    // The config home points into fDir, so any default settings path resolves inside the test's
    // folder.
    qputenv("XDG_CONFIG_HOME", fDir.filePath(QStringLiteral("config")).toLocal8Bit());
    // Recorded so the destructor can check that no command left the time-digit setting changed.
    fDigitsBefore = TimeMicroDigits();
  }
  ~CmdEETTest() override {
    qputenv("XDG_CONFIG_HOME", fConfigBefore);
    // Called in the body, before the member fDir and its files are destroyed.
    TSkiRacerDB::ReleaseAllDBs();
    // A changed value here would carry over into later tests in the same process.
    EXPECT_EQ(TimeMicroDigits(), fDigitsBefore);
  }

  QString Race(const TStandardRun& run = {}) {
    // Each call writes a new numbered file (race1.db3, race2.db3, ...), so a test that makes
    // several races never reuses one.
    const QString path = fDir.filePath(QStringLiteral("race%1.db3").arg(++fFiles));
    TEETEvent e(path);
    MakeStandardRun(e, run);
    return path;
  }

  // A settings file naming the timers.
  QString Settings(const char* timerA, const char* timerB) {
    // The path is fixed and the file is truncated, so a second call replaces the timers of the
    // first.
    const QString path = fDir.filePath(QStringLiteral("timers.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Settings(a, b) writes a [Setup Dialog] group with Timer=a and Timer B=b.
    f.write(QByteArray("[Setup Dialog]\nTimer=") + timerA + "\nTimer B=" + timerB + "\n");
    return path;
  }

  static QStringList Args(const QString& path, std::initializer_list<const char*> more) {
    // Gives "eet", the path and the listed options; callers append further values with <<, as the
    // --settings call does.
    QStringList args{QStringLiteral("eet"), path};
    for (const char* a : more) args << QString::fromLatin1(a);
    return args;
  }

  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
  QByteArray fConfigBefore;
  int fDigitsBefore = 0;
  int fFiles = 0;
};

}  // namespace

TEST_F(CmdEETTest, JsonOfTheStandardRace) {
  // Racer 15 missed its finish; samples 14 down to 5. A - B of racer i is 0.0123 s plus
  // (i % 5 - 2) x 0.0001 s: 0.0125, 0.0124, 0.0123, 0.0122, 0.0121, twice, adding up to 0.1230.
  // Replacement 10:15:30.1000 + 0.0123; net 10:15:30.1123 - 10:14:24.68 = 65.4323 s.
  const QString expected = QStringLiteral(
      "{\"race_id\": 1, \"run\": 1, \"bib\": \"15\", \"missing\": \"finish\", \"precision\": 1, \"samples\": "
      "["
      "{\"sample\": 1, \"bib\": \"14\", \"system_a\": \"10:14:30.1123\", \"system_b\": \"10:14:30.0998\", "
      "\"difference\": \"0.0125\"}, "
      "{\"sample\": 2, \"bib\": \"13\", \"system_a\": \"10:13:30.1123\", \"system_b\": \"10:13:30.0999\", "
      "\"difference\": \"0.0124\"}, "
      "{\"sample\": 3, \"bib\": \"12\", \"system_a\": \"10:12:30.1123\", \"system_b\": \"10:12:30.1000\", "
      "\"difference\": \"0.0123\"}, "
      "{\"sample\": 4, \"bib\": \"11\", \"system_a\": \"10:11:30.1123\", \"system_b\": \"10:11:30.1001\", "
      "\"difference\": \"0.0122\"}, "
      "{\"sample\": 5, \"bib\": \"10\", \"system_a\": \"10:10:30.1123\", \"system_b\": \"10:10:30.1002\", "
      "\"difference\": \"0.0121\"}, "
      "{\"sample\": 6, \"bib\": \"9\", \"system_a\": \"10:09:30.1123\", \"system_b\": \"10:09:30.0998\", "
      "\"difference\": \"0.0125\"}, "
      "{\"sample\": 7, \"bib\": \"8\", \"system_a\": \"10:08:30.1123\", \"system_b\": \"10:08:30.0999\", "
      "\"difference\": \"0.0124\"}, "
      "{\"sample\": 8, \"bib\": \"7\", \"system_a\": \"10:07:30.1123\", \"system_b\": \"10:07:30.1000\", "
      "\"difference\": \"0.0123\"}, "
      "{\"sample\": 9, \"bib\": \"6\", \"system_a\": \"10:06:30.1123\", \"system_b\": \"10:06:30.1001\", "
      "\"difference\": \"0.0122\"}, "
      "{\"sample\": 10, \"bib\": \"5\", \"system_a\": \"10:05:30.1123\", \"system_b\": \"10:05:30.1002\", "
      "\"difference\": \"0.0121\"}], "
      "\"total\": \"0.1230\", \"complete\": true, \"correction\": \"0.0123\", \"missing_tod\": "
      "\"10:15:30.1000\", "
      "\"replacement\": \"10:15:30.1123\", \"existing\": \"10:14:24.6800\", \"net_time\": \"1:05.43\"}\n");
  // The default TStandardRun gives the race and run the figures above assume.
  const QString path = Race();
  // The precision comes from the configured timers: timer B's 1 beats timer A's 0.
  const TRun r = Cli(Args(path, {"--race", "1", "--run", "1", "--bib", "15", "--json", "--settings"})
                        << Settings("Alge S4", "Alge Timy"));
  EXPECT_EQ(r.rc, 0) << r.err.toStdString();
  // A successful run writes nothing to the error stream.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
  // The same with the precision given, and with the missing time typed as the operator reads it.
  EXPECT_EQ(Cli(Args(path, {"--race", "1", "--run", "1", "--bib", "15", "--json", "--precision", "1",
                            "--missing", "FINISH", "--tod", "10:15:30.1"}))
                .out,
            expected);
}

TEST_F(CmdEETTest, TextShowsTheTableTotalsReplacementAndNetTime) {
  // Precision 1 gives the four-decimal times the expected lines show.
  const TRun r = Cli(Args(Race(), {"--race", "1", "--run", "1", "--bib", "15", "--precision", "1"}));
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  const QStringList lines = r.out.split(u'\n');
  // ASSERT stops the test before any index up to 22 could run past the end of lines.
  ASSERT_GE(lines.size(), 24);
  EXPECT_EQ(lines[0], "       |  Start / Finish    |                  |  Difference");
  EXPECT_EQ(lines[3], "-------+--------------------+------------------+-------------------------");
  EXPECT_EQ(lines[4], "14     |  10:14:30.0998     |  10:14:30.1123   |      0.0125");
  EXPECT_EQ(lines[13], "5      |  10:05:30.1002     |  10:05:30.1123   |      0.0121");
  EXPECT_EQ(lines[15], "Total Difference:                                     0.1230");
  EXPECT_EQ(lines[16], "Total Difference Divided by 10 = Correction:          0.0123");
  EXPECT_EQ(lines[18], "Bib #  |    Time of Day     |    Correction    |  Replacement Time of Day");
  // The replacement is the missing time of day plus the correction: 10:15:30.1000 + 0.0123 =
  // 10:15:30.1123.
  EXPECT_EQ(lines[20], "15     |  10:15:30.1000     |      0.0123      |  10:15:30.1123");
  EXPECT_EQ(lines[22], "Calculated Net Time: 1:05.43");
}

TEST_F(CmdEETTest, AMissingStartInTheSecondPrecision) {
  // Racer 15's start: timer B's 10:14:24.6677 + 0.0123 (every start pair differs by 0.0123 s).
  const TRun r = Cli(Args(Race(), {"--race", "1", "--run", "1", "--bib", "15", "--missing", "start",
                                      "--precision", "0", "--json"}));
  ASSERT_EQ(r.rc, 0) << r.err.toStdString();
  // Precision 0 gives three-decimal figures: each difference shows as 0.012, ten of them make
  // 0.120, and the correction is 0.012.
  EXPECT_TRUE(r.out.contains("\"missing\": \"start\", \"precision\": 0")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(
      "\"system_a\": \"10:13:24.680\", \"system_b\": \"10:13:24.6677\", \"difference\": \"0.012\""));
  // The replacement adds that correction to timer B's start: 10:14:24.6677 + 0.012 =
  // 10:14:24.6797.
  EXPECT_TRUE(
      r.out.contains("\"total\": \"0.120\", \"complete\": true, \"correction\": \"0.012\", "
                     "\"missing_tod\": \"10:14:24.6677\", \"replacement\": \"10:14:24.6797\", "
                     "\"existing\": \"\", \"net_time\": \"N/A\"}"));
}

TEST_F(CmdEETTest, FailuresAndIncompleteSheets) {
  // One row per case: the race to build, the options that replace the defaults, and the expected
  // exit code and output.
  struct TCase {
    const char* what;
    TStandardRun run;
    std::vector<const char*> args;
    int rc;
    const char* out;  // a text the output holds ("" none)
    const char* err;  // the error stream's first line ("" empty)
  };
  const TCase cases[] = {
      {"a missing time not among timer B's",
       {},
       {"--tod", "10:15:31"},
       1,
       "",
       "gatelog-cli eet: Cannot find the Missing ToD in the list of times from"},
      {"no timer-B impulse of the racer and no --tod",
       {30, 15, {15}},
       {},
       1,
       "",
       "gatelog-cli eet: Bib 15 has no timer B finish impulse in run 1: give the System B time of the missed "
       "impulse with --tod TIME."},
      {"a bib not in the race: warned, worked out without its times",
       {},
       {"--bib", "99", "--tod", "10:15:30.1"},
       0,
       "\"existing\": \"\", \"net_time\": \"N/A\"}",
       "gatelog-cli eet: Racer with bib \"99\" does not exist for\nthe current race.\n"},
      {"fewer than ten samples",
       {6, 4, {}},
       {"--bib", "4"},
       0,
       "\"difference\": \"\"}], \"total\": \"0.0612\", \"complete\": false, \"correction\": \"0.0061\", "
       "\"missing_tod\": \"10:04:30.1000\", \"replacement\": \"\", \"existing\": \"10:03:24.6800\", "
       "\"net_time\": \"N/A\"}",
       ""},
      {"run 2 has no impulses",
       {},
       {"--run", "2"},
       1,
       "",
       "gatelog-cli eet: Bib 15 has no timer B finish impulse"},
      {"a race the file does not hold", {}, {"--race", "7"}, 1, "", "gatelog-cli eet: Race 7 is not in"},
      {"no --bib", {}, {"--bib", " "}, 2, "", "gatelog-cli eet: --bib is needed"},
      {"a bad --missing",
       {},
       {"--missing", "split"},
       2,
       "",
       "gatelog-cli eet: --missing must be start or finish"},
      {"a bad --tod",
       {},
       {"--tod", "10:75:00"},
       2,
       "",
       "gatelog-cli eet: --tod needs a time of day, not \"10:75:00\""},
      {"a bad --precision", {}, {"--precision", "4"}, 2, "", "gatelog-cli eet: --precision must be a number"},
      {"no settings file",
       {},
       {"--settings", "nowhere.ini"},
       1,
       "",
       "gatelog-cli eet: cannot read the settings file"},
  };
  // Every case gets a fresh race file from Race(c.run), so no case sees another's data.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Defaults, each replaced by the case's own option.
    QStringList args{QStringLiteral("eet"), Race(c.run), QStringLiteral("--json")};
    // A std::map lets a case's option replace its default rather than appear twice, and the
    // options come out in key order.
    const std::map<QString, QString> defaults = {
        {"--race", "1"}, {"--run", "1"}, {"--bib", "15"}, {"--precision", "1"}};
    std::map<QString, QString> options = defaults;
    // The case's arguments are read as option and value pairs.
    for (size_t i = 0; i + 1 < c.args.size(); i += 2)
      options[QString::fromLatin1(c.args[i])] = QString::fromLatin1(c.args[i + 1]);
    // With --settings given, the default --precision is dropped, so the precision can come only
    // from the settings file.
    if (options.count("--settings")) options.erase("--precision");
    for (const auto& [k, v] : options) args << k << v;
    const TRun r = Cli(args);
    EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
    // An empty out text means the output is not checked.
    if (*c.out) EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.out))) << r.out.toStdString();
    // A failing run must leave standard output empty.
    if (c.rc != 0) EXPECT_EQ(r.out, "");
    // Only the start of the error stream is compared. An empty err means no message at all: the
    // bib-99 case succeeds but must warn, while the fewer-than-ten case must stay silent.
    if (*c.err)
      EXPECT_TRUE(r.err.startsWith(QString::fromLatin1(c.err))) << r.err.toStdString();
    else
      EXPECT_EQ(r.err, "");
  }
}

TEST_F(CmdEETTest, ReadsOnly) {
  const QString path = Race();
  // A file that cannot be opened reads as an empty array.
  const QByteArray before = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_EQ(Cli(Args(path, {"--race", "1", "--run", "1", "--bib", "15"})).rc, 0);
  // The file is read back only after the command's databases are released.
  TSkiRacerDB::ReleaseAllDBs();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // The config home set in the constructor holds no default settings file afterwards, so the
  // command wrote no settings.
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath(QStringLiteral("config/Gatelog/Gatelog.ini"))));
}

// The program itself, as a user runs it: --pdf needs its graphical application.
TEST_F(CmdEETTest, PdfOfThePrintedWorksheet) {
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  // Without pdftotext the page cannot be read back, so the test is skipped.
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const QString pdf = fDir.filePath(QStringLiteral("eet.pdf"));
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child starts without the test's QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY values.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // Like the in-process runs, the child reads and writes settings only inside the test's folder.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), fDir.filePath(QStringLiteral("config")));
  cli.setProcessEnvironment(env);
  // GATELOG_CLI is a macro holding the path of the program to run.
  cli.start(QStringLiteral(GATELOG_CLI),
            Args(Race(), {"--race", "1", "--run", "1", "--bib", "15", "--precision", "1", "--pdf"}) << pdf);
  // ASSERT ends the test if the program does not finish within 120 seconds.
  ASSERT_TRUE(cli.waitForFinished(120000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  // Besides writing the PDF, the program still prints the text worksheet.
  EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardOutput()).contains("Calculated Net Time: 1:05.43"));

  QProcess text;
  // -layout keeps the columns side by side, and "-" sends the text to standard output.
  text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(60000));
  ASSERT_EQ(text.exitCode(), 0);
  const QString page = QString::fromUtf8(text.readAllStandardOutput());
  for (const char* want :
       {"Time-of-Day (ToD) / Manual (ToD) Replacement Time (E.E.T.) Worksheet", "Event: GS U1234",
        "Chief T&C: Anna SMITH", "14 | 10:14:30.0998 | 10:14:30.1123 | 0.0125",
        "15 | 10:15:30.1000 | 0.0123 | 10:15:30.1123",
        "Procedure to be followed when both Start & Finish System A times are missed."}) {
    // pdftotext keeps the columns but not always the number of blanks between them.
    const QString squeezed = page.simplified();
    // simplified turns each run of whitespace into one blank, so "14 | 10:14:30.0998 | ..."
    // matches whatever spacing pdftotext chose.
    EXPECT_TRUE(squeezed.contains(QString::fromLatin1(want))) << want << "\n" << page.toStdString();
  }
  // pdftotext ends each page with a form feed, so one form feed means one page.
  EXPECT_EQ(page.count(u'\f'), 1);  // one page
}
