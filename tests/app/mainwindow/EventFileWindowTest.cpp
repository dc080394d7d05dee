// The main window over real event files, through the event database.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "MainWindowFixture.h"
#include "OldFormatFixtures.h"
#include "app/ConfirmYesDlg.h"
#include "app/EventFilesDb.h"
#include "app/logic/EventFileNames.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/SkiRacerStream.h"
#include "timing/console/widgets/RaceCourseForm.h"
#include "timing/transport/BaseSerial.h"

namespace {

// Run times are in seconds: above 0 is timed, below 0 is DNF, and 0 leaves the run unset.
struct TRacerSpec {
  const char* bib;
  const char* name;
  double run1;  // seconds; below 0: DNF
  double run2;
};

// Adds the racers in one transaction, with start numbers 1, 2, ... in list order, used for both
// runs. Every run starts at 36000 s after midnight and finishes secs later, in microseconds.
// RecalcRunTime then derives the run time from those two times.
void AddRacers(TSkiRacerDB& db, const std::vector<TRacerSpec>& specs) {
  db.StartTransaction();
  int start = 0;
  for (const TRacerSpec& s : specs) {
    TSkiRacerRecord r;
    r.SetBib(QString::fromLatin1(s.bib));
    r.SetName(QString::fromLatin1(s.name));
    r.srGender = Women;
    r.srStartNumber = static_cast<SkierRange>(++start);
    r.srStartNums = {r.srStartNumber, r.srStartNumber};
    TRunTime rt;
    for (int run : {1, 2}) {
      const double secs = run == 1 ? s.run1 : s.run2;
      const TDateTime startTime = MicrosToTime(int64_t{36000} * kMicrosPerSecond);
      if (secs > 0) {
        rt.Init(run, TRacerState::Timed, startTime,
                MicrosToTime(TimeToMicros(startTime) + static_cast<int64_t>(secs * 1e6)), NoTime);
        rt.RecalcRunTime(run, QString());
      } else if (secs < 0) {
        rt.Init(run, TRacerState::DNF, startTime, NoTime, NoTime);
      }
    }
    // The record points at this loop's local run time, so the pointer is only used inside
    // AddSkiRacer.
    r.srRunTime = &rt;
    db.AddSkiRacer(r, false);
  }
  db.CommitRacerLoad();
}

// Reads, edits and writes back the race's info, so the fields not named here keep their stored
// values.
void SetRace(TSkiRacerDB& db, int raceID, TRaceType type, TRaceState state, int fValue, const char* code) {
  TFISRaceInfoRecord info = db.GetRaceInfo(raceID);
  info.friRaceInfo.riRaceType = type;
  info.friRaceInfo.riRaceState = state;
  info.friRaceInfo.SetUSSACode(QString::fromLatin1(code));
  info.friFValue = fValue;
  db.SetRaceInfo(raceID, info);
}

// The race information of the window's current race, as the event database has it.
TSkiRaceInfoRecord Cup2Info(TSkiRacerForm& f) {
  // Reads the stream instance for the window's file name, so the data comes from the event
  // database and not from the window.
  auto s = TSkiRacerStream::Instance(f.FileName());
  return s->RaceInfo();
}

// Builds Spring.db3 from the blank template. Race 1 is a two-run GS with F-value 1010, three
// racers, and state Run 2. Race 2 is a one-run SL with F-value 730, two racers, and state Run 1.
// The current race is set back to 1 before the database is closed. All handles are released, so
// each test opens the file from scratch.
class EventFileWindowTest : public MainWindowTest {
 protected:
  EventFileWindowTest() {
    TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3));
    fFile = fData + "Spring.db3";
    {
      TSkiRacerDB db(fFile, dmCreateBlank);
      SetRace(db, 1, TwoRunGS, rsLoadRun1, 1010, "U1001");
      AddRacers(db, {{"7", "MOSER, Anna", 60.00, 61.00},
                     {"8", "SCHMID, Lea", 60.50, 61.50},
                     {"9", "BAKER, Emma", 59.00, -1}});
      db.SetRaceState(rsRun2);
      const int second = db.AddRace();
      db.SetRaceID(second);
      SetRace(db, second, OneRunSL, rsLoadRun1, 730, "U1002");
      AddRacers(db, {{"21", "HOLM, Sara", 45.00, 0}, {"22", "ROSSI, Giulia", 46.00, 0}});
      db.SetRaceState(rsRun1);
      db.SetRaceID(1);
    }
    TSkiRacerDB::ReleaseAllDBs();
  }
  ~EventFileWindowTest() override {
    fForm.reset();
    TSkiRacerDB::ReleaseAllDBs();
  }

  // The file chooser hands out the queued answers in order, and an empty string once they run out,
  // so tests can script Save As and New.
  TSkiRacerForm& OpenSpring() {
    TSkiRacerFormOptions options;
    options.splash = false;
    fForm = std::make_unique<TSkiRacerForm>(fDbFiles, options);
    fForm->SetFileChooser([this](QWidget*, TFileDialogKind, const QString&) {
      return fChooserAnswers.isEmpty() ? QString() : fChooserAnswers.takeFirst();
    });
    fForm->OpenEventFile(fFile, true);
    return *fForm;
  }

  TDbEventFiles fDbFiles;
  QString fFile;
};

