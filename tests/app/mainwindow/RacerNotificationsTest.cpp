// How the racer grid follows the changes other windows make to the event: racer rows, the
// race points column and its best time, the race state, the column layout.

#include <QLabel>

#include "MainWindowFixture.h"
#include "eventdata/RaceTypes.h"

namespace {

// The run of a stored racer, as the timing console or the racer editor would leave it.
void SetTotal(TFakeRacer& r, const char* run1, const char* run2) {
  const int64_t start = int64_t{10} * 3600 * kMicrosPerSecond;
  for (int run : {1, 2}) {
    const TDateTime t = StrToRunTime(QString::fromLatin1(run == 1 ? run1 : run2));
    r.times.Init(run, TRacerState::Timed, MicrosToTime(start), MicrosToTime(start + TimeToMicros(t)), NoTime);
  }
}

using MainWindowNotifications = MainWindowTest;

TEST_F(MainWindowNotifications, BestRacerSlowedRecomputesAllRacePoints) {
  OpenCup();
  ASSERT_EQ(Cell(13, 1), "8.35");
  TFakeRacer& best = *Cup().FindRacer(1, "11");
  SetTotal(best, "1:00.00", "1:03.00");  // 2:03.00: now behind 2:02.00
  fForm->RacerChanged(Announced(best), 1);
  EXPECT_EQ(Cell(12, 0), "2:03.00");
  EXPECT_EQ(fForm->BestRacer(), 4);  // bib 12 and 15 share 2:02.00; the later one holds it
  EXPECT_EQ(Cell(13, 0), "8.28");    // (123 / 122 - 1) * 1010
  EXPECT_EQ(Cell(13, 1), "0.00");
  EXPECT_EQ(Cell(13, 3), "0.00");
}

TEST_F(MainWindowNotifications, AnEqualTimeFromAnotherRacerChangesNothingVisible) {
  OpenCup();
  const QStringList points = {Cell(13, 0), Cell(13, 1), Cell(13, 2), Cell(13, 3)};
  TFakeRacer& r = *Cup().FindRacer(1, "12");
  SetTotal(r, "1:00.00", "1:01.00");  // 2:01.00, equal to the best
  fForm->RacerChanged(Announced(r), 2);
  EXPECT_EQ(Cell(12, 1), "2:01.00");
  EXPECT_EQ(Cell(13, 1), "0.00");
  EXPECT_EQ(Cell(13, 0), points[0]);
  EXPECT_EQ(Cell(13, 3), points[3]);
  EXPECT_EQ(fForm->BestRacer(), 2);  // the newer racer holds it now
}

TEST_F(MainWindowNotifications, AFasterRacerBecomesTheBestAndEveryRowFollows) {
  OpenCup();
  TFakeRacer& r = *Cup().FindRacer(1, "15");
  SetTotal(r, "59.00", "1:00.00");  // 1:59.00
  fForm->RacerChanged(Announced(r), 5);
  EXPECT_EQ(fForm->BestRacer(), 4);
  EXPECT_EQ(Cell(13, 3), "0.00");
  EXPECT_EQ(Cell(13, 0), "16.97");  // (121 / 119 - 1) * 1010
}

TEST_F(MainWindowNotifications, FValueZeroAndJumpLeaveRacePointsBlank) {
  OpenCup();
  fForm->SetFValue(0);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Cell(13, row), "") << row;
  fForm->SetFValue(1010);
  EXPECT_EQ(Cell(13, 1), "8.35");

  TSkiRaceInfoRecord info = Cup().Current().info.friRaceInfo;
  info.riRaceType = Jump;
  Cup().Current().info.friRaceInfo.riRaceType = Jump;
  fForm->RaceInfoChanged(info, 1010);
  EXPECT_EQ(Grid().Model().Header(12), "Best");
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Cell(13, row), "") << row;
}

TEST_F(MainWindowNotifications, BestTimeIsRecomputedWhenTheFValueReturns) {
  OpenCup();
  fForm->SetFValue(0);  // as an import or mark losers does
  TFakeRacer& best = *Cup().FindRacer(1, "11");
  SetTotal(best, "1:00.00", "1:05.00");  // 2:05.00
  fForm->RacerChanged(Announced(best), 1);
  EXPECT_EQ(Cell(13, 0), "");
  fForm->SetFValue(1010);
  // Against 2:02.00, which racers hold, not the 2:01.00 nobody holds any more.
  EXPECT_EQ(fForm->BestRacer(), 4);
  EXPECT_EQ(Cell(13, 1), "0.00");
  EXPECT_EQ(Cell(13, 0), "24.84");  // (125 / 122 - 1) * 1010
}

