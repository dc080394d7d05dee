// The main window's Export Results: the name and folder it proposes, what it refuses, and the
// file it writes over a real event.

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "EventFileTestUtil.h"
#include "MainWindowFixture.h"
#include "ResultsFileChecker.h"
#include "app/EventFilesDb.h"
#include "app/settings/SettingsKeys.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// Fixture on top of MainWindowTest: SetCodes fills race 1 of the fixture's cup, whose codes decide
// the proposed file name, and StoredFolder reads back the folder that a successful export
// remembers.
class ResultsExportTest : public MainWindowTest {
 protected:
  // The level is stored by its name, and the national code is stored through SetUSSACode. The
  // codes are written straight into the open cup, so a later FileSaveResults sees them without the
  // event being reopened.
  void SetCodes(TRaceLevel level, const QString& country, const QString& fisCode, const QString& natCode) {
    TSkiRaceInfoRecord& ri = Cup().Race(1).info.friRaceInfo;
    ri.SetRaceLevel(RaceLevelName(level));
    ri.SetCountry(country);
    ri.SetFISCode(fisCode);
    ri.SetUSSACode(natCode);
  }
  // Empty when no export has stored a folder yet; the refusal test relies on this.
  QString StoredFolder() { return ReadSetting(*fStore, Settings::Gatelog::XmlResults); }
};

TEST_F(ResultsExportTest, TheCommandSitsAfterSaveAsAndAfterSave) {
  TSkiRacerForm& f = MakeForm();
  QAction* results = f.Action(TMainAction::FileSaveResults);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->text(), "Export &Results ...");
  EXPECT_EQ(results->toolTip(), "Export XML results file");
  // The first menu-bar entry is taken as the File menu. indexOf gives -1 for a missing action, so
  // the ASSERT_GT below also keeps at - 1 in range.
  const QList<QAction*> file = f.menuBar()->actions().first()->menu()->actions();
  const qsizetype at = file.indexOf(results);
  ASSERT_GT(at, 0);
  EXPECT_EQ(file.at(at - 1), f.Action(TMainAction::FileSaveAs));
  const QList<QAction*> tools = f.ToolBar()->actions();
  ASSERT_GT(tools.indexOf(results), 0);
  EXPECT_EQ(tools.at(tools.indexOf(results) - 1), f.Action(TMainAction::FileSave));
  EXPECT_FALSE(results->isEnabled());  // no file open
  f.OpenEventFile(fCup, true);
  EXPECT_TRUE(results->isEnabled());
}

// For rlUSSA the name is the national code, with the leading blank of " U0412" dropped, giving
// "U0412.xml". Every other level here gives country + "F" + FIS code: "USA", "F" and "5125" make
// "USAF5125.xml". All of them are proposed in the data folder.
TEST_F(ResultsExportTest, TheProposedNameFollowsTheRaceLevel) {
  struct TCase {
    TRaceLevel level;
    const char* proposed;
  };
  const TCase cases[] = {
      {rlUSSA, "U0412.xml"},         {rlWorldCup, "USAF5125.xml"}, {rlNorAm, "USAF5125.xml"},
      {rlNatChamps, "USAF5125.xml"}, {rlUniversity, "USAF5125.xml"}, {rlJuniors, "USAF5125.xml"},
      {rlEntryLevel, "USAF5125.xml"},
  };
  TSkiRacerForm& f = OpenCup();
  for (const TCase& c : cases) {
    SCOPED_TRACE(RaceLevelName(c.level).toStdString());
    SetCodes(c.level, "USA", "5125", " U0412");
    // Cleared on each pass so that the size check counts only this call.
    fChooserRequests.clear();
    f.FileSaveResults();  // cancelled
    ASSERT_EQ(fChooserRequests.size(), 1u);
    EXPECT_EQ(fChooserRequests[0].kind, TFileDialogKind::SaveResults);
    EXPECT_EQ(fChooserRequests[0].proposal, fData + c.proposed);
  }
  // Codes that would lead elsewhere stay in the folder.
  SetCodes(rlUSSA, "", "", "../x");
  fChooserRequests.clear();
  f.FileSaveResults();
  // With an empty country and FIS code, rlUSSA still takes the national code. Its slash becomes
  // "_", so "../x" turns into ".._x.xml" inside fData.
  EXPECT_EQ(fChooserRequests.at(0).proposal, fData + ".._x.xml");
  // A cancelled chooser writes nothing and shows no message.
  EXPECT_TRUE(fFiles.exports.isEmpty());
  EXPECT_TRUE(fPrompt.Log().empty());
}

// The folder of the chosen path is stored with a trailing slash. The next proposal joins that
// folder to the name derived from the codes, not to the chosen "spring.xml".
TEST_F(ResultsExportTest, TheChosenFolderIsProposedNextTime) {
  SetCodes(rlJuniors, "USA", "5125", "");
  TSkiRacerForm& f = OpenCup();
  const QString sent = fDir.filePath("sent");
  fChooserAnswers = {sent + "/spring.xml"};
  f.FileSaveResults();
  // Each export is recorded as "race: path kind".
  EXPECT_EQ(fFiles.exports, QStringList({"1: " + sent + "/spring.xml results"}));
  EXPECT_EQ(StoredFolder(), sent + "/");
  f.FileSaveResults();
  EXPECT_EQ(fChooserRequests.back().proposal, sent + "/USAF5125.xml");
}