// SCHMID's 60.50 + 61.50 = 122 against the best 121 gives (122 / 121 - 1) * 1010 = 8.347, shown as
// 8.35. BAKER's DNF in run 2 leaves her race points blank.
TEST_F(EventFileWindowTest, OpeningFillsGridStatusBarAndRaceSelector) {
  TSkiRacerForm& f = OpenSpring();
  ASSERT_TRUE(f.FileIsOpen());
  ASSERT_EQ(RacerCount(), 3);
  EXPECT_EQ(Grid().Row(0), (QStringList{"1", "7", "", "", "", "F", "", "", "MOSER, Anna", "999.99", "1:00.00",
                                        "1:01.00", "2:01.00", "0.00"}));
  EXPECT_EQ(Cell(13, 1), "8.35");
  EXPECT_EQ(Cell(11, 2), "DNF");
  EXPECT_EQ(Cell(13, 2), "");
  EXPECT_EQ(f.StatusPanel(0)->text(), "Spring.db3");
  EXPECT_EQ(f.StatusPanel(1)->text(), "Run 2");
  ASSERT_EQ(f.RaceSelector()->count(), 3);
  EXPECT_TRUE(f.RaceSelector()->itemText(0).startsWith("Race 1: B GS U1001 "))
      << f.RaceSelector()->itemText(0).toStdString();
  EXPECT_TRUE(f.RaceSelector()->itemText(1).startsWith("Race 2: B SL U1002 "));
  EXPECT_EQ(f.RaceSelector()->itemText(2), "-- Add New Race --");
  EXPECT_TRUE(fPrompt.Log().empty());  // a current file asks nothing
}

// In race 2, ROSSI's 46 s against HOLM's 45 s gives (46 / 45 - 1) * 730 = 16.22. Reopening the
// file selects race 2 again, so the choice was stored in the event file.
TEST_F(EventFileWindowTest, SwitchingRacesIsKeptInTheFile) {
  TSkiRacerForm& f = OpenSpring();
  f.RaceSelected(1);
  ASSERT_EQ(Grid().ColCount(), 12);
  EXPECT_EQ(RacerCount(), 2);
  EXPECT_EQ(Cell(11, 1), "16.22");
  EXPECT_EQ(f.StatusPanel(1)->text(), "Run 1");
  fForm.reset();
  TSkiRacerDB::ReleaseAllDBs();
  OpenSpring();
  EXPECT_EQ(fForm->RaceSelector()->currentIndex(), 1);
}

// Choosing the add entry creates an empty race and makes it current. Deleting it needs "YES" typed
// into the confirmation, and the window then falls back to race 1 and its three racers.
TEST_F(EventFileWindowTest, AddingAndDeletingRaces) {
  TSkiRacerForm& f = OpenSpring();
  f.RaceSelected(2);  // "-- Add New Race --"
  ASSERT_EQ(f.RaceSelector()->count(), 4);
  EXPECT_EQ(f.RaceSelector()->currentIndex(), 2);
  EXPECT_EQ(RacerCount(), 0);

  auto ran = WhenDialog<TConfirmYesDlgForm>([](TConfirmYesDlgForm& d) {
    QTest::keyClicks(d.YesEdit(), "YES");
    d.accept();
  });
  f.RaceDelete();
  ASSERT_TRUE(*ran);
  EXPECT_EQ(f.RaceSelector()->count(), 3);
  EXPECT_EQ(f.RaceSelector()->currentIndex(), 0);
  EXPECT_EQ(RacerCount(), 3);
}