TEST_F(MainWindowNotifications, OneRunRaceHasTwelveColumnsAndSwitchingToTwoRunsFillsRunTwo) {
  TSkiRacerForm& f = OpenCup();
  f.RaceSelected(1);  // the one-run slalom
  ASSERT_EQ(Grid().ColCount(), 12);
  EXPECT_EQ(Cell(11, 1), "16.22");
  // Run 2 times exist in the file already (a race that is being turned into a two-run race).
  SetTotal(*Cup().FindRacer(2, "21"), "45.00", "44.00");

  TSkiRaceInfoRecord info = Cup().Current().info.friRaceInfo;
  info.riRaceType = TwoRunSL;
  Cup().Current().info.friRaceInfo.riRaceType = TwoRunSL;
  f.RaceInfoChanged(info, 730);
  ASSERT_EQ(Grid().ColCount(), 14);
  EXPECT_EQ(f.RacePtsCol(), 13);
  EXPECT_EQ(Grid().Model().Header(11), "Run 2");
  EXPECT_EQ(Cell(11, 0), "44.00");
  EXPECT_EQ(Cell(12, 0), "1:29.00");
  EXPECT_EQ(Cell(11, 1), "DNS");  // no longer the race points
  EXPECT_EQ(Cell(13, 0), "0.00");

  info.riRaceType = OneRunSL;
  Cup().Current().info.friRaceInfo.riRaceType = OneRunSL;
  f.RaceInfoChanged(info, 0);
  ASSERT_EQ(Grid().ColCount(), 12);
  EXPECT_EQ(Cell(11, 0), "");  // race points column without an F-value
}

TEST_F(MainWindowNotifications, AnUnknownStartNumberAppendsARow) {
  OpenCup();
  TFakeRacer& r = Cup().AddRacer(1, "16", 5, "Timed 1:01.00", "Timed 1:02.00");
  fForm->RacerChanged(Announced(r), 6);
  EXPECT_EQ(RacerCount(), 5);
  ASSERT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Cell(1, 4), "16");
  EXPECT_EQ(Cell(0, 4), "5");
}

TEST_F(MainWindowNotifications, TheEmptyRowOfAnEmptyGridIsReused) {
  TSkiRacerForm& f = OpenCup();
  f.RaceSelected(2);  // a new race without racers
  ASSERT_EQ(RacerCount(), 0);
  ASSERT_EQ(Grid().RowCount(), 1);
  TFakeRacer& r = Cup().AddRacer(3, "31", 1, "");
  f.RacerChanged(Announced(r), 9);
  EXPECT_EQ(RacerCount(), 1);
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Cell(1, 0), "31");
}

TEST_F(MainWindowNotifications, TheRowIsFoundByStartNumberWhereverItIs) {
  OpenCup();
  fForm->SetSortColumn(8);  // sort by name: the row order no longer follows start numbers
  Grid().SetSortDirection(sdDescending);
  fForm->SetSortColumn(8);
  ASSERT_EQ(Cell(1, 0), "15");
  TFakeRacer& r = *Cup().FindRacer(1, "12");
  SetTotal(r, "1:00.50", "1:04.00");
  fForm->RacerChanged(Announced(r), 2);
  EXPECT_EQ(RacerCount(), 4);
  EXPECT_EQ(Cell(12, RowOfBib("12")), "2:04.50");
}

TEST_F(MainWindowNotifications, ASortColumnIsAppliedAgainAfterAChange) {
  OpenCup();
  Grid().SetSortDirection(sdAscending);
  fForm->SetSortColumn(12);  // combined time
  ASSERT_EQ(Cell(1, 0), "11");
  TFakeRacer& r = *Cup().FindRacer(1, "13");
  SetTotal(r, "59.00", "59.00");  // 1:58.00: the fastest
  fForm->RacerChanged(Announced(r), 3);
  EXPECT_EQ(Cell(1, 0), "13");
  EXPECT_EQ(fForm->SortColumn(), 12);
}

TEST_F(MainWindowNotifications, DeletedRacersAreIgnored) {
  OpenCup();
  TFakeRacer& r = *Cup().FindRacer(1, "12");
  r.rec.srIsDeleted = true;
  fForm->RacerChanged(Announced(r), 2);
  EXPECT_EQ(RacerCount(), 4);
  EXPECT_TRUE(fFiles.logged.empty());
}