TEST_F(ResultsExportTest, TheEventFileAndABareExtensionAreRefused) {
  SetCodes(rlJuniors, "USA", "5125", "");
  TSkiRacerForm& f = OpenCup();
  struct TCase {
    QString chosen;
    QString message;
  };
  // Messages are compared exactly, line breaks included.
  const TCase cases[] = {
      {fCup, "Cannot save results to the same file\nas the currently open race file.  Save\nof results data as "
             "been aborted."},
      {fDir.filePath("sent/.xml"), "A non-blank file name must be provided\nprior to the \".xml\" extension."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    fPrompt.ClearLog();
    fChooserAnswers = {c.chosen};
    f.FileSaveResults();
    EXPECT_EQ(ErrorsShown(), std::vector<QString>{c.message});
    EXPECT_TRUE(fFiles.exports.isEmpty());
    // A refusal comes before the folder is stored, and the event is not closed.
    EXPECT_EQ(StoredFolder(), "");  // nothing stored
    EXPECT_TRUE(f.FileIsOpen());
  }
}

TEST_F(ResultsExportTest, AFailedExportIsShownAndTheEventStaysOpen) {
  SetCodes(rlJuniors, "USA", "5125", "");
  TSkiRacerForm& f = OpenCup();
  fFiles.failExport = "Results file \"/sent/USAF5125.xml\"\ncannot be written: Permission denied";
  fChooserAnswers = {"/sent/USAF5125.xml"};
  // The test goes through the action rather than FileSaveResults, so the action's wiring is
  // covered too.
  f.Action(TMainAction::FileSaveResults)->trigger();
  EXPECT_EQ(ErrorsShown(), std::vector<QString>{fFiles.failExport});
  EXPECT_TRUE(f.FileIsOpen());
}

// Through the event database: the file of the current race is written and shown as done.
TEST_F(ResultsExportTest, TheResultsOfTheRealEventAreWritten) {
  TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
  const QString spring = fData + "Spring.db3";
  {
    // The database lives in an inner scope so it is closed before ReleaseAllDBs and before the
    // form opens the same file.
    TSkiRacerDB db(spring, dmCreateBlank);
    TFISRaceInfoRecord info = db.GetRaceInfo(1);
    info.friRaceInfo.riRaceType = OneRunSL;
    info.friRaceInfo.SetUSSACode(QStringLiteral("U1001"));
    info.friFValue = 730;
    info.friMaxSeedPts = 360;
    db.SetRaceInfo(1, info);
    int start = 0;
    for (const char* name : {"MOSER, Anna", "SCHMID, Lea"}) {
      TSkiRacerRecord r;
      // start runs 1 and 2, giving bibs "7" and "8" and start numbers 1 and 2.
      r.SetBib(QString::number(++start + 6));
      r.SetName(QString::fromLatin1(name));
      r.srStartNumber = static_cast<SkierRange>(start);
      TRunTime t;
      // The start time is 36000 s in microseconds. The finish adds (45000 + 500·start) ms, times
      // 1000 for microseconds. Racer 1 gets 45500 ms = 45.50 s, which is the Totaltime checked
      // below, and racer 2 gets 46.00 s.
      const int64_t ten = int64_t{36000} * kMicrosPerSecond;
      t.Init(1, TRacerState::Timed, MicrosToTime(ten), MicrosToTime(ten + (45'000 + 500 * start) * int64_t{1000}), NoTime);
      t.RecalcRunTime(1, QString());
      // This points at the loop-local t, which is valid only through the AddSkiRacer call in the
      // same pass.
      r.srRunTime = &t;
      db.AddSkiRacer(r, true);
    }
  }
  TSkiRacerDB::ReleaseAllDBs();
  TDbEventFiles files;
  TSkiRacerFormOptions options;
  options.splash = false;
  // The fixture's form is replaced by one over TDbEventFiles, so the export runs through the event
  // database, with no splash screen.
  fForm = std::make_unique<TSkiRacerForm>(files, options);
  QString proposed;
  // The chooser accepts the proposal unchanged and records it, so the file is written at the
  // proposed path.
  fForm->SetFileChooser([&proposed](QWidget*, TFileDialogKind, const QString& proposal) {
    proposed = proposal;
    return proposal;
  });
  fForm->OpenEventFile(spring, true);
  fForm->Action(TMainAction::FileSaveResults)->trigger();
  EXPECT_EQ(proposed, fData + "U1001.xml");
  // gtest evaluates the streamed message only on failure, so front() is reached only when the list
  // is not empty.
  EXPECT_TRUE(ErrorsShown().empty()) << ErrorsShown().front().toStdString();
  ASSERT_FALSE(fPrompt.Log().empty());
  EXPECT_EQ(fPrompt.Log().back().text, "*** Export of results completed ***\n2 racers exported.");
  const QByteArray bytes = FileBytes(proposed);
  EXPECT_TRUE(CheckResultsFile(bytes).isEmpty()) << CheckResultsFile(bytes).join(u'\n').toStdString();
  EXPECT_TRUE(bytes.contains("<Totaltime>45.50</Totaltime>"));
  // The form is destroyed before ReleaseAllDBs.
  fForm.reset();
  TSkiRacerDB::ReleaseAllDBs();
}

}  // namespace
