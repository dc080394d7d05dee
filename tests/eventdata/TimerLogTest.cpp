/*
 * Tests how TSkiRacerDB keeps its timer impulse log in TimingData: how impulses are added or
 * handed to another racer, how they are looked up within a margin, how the log follows an edited
 * run, how run times are rebuilt from it, and how it is listed. The fixture creates a file with
 * three racers and maps bibs to racer IDs. Log writes one impulse through LogTimerData, and Rows
 * reads the table back in TimingID order so each test can compare the whole log. Times are written
 * as text and converted both ways, so expected values go through the same conversion as stored
 * ones.
 */
#include <gtest/gtest.h>

#include "SkiRacerDBTestUtil.h"

namespace {

TDateTime Tod(const char* text) {
  return StrToRunTime(QString::fromLatin1(text));
}

// A file with racers 1..3 (bibs 1..3) in its first race.
class TimerLogTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  // The racers go straight into the race database, and the view is refreshed before SkiRacerIndex
  // turns each bib text into the racer ID kept in fID[bib].
  void SetUp() override {
    fPath = NewFile();
    fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
    InsertRacersDirectly(fDb->RaceDB(), fDb->RaceID(), 3);
    fDb->ForceViewRefresh();
    fRace = fDb->RaceID();
    for (int bib = 1; bib <= 3; ++bib) fID[bib] = fDb->SkiRacerIndex(QString::number(bib));
  }

  // Builds a one-impulse record for the fixture's race, with run 1 unless given, and has
  // LogTimerData store it; racerID -1 or 0 logs an impulse with no racer.
  void Log(int racerID, const char* timer, TTimerDataEvent event, const char* tod, int run = 1) {
    TTimerDataRecord r;
    r.Init(fRace, racerID, run, QString::fromLatin1(timer), event, Tod(tod), nullptr);
    fDb->LogTimerData(r);
  }

  // (Timer, TimerEvent, TimeOfDay as text, RacerID or -1) of every impulse, in row order.
  std::vector<std::tuple<QString, int, QString, int>> Rows() {
    std::vector<std::tuple<QString, int, QString, int>> out;
    TSqliteStatement st = fDb->RaceDB().Prepare(
        u"SELECT Timer, TimerEvent, TimeOfDay, RacerID FROM TimingData ORDER BY TimingID");
    // TimeOfDay is turned back into text with RunTimeToStr, so a stored .0029 would show in the
    // compared rows; a NULL RacerID becomes -1.
    while (st.Step()) {
      out.emplace_back(st.ColumnText(0), st.ColumnInt(1), RunTimeToStr(st.ColumnDouble(2)),
                       st.IsNull(3) ? -1 : st.ColumnInt(3));
    }
    return out;
  }

  QString fPath;
  std::unique_ptr<TSkiRacerDB> fDb;
  int fRace = 0;
  // Indexed by bib 1..3; element 0 stays unused so fID[bib] reads directly.
  int fID[4] = {};
};

// Same timer, event and run within 1 ms means the same impulse: its row goes to the new racer and
// keeps its first time. For example, racer 3 at .1505 is 0.5 ms from timer B's .150 row, so that
// row becomes racer 3's and still reads .150, while .002 is 2 ms from .000 and gets its own row.
// The final racer 0 takes the first row back to no racer, which is why it ends as -1.
TEST_F(TimerLogTest, AnImpulseWithinOneMillisecondIsReassignedOtherwiseAdded) {
  Log(fID[1], "A", tdeStart, "10:00:00.000");
  Log(fID[2], "A", tdeStart, "10:00:00.000");   // the same impulse, now racer 2's
  Log(fID[1], "A", tdeStart, "10:00:00.002");   // a new impulse
  Log(fID[3], "A", tdeFinish, "10:00:00.000");  // another event: a new row
  Log(-1, "B", tdeStart, "10:00:00.000");
  Log(fID[1], "B", tdeStart, "10:00:00.150");  // 1 ms for timer B as well when logging
  Log(fID[3], "B", tdeStart, "10:00:00.1505"); // within 1 ms of the one before
  Log(fID[1], "A", tdeStart, "10:00:00.0029");  // 0.9 ms from .002: re-assigned
  Log(0, "A", tdeStart, "10:00:00.000");        // racer 0 is no racer: NULL, not 0
  const std::vector<std::tuple<QString, int, QString, int>> want = {
      {"A", tdeStart, "10:00:00.000", -1},     {"A", tdeStart, "10:00:00.002", fID[1]},
      {"A", tdeFinish, "10:00:00.000", fID[3]}, {"B", tdeStart, "10:00:00.000", -1},
      {"B", tdeStart, "10:00:00.150", fID[3]},
  };
  EXPECT_EQ(Rows(), want);
  EXPECT_EQ(fDb->RaceDB().QueryInt(u"SELECT COUNT(*) FROM TimingData WHERE RacerID = 0"), 0);
  EXPECT_FALSE(fDb->InTransaction());
}