TEST_F(MainWindowNotifications, TheFirstStarterStartsTheRunAndTheTimerLogFollows) {
  TFakeEvent& e = Cup();
  e.Current().info.friRaceInfo.riRaceState = rsLoadRun2;
  fFiles.onRaceInfoSaved = [this](const TSkiRaceInfoRecord& info, int f) { fForm->RaceInfoChanged(info, f); };
  TSkiRacerForm& f = OpenCup();
  EXPECT_EQ(f.StatusPanel(1)->text(), "Before Run 2");

  // Another window sets a racer on course in run 2.
  TFakeRacer& r = *e.FindRacer(1, "13");
  r.times.Init(2, TRacerState::OnCourse, NoTime, NoTime, NoTime);
  f.RacerChanged(Announced(r), 3);
  EXPECT_EQ(fFiles.savedStates, std::vector<TRaceState>{rsRun2});
  EXPECT_EQ(f.StatusPanel(1)->text(), "Run 2");
  ASSERT_EQ(fFiles.logged.size(), 1u);
  EXPECT_EQ(fFiles.logged[0].tdrRaceID, 1);
  EXPECT_EQ(fFiles.logged[0].tdrRacerID, 3);
  EXPECT_EQ(fFiles.logged[0].GetTimer(), "A");
  EXPECT_EQ(fFiles.logged[0].tdrTimerEvent, tdeAll);

  // Every racer back to DNS: the race waits for run 2 again.
  for (auto& racer : e.Current().racers) racer.times.Init(2, TRacerState::DNS, NoTime, NoTime, NoTime);
  f.RacerChanged(Announced(r), 3);
  EXPECT_EQ(fFiles.savedStates, (std::vector<TRaceState>{rsRun2, rsLoadRun2}));
  EXPECT_EQ(f.StatusPanel(1)->text(), "Before Run 2");

  // A racer without an index in the race (a forerunner) leaves no log entry.
  f.RacerChanged(Announced(r), 0);
  EXPECT_EQ(fFiles.logged.size(), 2u);
}

TEST_F(MainWindowNotifications, ARunChangeRenumbersTheStartColumn) {
  OpenCup();
  TFakeRacer& r = *Cup().FindRacer(1, "13");
  r.rec.srStartNums = {3, 1};  // run 2 starts in another order
  TSkiRaceInfoRecord info = Cup().Current().info.friRaceInfo;
  info.riRaceState = rsRun1;
  fForm->RaceInfoChanged(info, 1010);
  EXPECT_EQ(fForm->RaceRun(), 1);
  EXPECT_EQ(Cell(0, RowOfBib("13")), "3");
  info.riRaceState = rsLoadRun2;
  fForm->RaceInfoChanged(info, 1010);
  EXPECT_EQ(Cell(0, RowOfBib("13")), "1");
  EXPECT_EQ(fForm->StatusPanel(1)->text(), "Before Run 2");
}

TEST_F(MainWindowNotifications, AFailureOutsideACommandClosesTheViewAndTellsLater) {
  OpenCup();
  fFiles.failOpenAfter = 0;
  TFakeRacer& r = *Cup().FindRacer(1, "11");
  SetTotal(r, "1:00.00", "1:09.00");  // the best slowed: the best time must be read again
  fForm->RacerChanged(Announced(r), 1);
  EXPECT_FALSE(fForm->FileIsOpen());
  EXPECT_TRUE(ErrorsShown().empty());
  QTest::qWait(10);
  ASSERT_EQ(ErrorsShown().size(), 1u);
  EXPECT_EQ(ErrorsShown()[0], "The event file cannot be read.");
}

}  // namespace

namespace {

// The ID and seed points cells follow the level: national numbers and points for a USSA race,
// FIS ones for every other level, without a change of the columns.
TEST_F(MainWindowNotifications, ChangingTheLevelRewritesTheIDAndSeedPoints) {
  TFakeRacer& r = *Cup().FindRacer(1, "12");
  r.rec.SetFISNum(QStringLiteral("6530012"));
  r.rec.srFISPoints.fill(12.5);
  r.rec.srUSSAPoints.fill(40);
  OpenCup();
  ASSERT_GE(RowOfBib("12"), 0);
  EXPECT_EQ(Cell(2, RowOfBib("12")), "E12");
  EXPECT_EQ(Cell(9, RowOfBib("12")), "40.00");

  TSkiRaceInfoRecord info = Cup().Current().info.friRaceInfo;
  info.SetRaceLevel(RaceLevelName(rlWorldCup));
  Cup().Current().info.friRaceInfo = info;
  fForm->RaceInfoChanged(info, 1010);
  ASSERT_GE(RowOfBib("12"), 0);
  EXPECT_EQ(Cell(2, RowOfBib("12")), "6530012");
  EXPECT_EQ(Cell(9, RowOfBib("12")), "12.50");
  EXPECT_EQ(Cell(13, RowOfBib("12")), "8.35");  // race points unchanged
}

}  // namespace