// The chooser first names Summer.db3, which becomes a new event with one race. Its second answer
// is the open file itself, which is refused with one error message. The original keeps its two
// races.
TEST_F(EventFileWindowTest, NewMakesAnEventFromTheTemplate) {
  TSkiRacerForm& f = OpenSpring();
  fChooserAnswers = {fData + "Summer.db3", fFile};
  f.FileNew();
  ASSERT_TRUE(f.FileIsOpen());
  EXPECT_EQ(f.FileName(), fData + "Summer.db3");
  EXPECT_EQ(f.RaceSelector()->count(), 2);
  EXPECT_EQ(f.StatusPanel(1)->text(), "Before Run 1");
  EXPECT_EQ(RacerCount(), 0);

  // The open event cannot be made new over itself.
  f.OpenEventFile(fFile, false);
  f.FileNew();
  EXPECT_EQ(ErrorsShown().size(), 1u);
  fForm.reset();
  TSkiRacerDB::ReleaseAllDBs();
  TSkiRacerDB check(fFile, dmOpenReadWrite);
  EXPECT_EQ(check.RaceCount(), 2);
}

// Race info written through a second database handle reaches the open window, which switches to
// the one-run layout. BAKER's 59.00 becomes the fastest run 1, and MOSER's 60 s gives (60 / 59 -
// 1) * 1010 = 17.12.
TEST_F(EventFileWindowTest, TheWindowFollowsRaceInformationSavedElsewhere) {
  TSkiRacerForm& f = OpenSpring();
  {
    TSkiRacerDB other(fFile, dmOpenReadWrite);
    TFISRaceInfoRecord info = other.GetRaceInfo(1);
    info.friRaceInfo.riRaceType = OneRunGS;
    info.friRaceInfo.riRaceState = rsRun1;
    other.SetRaceInfo(1, info);
  }
  ASSERT_EQ(Grid().ColCount(), 12);
  EXPECT_EQ(f.StatusPanel(1)->text(), "Run 1");
  EXPECT_EQ(Cell(10, 2), "59.00");
  EXPECT_EQ(Cell(11, 2), "0.00");   // the fastest run 1 now
  EXPECT_EQ(Cell(11, 0), "17.12");  // (60 / 59 - 1) * 1010
}

// The first chooser answer is the open file, so nothing happens and no prompt appears. The second
// answer copies the event. Selecting race 2 afterwards changes only the copy's current race; the
// original stays on race 1.
TEST_F(EventFileWindowTest, SaveAsCopiesTheWholeEventAndRefusesTheOpenFile) {
  TSkiRacerForm& f = OpenSpring();
  const QStringList before = Grid().Row(1);
  fChooserAnswers = {fFile, fData + "Copy.db3"};
  f.FileSaveAs();  // the open file: nothing
  EXPECT_TRUE(fPrompt.Log().empty());
  f.FileSaveAs();
  ASSERT_TRUE(f.FileIsOpen());
  EXPECT_EQ(f.FileName(), fData + "Copy.db3");
  EXPECT_EQ(Grid().Row(1), before);
  f.RaceSelected(1);  // the next command works on the copy
  EXPECT_EQ(RacerCount(), 2);
  fForm.reset();
  TSkiRacerDB::ReleaseAllDBs();
  TSkiRacerDB copy(fData + "Copy.db3", dmOpenReadWrite);
  EXPECT_EQ(copy.RaceCount(), 2);
  EXPECT_EQ(copy.RaceID(), 2);
  TSkiRacerDB::ReleaseAllDBs();
  TSkiRacerDB original(fFile, dmOpenReadWrite);
  EXPECT_EQ(original.RaceID(), 1);
}