// LogTimerData leaves a caller's open transaction open, so RollbackRaceInfo also takes back the
// logged row.
TEST_F(TimerLogTest, ALoggedImpulseInsideTheCallersTransactionGoesWithItsRollback) {
  fDb->StartTransaction();
  Log(fID[1], "A", tdeStart, "10:00:00.000");
  EXPECT_TRUE(fDb->InTransaction());
  fDb->RollbackRaceInfo();
  EXPECT_TRUE(Rows().empty());
}

// A match needs the same race, run, timer and event. At 10:02, rows at .000 and .0015 both lie
// inside twice the margin around .001, so the lookup gives -1. Half the margin around .000 keeps
// only racer 1's row. An unassigned impulse also gives -1.
TEST_F(TimerLogTest, FindLoggedTimeNeedsExactlyOneImpulseStrictlyInsideTheMargin) {
  Log(fID[1], "A", tdeFinish, "10:01:00.000");
  Log(fID[2], "B", tdeFinish, "10:01:00.000");
  Log(fID[1], "A", tdeFinish, "10:02:00.000");
  Log(fID[2], "A", tdeFinish, "10:02:00.0015");  // both inside a 2 ms margin
  Log(-1, "A", tdeStart, "10:00:00.000");
  struct TCase {
    const char* timer;
    TTimerDataEvent event;
    const char* tod;
    double margin;
    int want;  // bib, 0 for -1
  } cases[] = {
      {"A", tdeFinish, "10:01:00.0009", kTimerAMargin, 1},
      {"A", tdeFinish, "10:00:59.9991", kTimerAMargin, 1},
      {"A", tdeFinish, "10:01:00.0011", kTimerAMargin, 0},
      {"A", tdeStart, "10:01:00.000", kTimerAMargin, 0},  // another event
      {"B", tdeFinish, "10:01:00.199", kTimerBMargin, 2},
      {"B", tdeFinish, "10:00:59.801", kTimerBMargin, 2},
      {"B", tdeFinish, "10:01:00.201", kTimerBMargin, 0},
      {"A", tdeFinish, "10:02:00.001", 2.0 * kTimerAMargin, 0},  // two rows
      {"A", tdeFinish, "10:02:00.000", kTimerAMargin / 2, 1},
      {"A", tdeStart, "10:00:00.000", kTimerAMargin, 0},  // not assigned
  };
  for (const TCase& c : cases) {
    const int got = fDb->FindLoggedTime(fRace, 1, QString::fromLatin1(c.timer), c.event, Tod(c.tod), c.margin);
    // A want of 0 stands for no racer, so -1 is expected.
    EXPECT_EQ(got, c.want ? fID[c.want] : -1) << c.timer << " " << c.tod;
  }
  // Every impulse was logged in run 1, so run 2 finds nothing.
  EXPECT_EQ(fDb->FindLoggedTime(fRace, 2, "A", tdeFinish, Tod("10:01:00.000"), kTimerAMargin), -1);
}

// A file gains the index on the time of day when it is opened; its format stays 3.20.
TEST_F(TimerLogTest, OpeningAFileIndexesTheLogByTimeOfDay) {
  // Every handle on the file is released first so the raw connection can drop the index; reopening
  // must create it again and leave the version text unchanged.
  fDb.reset();
  TSkiRacerDB::ReleaseAllDBs();
  {
    TSqliteConnection raw(fPath, TSqliteOpenMode::ReadWrite);
    raw.Exec(u"DROP INDEX TimingData_RaceID_RunNumber_Timer_TimerEvent_TimeOfDay");
  }
  fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
  EXPECT_EQ(fDb->RaceDB().QueryInt(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                   u"'TimingData_RaceID_RunNumber_Timer_TimerEvent_TimeOfDay'"),
            1);
  EXPECT_EQ(fDb->VersionText(), "3.20");
}

