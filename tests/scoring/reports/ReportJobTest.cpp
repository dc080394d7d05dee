/*
 * Tests how a report job runs against the windows and the settings store. RunReport asks the
 * options dialog at most once, then previews or prints directly, and stores the chosen options.
 * The fixture puts a temporary ini store and a recording host in scope, so RunReport and Printer()
 * reach them without arguments. The job's print function writes one line whose text shows the
 * penalty answer, so each test can see what the report read.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "RecordingReportHost.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "scoring/reports/ReportJob.h"

namespace {

class ReportJobTest : public testing::Test {
 protected:
  ReportJobTest() {
    fJob.title = QStringLiteral("1234");
    // The last value, 7, is the help context that the options dialog must receive; the first test
    // checks it through shownSetup.
    fJob.setup = {rtResults, rtCombined, false, Men, rlUSSA, true, 7};
    // Counts each call. When fFailInPrint is set, it throws only after EndDoc, so the failure
    // comes from a document that was already closed.
    fJob.print = [this](TPrinterSingleton& out, const TReportOptions& options) {
      ++fPrinted;
      out.BeginDoc();
      out.FixedTextOut(0, 0, options.Penalty() ? QStringLiteral("with penalty") : QStringLiteral("results"));
      out.EndDoc();
      if (fFailInPrint) throw EReportOutput(QStringLiteral("printer on fire"));
    };
  }

  // Members are built in declaration order. The directory must exist before the store takes a path
  // in it, and each scope object must come after the store or host it refers to.
  QTemporaryDir fDir;
  TIniPersistenceServer fStore{fDir.filePath(QStringLiteral("Gatelog.ini"))};
  TScopedPersistenceServer fScope{fStore};
  TRecordingReportHost fHost;
  TScopedReportHost fHostScope{fHost};
  TReportJob fJob;
  int fPrinted = 0;
  bool fFailInPrint = false;
};

}  // namespace

TEST_F(ReportJobTest, AsksOnceThenPreviewsAndStoresTheOptions) {
  fHost.tickPenalty = true;
  RunReport(fJob);
  EXPECT_EQ(fHost.optionsShown, 1);
  EXPECT_EQ(fHost.shownSetup.helpContext, 7);
  EXPECT_EQ(fHost.previews, 1);
  EXPECT_EQ(fHost.previewLines, QStringList{QStringLiteral("with penalty")});
  // The output's title comes from the job title set in the constructor.
  EXPECT_EQ(Printer().Title(), QStringLiteral("1234"));
  // The penalty box ticked in the dialog must be written to the store.
  EXPECT_TRUE(ReadSetting(fStore, Settings::ReportOptions::PrintPenalty));

  // With preview off, the same job goes to PrintDirect instead of ShowPreview.
  fJob.preview = false;
  RunReport(fJob);
  EXPECT_EQ(fHost.directPrints, 1);
}

TEST_F(ReportJobTest, CancelEndsTheReportAndStoresNothing) {
  fHost.answerOK = false;
  fHost.tickPenalty = true;
  RunReport(fJob);
  EXPECT_EQ(fPrinted, 0);
  EXPECT_EQ(fHost.previews, 0);
  // Cancelling the dialog must not create the section, even though the penalty box was ticked.
  EXPECT_FALSE(fStore.SectionExists(Settings::ReportOptions::Section));
}

TEST_F(ReportJobTest, AJobWithoutOptionsAsksNoneAndStoresNone) {
  fJob.hasOptions = false;
  fHost.tickPenalty = true;
  RunReport(fJob);
  EXPECT_EQ(fHost.optionsShown, 0);
  EXPECT_EQ(fHost.previews, 1);
  EXPECT_EQ(fHost.previewLines, QStringList{QStringLiteral("results")});
  EXPECT_FALSE(fStore.SectionExists(Settings::ReportOptions::Section));
}

TEST_F(ReportJobTest, OptionsAreStoredAlsoWhenTheReportFails) {
  fHost.tickPenalty = true;
  fFailInPrint = true;
  // The store is written even though the exception leaves RunReport.
  EXPECT_THROW(RunReport(fJob), EReportOutput);
  EXPECT_TRUE(ReadSetting(fStore, Settings::ReportOptions::PrintPenalty));
}

// No host is in scope here. RunReport and a direct ShowPreview with a null output must both fail
// with the same message.
TEST(ReportJob, WithoutWindowsThereIsNothingToShowOn) {
  TReportJob job;
  job.print = [](TPrinterSingleton&, const TReportOptions&) {};
  const QString expected = QStringLiteral("INTERNAL ERROR: Printer object is not assigned.");
  try {
    RunReport(job);
    FAIL() << "previewed without windows";
  } catch (const EReportOutput& e) {
    EXPECT_EQ(e.Message(), expected);
  }
  TReportOptions options;
  try {
    ShowPreview(nullptr, job, options);
    FAIL() << "previewed without an output";
  } catch (const EReportOutput& e) {
    EXPECT_EQ(e.Message(), expected);
  }
}

TEST(ReportJob, NamesOfJobsAndFiles) {
  EXPECT_EQ(ReportJobTitle(QStringLiteral("5678"), QStringLiteral("Cup.db3")), QStringLiteral("5678"));
  EXPECT_EQ(ReportJobTitle(QString(), QStringLiteral("Cup.db3")), QStringLiteral("Cup.db3"));
  // The title falls back from the code to the file name, and then to a fixed name. A single blank
  // counts as no code.
  EXPECT_EQ(ReportJobTitle(QStringLiteral(" "), QString()), QStringLiteral("Gatelog Report"));

  // A USSA code is kept as it is. A code for the other levels is trimmed and gets an "F" in front.
  // An empty code, a slash, a colon or ".." give no name at all.
  const struct {
    const char* code;
    TRaceLevel level;
    const char* ext;
    const char* expected;
  } names[] = {{"U1234", rlUSSA, "txt", "U1234.txt"},
               {"1234", rlNorAm, "pdf", "F1234.pdf"},
               {" 0815 ", rlWorldCup, "rtf", "F0815.rtf"},
               {"", rlUSSA, "txt", ""},
               {"12/34", rlUSSA, "txt", ""},
               {"A:B", rlNorAm, "pdf", ""},
               {"..", rlUSSA, "txt", ""}};
  for (const auto& n : names)
    EXPECT_EQ(ProposedReportFileName(QString::fromUtf8(n.code), n.level, QString::fromUtf8(n.ext)),
              QString::fromUtf8(n.expected))
        << n.code;
}