TEST_F(EventFileWindowTest, CopyRaceMakesANewCurrentRaceWithTheRacersAndTimes) {
  TSkiRacerForm& f = OpenSpring();
  int announced = 0;
  struct TCounter {
    int& n;
    void Seen(const TFileEventRecord& e) { n += e.Kind == fekRacer; }
  } counter{announced};
  // Counts every racer event posted while the race is copied, so the test can tell that the copy
  // announced its racers.
  int handle = FileEvent().AddEventHandler(TFileEventHandler(&counter, &TCounter::Seen));
  Grid().SetSortDirection(sdAscending);
  f.SetSortColumn(8);
  f.RaceCopy();
  FileEvent().RemoveEventHandler(handle);
  EXPECT_EQ(announced, 3);  // the copy announced its racers, but not to the window:
  EXPECT_EQ(f.SortColumn(), -1);
  // the window is registered again afterwards.
  TFileEventRecord e;
  e.Kind = fekRaceInfo;
  e.RaceInfo = Cup2Info(f);
  e.RaceInfo.riRaceType = OneRunGS;
  e.FValue = 1010;
  // A race-info event posted after the copy turns the grid to 12 columns, which shows the window
  // receives events again.
  FileEvent().PostEvent(e);
  EXPECT_EQ(Grid().ColCount(), 12);
  ASSERT_TRUE(f.FileIsOpen()) << (ErrorsShown().empty() ? "" : ErrorsShown()[0].toStdString());
  EXPECT_EQ(f.RaceSelector()->count(), 4);
  EXPECT_EQ(f.RaceSelector()->currentIndex(), 2);
  EXPECT_EQ(RacerCount(), 3);
  EXPECT_EQ(Cell(10, 2), "59.00");
}

// A second stream times bib 8's run 2 in 59.50, for a total of 60.50 + 59.50 = 120.00, which
// becomes the best. MOSER's 121 then gives (121 / 120 - 1) * 1010 = 8.42.
TEST_F(EventFileWindowTest, ARacerTimedElsewhereIsRewrittenAndLogged) {
  TSkiRacerForm& f = OpenSpring();
  {
    // Another window on the same event: the timing console finishing bib 8 in run 2 faster.
    auto other = TSkiRacerStream::Instance(fFile);
    // The finish impulse, logged before anyone was given the time.
    TTimerDataRecord impulse;
    impulse.Init(1, -1, 2, "A", tdeFinish, StrToRunTime("10:00:59.50"), nullptr);
    other->LogTimerData(impulse);
    other->SetFinishTime("8", false, "10:00:59.50", 2);
    other->PostRunTime("8", false, 2);
  }
  const int row = RowOfBib("8");
  EXPECT_EQ(Cell(11, row), "59.50");
  EXPECT_EQ(Cell(12, row), "2:00.00");
  EXPECT_EQ(f.BestRacer(), 2);
  EXPECT_EQ(Cell(13, row), "0.00");
  EXPECT_EQ(Cell(13, RowOfBib("7")), "8.42");  // (121 / 120 - 1) * 1010
  EXPECT_EQ(RacerCount(), 3);
  EXPECT_TRUE(f.FileIsOpen());
  EXPECT_TRUE(ErrorsShown().empty());
  // The timer log followed the racer's times: the impulse is the racer's now.
  TSkiRacerDB check(fFile, dmOpenReadWrite);
  // The run-2 finish impulse was logged before any racer had the time. Afterwards it must carry
  // bib 8's racer ID.
  const auto owner = check.RaceDB().QueryInt(
      u"SELECT RacerID FROM TimingData WHERE RaceID = 1 AND RunNumber = 2 AND TimerEvent = ?",
      static_cast<int>(tdeFinish));
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ(*owner, check.SkiRacerIndex("8"));
}

// A hidden forerunner event and a committed-deletion event add no row and remove none.
TEST_F(EventFileWindowTest, ForerunnersAndCommittedDeletionsLeaveTheGridAlone) {
  OpenSpring();
  TFileEventRecord e;
  e.Kind = fekRacer;
  e.Change = rcForerunner;
  e.Racer.SetBib("F1");
  e.Racer.srStartNumber = 9;
  e.Racer.srIsHidden = true;
  FileEvent().PostEvent(e);
  e = TFileEventRecord{};
  e.Kind = fekRacer;
  e.Change = rcDeleteCommit;
  FileEvent().PostEvent(e);
  EXPECT_EQ(RacerCount(), 3);
  EXPECT_EQ(Grid().RowCount(), 3);
}

TEST_F(EventFileWindowTest, AnOlderFormatIsUpgradedOnOpenWhenTheUserAgrees) {
  const QString old = fData + "Old.db3";
  WriteOldFormatFile(old, sfv2s80);
  TSkiRacerForm& f = OpenSpring();
  fPrompt.QueueAnswer(TAnswer::OK);  // upgrade
  f.OpenEventFile(old, true);
  ASSERT_TRUE(f.FileIsOpen());
  ASSERT_FALSE(fPrompt.Log().empty());
  EXPECT_TRUE(fPrompt.Log()[0].text.contains("is an old\nversion")) << fPrompt.Log()[0].text.toStdString();
  EXPECT_GT(RacerCount(), 0);
  EXPECT_TRUE(QFile::exists(fData + "Old_backup.db3"));
  EXPECT_EQ(f.ActionStates()[TMainAction::RaceAdd], true);
  fForm.reset();
  TSkiRacerDB::ReleaseAllDBs();
  TSkiRacerDB check(old, dmOpenReadWrite);
  EXPECT_EQ(check.SkiFileVersion(), sfv3s20);
}