TEST_F(TimerLogTest, TheLogFollowsAnEditedFinish) {
  Log(fID[1], "A", tdeStart, "10:00:00.000");
  Log(fID[1], "A", tdeFinish, "10:01:00.000");
  Log(fID[1], "B", tdeFinish, "10:01:00.100");
  Log(-1, "A", tdeFinish, "10:01:01.000");
  Log(-1, "B", tdeFinish, "10:01:00.950");
  // 10:01:01.300 is 300 ms from the edited finish, while B's 10:01:00.950 is 50 ms from it.
  Log(fID[2], "B", tdeFinish, "10:01:01.300");  // outside 0.2 s: stays racer 2's

  fDb->SetStartTime("1", false, "10:00:00.000", 1);
  fDb->SetFinishTime("1", false, "10:01:01.000", 1);
  fDb->PostRunTime("1", false, 1);
  TRunTime times;
  times.Copy(*fDb->GetRunTime("1"));
  TTimerDataRecord r;
  r.Init(fRace, fID[1], "A", tdeAll, &times);
  // Logging the whole edited run moves racer 1's finish rows. The old ones at 10:01:00.000 (A) and
  // .100 (B) lose the racer. The unassigned rows near the new finish, A at 10:01:01.000 and B at
  // .950, become racer 1's. The start at 10:00:00 stays racer 1's.
  fDb->LogTimerData(r);
  const std::vector<std::tuple<QString, int, QString, int>> want = {
      {"A", tdeStart, "10:00:00.000", fID[1]}, {"A", tdeFinish, "10:01:00.000", -1},
      {"B", tdeFinish, "10:01:00.100", -1},    {"A", tdeFinish, "10:01:01.000", fID[1]},
      {"B", tdeFinish, "10:01:00.950", fID[1]}, {"B", tdeFinish, "10:01:01.300", fID[2]},
  };
  EXPECT_EQ(Rows(), want);

  // A run without a time gives its impulses away; racer 0 changes nothing.
  times.SetRacerState(1, TRacerState::DNS);
  // With the run marked DNS, none of racer 1's rows is left assigned.
  fDb->LogTimerData(r);
  EXPECT_EQ(fDb->RaceDB().QueryInt(u"SELECT COUNT(*) FROM TimingData WHERE RacerID = ?", fID[1]), 0);
  r.tdrRacerID = 0;
  const auto before = Rows();
  // A record for racer 0 leaves every row as it was.
  fDb->LogTimerData(r);
  EXPECT_EQ(Rows(), before);
}

// Racer 3 times 10:00:20 to 10:01:20.500 on timer A, giving 1:00.50, with a split 20 s after the
// start. The run-2 start at 13:00 does not disturb run 1.
TEST_F(TimerLogTest, RunTimesFromTheLog) {
  Log(fID[1], "A", tdeStart, "10:00:00.000");
  Log(fID[2], "A", tdeStart, "10:00:10.000");
  Log(fID[2], "A", tdeSplit1, "10:00:30.000");
  Log(fID[3], "A", tdeStart, "10:00:20.000");
  Log(fID[3], "A", tdeSplit1, "10:00:40.000");
  Log(fID[3], "A", tdeFinish, "10:01:20.500");
  Log(fID[3], "B", tdeFinish, "10:01:20.400");
  Log(fID[3], "A", tdeStart, "13:00:00.000", 2);

  std::unique_ptr<TRunTime> t1 = fDb->GetTimerData("1", false);
  ASSERT_TRUE(t1);
  EXPECT_EQ(t1->GetRacerState(1), TRacerState::DNF);  // a start makes a DNS run DNF
  EXPECT_EQ(t1->StartTOD()[1], Tod("10:00:00"));
  EXPECT_EQ(t1->GetRacerState(2), TRacerState::DNS);

  // A split without a finish never makes the run timed.
  std::unique_ptr<TRunTime> t2 = fDb->GetTimerData("2", false);
  ASSERT_TRUE(t2);
  EXPECT_EQ(t2->GetRacerState(1), TRacerState::DNF);
  EXPECT_LT(t2->RunResult()[1], 0);

  std::unique_ptr<TRunTime> t3 = fDb->GetTimerData("3", false);
  ASSERT_TRUE(t3);
  EXPECT_EQ(t3->GetRacerState(1), TRacerState::Timed);
  EXPECT_EQ(t3->GetRunTime(1), "1:00.50");
  EXPECT_EQ(t3->GetNetSplit(1, 1), "20.00");
  EXPECT_EQ(t3->GetRacerState(2), TRacerState::DNF);
  // The second argument set to true reads timer B's impulses instead of timer A's.
  std::unique_ptr<TRunTime> t3b = fDb->GetTimerData("3", true);
  ASSERT_TRUE(t3b);
  // Timer B logged a finish but no start: the finish is there, a run time is not.
  EXPECT_EQ(t3b->FinishTOD()[1], Tod("10:01:20.400"));
  EXPECT_LT(t3b->RunResult()[1], 0);
  EXPECT_LT(t3b->StartTOD()[1], 0);

  // A bib with no racer gives nullptr rather than an empty run.
  EXPECT_EQ(fDb->GetTimerData("99", false), nullptr);
}