// The first recent file does not exist, so opening at startup fails with one error, and that file
// is removed from the recent list.
TEST_F(EventFileWindowTest, AMissingMostRecentFileIsForgotten) {
  WriteRecentFiles({fData + "Gone.db3", fFile});
  TSkiRacerFormOptions options;
  options.splash = false;
  fForm = std::make_unique<TSkiRacerForm>(fDbFiles, options);
  fForm->OpenStartupFile();
  EXPECT_FALSE(fForm->FileIsOpen());
  ASSERT_EQ(ErrorsShown().size(), 1u);
  EXPECT_TRUE(ErrorsShown()[0].startsWith("Unable to open most recent race file"));
  EXPECT_EQ(ReadRecentFiles(), QStringList{fFile});
}

}  // namespace

namespace {

// Time Run: the timing window times the race's run; the main window follows the racers and
// keeps their books, and is back once the run is closed.
TEST_F(EventFileWindowTest, TimeRunTimesTheRunInTheTimingWindow) {
  {
    // Racer 9 has yet to start run 2.
    auto s = TSkiRacerStream::Instance(fFile);
    // Run 2 of racer 9 is cleared, so she is the one racer still due in the start queue when
    // timing begins.
    TRunTime t;
    t.Copy(*s->GetRunTime("9"));
    t.Init(2, NoTime, NoTime);
    s->SetRunTime("9", t);
  }
  // The timer is set to the Training port and there is no scoreboard. Together with the serial
  // transport below, this lets the test feed impulses by hand.
  fStore->WriteString("Setup Dialog", "Timer", "Alge Timy");
  fStore->WriteString("Setup Dialog", "Timer Port", "Training");
  fStore->WriteString("Setup Dialog", "Scoreboard Port", "None");
  TSkiRacerForm& f = OpenSpring();
  TRaceCourseForm timing;
  f.SetTimingWindow(&timing);
  timing.Course().SetIgnoreWindowMs(0);
  timing.Course().SetTransportFactory([](QStringList* starts, QStringList* finishes, bool timerB) {
    return std::make_unique<TBaseSerial>(starts, finishes, timerB);
  });

  // While the run is timed, Exit and Time Run are disabled, and the course is on line for run 2.
  f.RaceTimeRun();
  ASSERT_TRUE(timing.isVisible());
  EXPECT_TRUE(f.Timing());
  EXPECT_FALSE(Enabled(TMainAction::FileExit));
  EXPECT_FALSE(Enabled(TMainAction::RaceTimeRun));
  TRaceCourse& c = timing.Course();
  ASSERT_TRUE(c.OnLine());
  EXPECT_EQ(c.Run(), 2);
  EXPECT_EQ(c.GetQueue(qiStart).Count(), 1);

  // A start at 13:00:00 and a finish at 13:01:02.5 give a run 2 of 1:02.50 in the main grid. Both
  // impulses end up in the timing data under racer 9.
  c.TimerStart("13:00:00.0000", -1);
  c.TimerFinish("13:01:02.5000", -1);
  c.PostRacer(0);
  EXPECT_EQ(Cell(11, RowOfBib("9")), "1:02.50");
  // The racer's books: his impulses are his.
  {
    auto s = TSkiRacerStream::Instance(fFile);
    EXPECT_EQ(s->RaceDB().QueryInt(u"SELECT COUNT(*) FROM TimingData WHERE RunNumber = 2 AND RacerID = ?",
                                   s->SkiRacerIndex("9")),
              2);
  }

  // Closing the timing window asks first. The queued Yes takes the timer off line, ends timing,
  // and enables Exit again.
  fPrompt.QueueAnswer(TAnswer::Yes);  // take the timer off line and end timing run 2
  EXPECT_TRUE(timing.close());
  EXPECT_FALSE(f.Timing());
  EXPECT_TRUE(Enabled(TMainAction::FileExit));
  EXPECT_FALSE(c.OnLine());
}

}  // namespace