TEST_F(TimerLogTest, LoggedAndUnassignedTimeLists) {
  Log(fID[1], "A", tdeStart, "10:00:20.000");
  Log(-1, "A", tdeStart, "10:00:10.000");
  Log(-1, "A", tdeFinish, "10:01:10.000");
  Log(fID[2], "A", tdeFinish, "10:01:00.000");
  Log(-1, "B", tdeStart, "10:00:05.000");
  Log(-1, "A", tdeStart, "13:00:00.000", 2);
  // Seeding with 1.0 shows that each call replaces the arrays instead of appending; results come
  // sorted by time whether assigned or not.
  TTimeDataArray starts{1.0}, finishes{1.0};
  fDb->GetLoggedTimes(1, false, starts, finishes);
  EXPECT_EQ(starts, (TTimeDataArray{Tod("10:00:10"), Tod("10:00:20")}));
  EXPECT_EQ(finishes, (TTimeDataArray{Tod("10:01:00"), Tod("10:01:10")}));
  // With the flag set, only timer B's run-1 impulses are returned, here just the 10:00:05 start.
  fDb->GetLoggedTimes(1, true, starts, finishes);
  EXPECT_EQ(starts, (TTimeDataArray{Tod("10:00:05")}));
  EXPECT_TRUE(finishes.empty());
  // Only rows with no racer are returned; timer B's unassigned 10:00:05 is not among them.
  fDb->GetUnassignedTimes(1, starts, finishes);
  EXPECT_EQ(starts, (TTimeDataArray{Tod("10:00:10")}));
  EXPECT_EQ(finishes, (TTimeDataArray{Tod("10:01:10")}));
}

TEST_F(TimerLogTest, LoggedImpulsesWithTheirRacersBibs) {
  Log(fID[3], "B", tdeFinish, "10:03:00.000");
  Log(-1, "B", tdeFinish, "10:02:00.000");
  Log(fID[1], "B", tdeFinish, "10:01:00.000");
  Log(fID[2], "B", tdeFinish, "10:02:30.000");
  Log(fID[1], "A", tdeFinish, "10:01:00.010");
  Log(fID[1], "B", tdeStart, "10:00:00.000");
  Log(fID[1], "B", tdeFinish, "10:04:00.000", 2);
  // Racer 2 leaves the race: its impulse is no live racer's any more.
  fDb->DeleteSkiRacer("2");
  fDb->DeleteCommit();
  // b is given three elements beforehand to show that it gets replaced; timer A's impulses go to a
  // and timer B's to b, each sorted by time.
  std::vector<TLoggedImpulse> a, b(3);
  fDb->GetLoggedImpulses(1, tdeFinish, a, b);
  ASSERT_EQ(b.size(), 4u);
  const std::vector<std::tuple<QString, int, QString>> want = {
      {"10:01:00.000", fID[1], "1"}, {"10:02:00.000", -1, ""}, {"10:02:30.000", fID[2], ""},
      {"10:03:00.000", fID[3], "3"}};
  for (size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(RunTimeToStr(b[i].tod), std::get<0>(want[i]));
    EXPECT_EQ(b[i].racerID, std::get<1>(want[i]));
    EXPECT_EQ(b[i].bib, std::get<2>(want[i]));
  }
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(RunTimeToStr(a[0].tod), "10:01:00.010");
  EXPECT_EQ(a[0].bib, "1");
  // Run 2 holds one timer B finish and nothing for timer A, and no split was ever logged.
  fDb->GetLoggedImpulses(2, tdeFinish, a, b);
  EXPECT_TRUE(a.empty());
  ASSERT_EQ(b.size(), 1u);
  fDb->GetLoggedImpulses(1, tdeSplit1, a, b);
  EXPECT_TRUE(a.empty() && b.empty());
}

}  // namespace
