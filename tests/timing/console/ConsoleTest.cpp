// The timing console's logic on a real event file: loading, starts, splits, finishes, posts
// and dual-course partners, the timer log, outside changes, the clock, the timers on and off
// line, failing writes and the one-at-a-time rule.

#include <QEventLoop>
#include <QTimer>

#include <sqlite3.h>

#include "ConsoleFixture.h"
#include "PtyPair.h"
#include "TimerLines.h"
#include "common/Messages.h"
#include "eventdata/SkiRacerStream.h"
#include "timing/protocols/Timers.h"

namespace {

const QString kMasterQuestion = MsgText(TMsg::ConsoleMasterMode) + MsgText(TMsg::ConsoleMasterModePrompt);

// The run's states of the six racers, all DNS but those listed.
QString AllDNS(const QString& except = QString()) {
  QStringList parts;
  for (int bib = 11; bib <= 16; ++bib) parts << QStringLiteral("%1 DNS").arg(bib);
  QString s = parts.join(QLatin1Char(' '));
  for (const QString& e : except.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString bib = e.trimmed().section(QLatin1Char(' '), 0, 0);
    s.replace(bib + QStringLiteral(" DNS"), e.trimmed());
  }
  return s;
}

// A prompt whose questions take the operator a while: meanwhile the event loop runs and
// whileAsked brings what arrives during the question.
class TSlowOperator : public TScriptedPrompt {
 public:
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override {
    if (whileAsked) whileAsked();
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return TScriptedPrompt::Ask(type, text, buttons);
  }
  std::function<void()> whileAsked;
  int waitMs = 300;
};

}  // namespace

// --- loading ------------------------------------------------------------------------------------

TEST_F(ConsoleTest, LoadingPlacesEveryRacerByHisStateInTheRun) {
  struct TCase {
    const char* name;
    TRaceState raceState;
    std::function<void(ConsoleTest&)> setup;
    QString queues;
    QString status;
  } cases[] = {
      {"run 1", rsLoadRun1,
       [](ConsoleTest& t) {
         t.SetRun("12", 1, TRacerState::OnCourse, "10:00:00", "10:01:00.25");
         t.SetRun("13", 1, TRacerState::Timed, "10:01:00", "10:02:00");
         t.SetRun("14", 1, TRacerState::DNF, "10:02:00");
         t.SetRun("15", 1, TRacerState::NPS);
       },
       // The snow seed first; an NPS racer nowhere.
       "start 16 11 | course | finish 12 | posted 13 14", "Timing snow seeds"},
      {"run 2", rsLoadRun2,
       [](ConsoleTest& t) {
         for (const char* bib : {"11", "12", "13", "14", "15", "16"})
           t.SetRun(bib, 1, TRacerState::Timed, "10:00:00", "10:01:00");
         t.SetRun("11", 2, TRacerState::DNQ);
         t.SetRun("12", 2, TRacerState::DSQ, "13:00:00");
         t.SetRun("13", 2, TRacerState::HandEntry);
         t.SetRun("14", 2, TRacerState::OnCourse, "13:01:00");  // started, no finish yet
         auto s = TSkiRacerStream::Instance(t.fPath);
         s->RaceDB().Exec(u"UPDATE RaceData SET SnowSeed = CASE WHEN Bib = 11 THEN 1 ELSE 0 END");
         s->SkiRacerDB().ForceViewRefresh();
       },
       // Run 2's start numbers (16 first); snow seeds only in run 1.
       "start 16 15 11 | course | finish 14 | posted 12 13", "Timing racers"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetRaceState(c.raceState);
    c.setup(*this);
    TSkiRacerDB::ReleaseAllDBs();
    Load();
    EXPECT_EQ(Queues(), c.queues);
    EXPECT_EQ(C().StatusText(3), c.status);
    EXPECT_TRUE(C().CheckQueues().isEmpty()) << C().CheckQueues().join(' ').toStdString();
    EXPECT_TRUE(fReports.fTiming);
  }
}

TEST_F(ConsoleTest, AReloadedRacerInTheFinishAreaKeepsHisTimesFromTheFile) {
  SetRun("12", 1, TRacerState::OnCourse, "10:00:00", "10:01:00.25");
  SetRun("13", 1, TRacerState::OnCourse, "10:00:30", "10:01:40");
  SetRun("14", 1, TRacerState::OnCourse, "10:00:45");  // was on course: no finish
  Load();
  // The one who finished last first, the one without a finish last (the oldest).
  EXPECT_EQ(Queues(), "start 16 11 15 | course | finish 13 12 14 | posted");
  const TSortList& finish = C().GetQueue(qiFinish);
  EXPECT_EQ(finish[1].NetTime[1], "1:00.25");
  EXPECT_EQ(finish[1].StartTOD, StrToRunTime("10:00:00"));
  EXPECT_EQ(finish[1].FinishTOD, StrToRunTime("10:01:00.25"));
  EXPECT_EQ(finish[2].NetTime[1], "0.00");
  EXPECT_LT(finish[2].FinishTOD, 0);
  EXPECT_EQ(C().StatusText(0), "0 of 6 racers through course");
}

TEST_F(ConsoleTest, SnowSeedsStartFirstAndGoBackWhenARacerStartsBeforeThem) {
  {
    auto s = TSkiRacerStream::Instance(fPath);
    s->RaceDB().Exec(u"UPDATE RaceData SET SnowSeed = 1 WHERE Bib IN (14, 16)");
    s->SkiRacerDB().ForceViewRefresh();
  }
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  Load();
  EXPECT_EQ(Queues(), "start 16 14 11 12 13 15 | course | finish | posted");
  EXPECT_TRUE(C().TimingSnowSeeds());
  // The timer's number brings racer 12 into the gate; once he is off, the seeds go back.
  fPrompt.QueueAnswer(TAnswer::Yes);
  Start("10:00:00.0000", 12);
  EXPECT_EQ(Queues(), "start 11 13 14 15 16 | course 12 | finish | posted");
  EXPECT_FALSE(C().TimingSnowSeeds());
  EXPECT_EQ(C().StatusText(3), "Timing racers");
}

TEST_F(ConsoleTest, RestoreSnowSeedsPutsEachSeedBackBehindTheLastLowerStartNumber) {
  {
    auto s = TSkiRacerStream::Instance(fPath);
    s->RaceDB().Exec(u"UPDATE RaceData SET SnowSeed = 1 WHERE Bib IN (11, 14, 16)");
    s->SkiRacerDB().ForceViewRefresh();
  }
  Load(true, true);  // forerunners first
  EXPECT_EQ(Queues(), "start F1 F2 16 14 11 12 13 15 | course | finish | posted");
  C().RestoreSnowSeeds();
  EXPECT_EQ(Queues(), "start F1 F2 11 12 13 14 15 16 | course | finish | posted");
}

// --- starts -------------------------------------------------------------------------------------

TEST_F(ConsoleTest, StartsGoOnCourseAndAreWrittenLoggedAndTold) {
  Load();
  Start("10:00:00.0000");
  Start("10:00:40.5000");
  EXPECT_EQ(Queues(), "start 12 13 14 15 | course 11 16 | finish | posted");
  EXPECT_EQ(States(1), AllDNS("16 OnCourse, 11 OnCourse"));
  EXPECT_EQ(Log(), (QStringList{"A start 10:00:00.0000 -", "A start 10:00:40.5000 -"}));
  EXPECT_EQ(Peer(), (QStringList{"TSTART 16", "TSTART 11"}));
  EXPECT_EQ(Reports(), (QStringList{"10:00:00.0000 start 16 on course", "10:00:40.5000 start 11 on course"}));
  EXPECT_TRUE(Board().isEmpty());
  EXPECT_EQ(C().LoggedA(), 2);
  auto s = TSkiRacerStream::Instance(fPath);
  EXPECT_EQ(s->GetSkiRacer("11").srRunTime->GetRacerStart(1), "10:00:40.5000");
}

// The filter compares the impulses' times of day, never the time they were handled: a
// backlog cannot drop a real start or let a double impulse start a second racer.
TEST_F(ConsoleTest, TheStartFilterComparesTimesOfDay) {
  Load();
  C().SetStartFilter(true);
  struct TCase {
    const char* first;
    const char* second;
    bool secondStarts;
  } cases[] = {
      {"10:00:00.0000", "10:00:02.0000", false},
      {"10:10:00.0000", "10:10:03.1000", true},
      {"23:59:59.0000", "00:00:01.0000", false},  // across midnight
      {"23:59:58.0000", "00:00:01.1000", true},
  };
  int onCourse = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.second);
    Start(c.first);
    Start(c.second);
    onCourse += c.secondStarts ? 2 : 1;
    EXPECT_EQ(C().GetQueue(qiOnCourse).Count(), onCourse);
    EXPECT_EQ(Reports().last(), c.secondStarts ? QString(c.second) + " start " + C().GetQueue(qiOnCourse)[0].Bib +
                                                     " on course"
                                               : QString(c.second) +
                                                     " start - ignored: within 3 seconds of the last start");
  }
  // Every impulse is logged, the ignored ones too.
  EXPECT_EQ(Log().size(), 8);
}

TEST_F(ConsoleTest, TheStartFilterHoldsForABurstHandledAtOnce) {
  Load();
  C().SetStartFilter(true);
  // Three starts in one burst, handled in the same instant of the computer's clock.
  for (const char* tod : {"10:00:00.0000", "10:00:02.0000", "10:00:03.1000"})
    fA->FilterIncoming(AlgeLine(" ", "0001", "C0", tod), -1);
  ASSERT_TRUE(WaitFor([&] { return Reports().size() == 3; }, 3000)) << Reports().join('\n').toStdString();
  EXPECT_EQ(Reports(), (QStringList{"10:00:00.0000 start 16 on course",
                                    "10:00:02.0000 start - ignored: within 3 seconds of the last start",
                                    "10:00:03.1000 start 11 on course"}));
  EXPECT_EQ(fCourse->ReceivedStarts().size(), 3);
}

TEST_F(ConsoleTest, DualCourseIgnoresARacerOnCourseAndBringsAnotherToTheGate) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  Load();
  EXPECT_EQ(Told(), QStringList{kMasterQuestion});  // cautious answer: prompt mode stays off
  EXPECT_FALSE(C().Options().PromptMode);
  C().SetDualCourse(true);
  Start("10:00:00.0000", 16);
  Start("10:00:00.5000", 16);
  Start("10:00:01.0000", 13);
  EXPECT_EQ(Queues(), "start 11 12 14 15 | course 13 16 | finish | posted");
  EXPECT_EQ(Reports().at(1), "10:00:00.5000 start - ignored: racer 16 is on course already");
  EXPECT_EQ(Peer(), (QStringList{"TSTART 16", "INSERT 13", "TSTART 13"}));
  EXPECT_EQ(Log().size(), 3);
  EXPECT_EQ(C().GetQueue(qiOnCourse)[0].SequenceNum, 13);
}

TEST_F(ConsoleTest, TheTimersNumberAtTheStartAsksAndStartsTheChosenRacer) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  const QString question = "Racer 16 is in the start gate.  Do you\nwant to insert racer 13 at the start?";
  struct TCase {
    TAnswer answer;
    QString queues;
  } cases[] = {
      // Yes: 13 starts; the snow seed goes back behind the racers.
      {TAnswer::Yes, "start 11 12 14 15 16 | course 13 | finish | posted"},
      {TAnswer::No, "start 11 12 13 14 15 | course 16 | finish | posted"},
  };
  for (const TCase& c : cases) {
    Reset();
    Load();
    fPrompt.ClearLog();
    fPrompt.QueueAnswer(c.answer);
    Start("10:00:00.0000", 13);
    EXPECT_EQ(Queues(), c.queues);
    EXPECT_EQ(Told(), QStringList{question});
    EXPECT_EQ(Log(), QStringList{"A start 10:00:00.0000 -"});
  }
}

// While the question is open another window sets the chosen racer DNF: he is gone from the
// start, and the impulse starts nobody.
TEST_F(ConsoleTest, ARacerWhoLeftTheStartDuringTheQuestionIsNotStarted) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  TSlowOperator op;
  op.waitMs = 0;
  TScopedPrompt scope(op);
  Load();
  op.ClearLog();
  op.QueueAnswer(TAnswer::Yes);
  op.whileAsked = [&] { SetRun("13", 1, TRacerState::DNF, "09:59:00"); };
  Start("10:00:00.0000", 13);
  QStringList told;
  for (const auto& e : op.Log()) told << e.text;
  EXPECT_EQ(told, (QStringList{"Racer 16 is in the start gate.  Do you\nwant to insert racer 13 at the start?",
                               "Racer \"13\" is no longer in the start area"}));
  EXPECT_EQ(Queues(), "start 16 11 12 14 15 | course | finish | posted 13");
  EXPECT_EQ(Log(), QStringList{"A start 10:00:00.0000 -"});
  EXPECT_EQ(Reports().last(), "10:00:00.0000 start - ignored: racer 13 was not put into the start gate");
}

// An event that fails after its question puts its own changes back, not those made elsewhere
// while the question was open.
TEST_F(ConsoleTest, AFailedEventKeepsWhatChangedElsewhereDuringItsQuestion) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  TSlowOperator op;
  op.waitMs = 0;
  TScopedPrompt scope(op);
  Load();
  Start("10:00:00.0000", 16);
  FailWritesOf("16", "NEW.FinishTime IS NOT NULL");
  op.QueueAnswer(TAnswer::Yes);  // nobody carries 77: finish 16 instead
  op.whileAsked = [&] { SetRun("13", 1, TRacerState::DNF, "09:59:00"); };
  Finish("10:01:00.0000", 77);
  EXPECT_EQ(Queues(), "start 11 12 14 15 | course 16 | finish | posted 13");
  EXPECT_TRUE(C().CheckQueues().isEmpty()) << C().CheckQueues().join(' ').toStdString();
}

TEST_F(ConsoleTest, ANumberOfNoWaitingRacerAddsNobodyOrAsksForARerun) {
  SetRun("13", 1, TRacerState::Timed, "09:50:00", "09:51:00");
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  Load();
  fPrompt.ClearLog();
  // Not in the race: the add is not available yet and fails as a No does.
  fPrompt.QueueAnswer(TAnswer::Yes);
  Start("10:00:00.0000", 99);
  EXPECT_EQ(Reports().last(), "10:00:00.0000 start - ignored: racer 99 was not put into the start gate");
  // Posted: a rerun, refused and then accepted.
  fPrompt.QueueAnswer(TAnswer::No);
  Start("10:00:10.0000", 13);
  fPrompt.QueueAnswer(TAnswer::Yes);
  Start("10:00:20.0000", 13);
  EXPECT_EQ(Told(), (QStringList{"Racer not found in start list.  Do you want to add new racer with bib 99?",
                                 "Do you want to do a rerun for racer \"13\"?",
                                 "Do you want to do a rerun for racer \"13\"?"}));
  EXPECT_EQ(Queues(), "start 11 12 14 15 16 | course 13 | finish | posted");
  EXPECT_EQ(States(1), AllDNS("13 OnCourse"));
  auto s = TSkiRacerStream::Instance(fPath);
  EXPECT_EQ(s->GetSkiRacer("13").srRunTime->GetRacerStart(1), "10:00:20.0000");
  EXPECT_EQ(Peer(), (QStringList{"INSERT 13", "TSTART 13"}));
  EXPECT_EQ(Log().size(), 3);
}

TEST_F(ConsoleTest, ForerunnersStartFirstAndLeaveNoPostedEntry) {
  Load(true, true);
  EXPECT_EQ(C().StatusText(3), "Timing forerunners");
  Start("09:58:00.0000");
  Finish("09:59:00.0000");
  C().PostRacer(0);
  EXPECT_EQ(Queues(), "start F2 16 11 12 13 14 15 | course | finish | posted");
  auto s = TSkiRacerStream::Instance(fPath);
  const TSkiRacerRecord f1 = s->GetForerunner("F1");
  EXPECT_EQ(f1.srRunTime->GetRacerState(1), TRacerState::Timed);
  EXPECT_EQ(f1.srRunTime->GetRunTime(1), "1:00.00");
  EXPECT_EQ(States(1), AllDNS());
  // Off line, the forerunners leave the start.
  C().GoOffLine();
  EXPECT_EQ(Queues(), "start 16 11 12 13 14 15 | course | finish | posted");
  EXPECT_FALSE(C().TimingForerunners());
}

// --- splits -------------------------------------------------------------------------------------

TEST_F(ConsoleTest, ASplitGoesToTheFirstStartedRacerWhoHasNotPassedIt) {
  Load();
  Start("10:00:00.0000");  // 16
  Start("10:00:10.0000");  // 11
  Start("10:00:20.0000");  // 12
  Split("10:00:30.0000", 1);
  Split("10:00:35.0000", 1);
  Split("10:00:40.0000", 2);
  Split("10:00:41.0000", 1);
  Split("10:00:42.0000", 1);
  EXPECT_EQ(Reports().mid(3), (QStringList{"10:00:30.0000 split 1 16 30.00", "10:00:35.0000 split 1 11 25.00",
                                           "10:00:40.0000 split 2 16 40.00", "10:00:41.0000 split 1 12 21.00",
                                           "10:00:42.0000 split 1 - ignored: nobody on course has yet to pass split 1"}));
  auto s = TSkiRacerStream::Instance(fPath);
  EXPECT_EQ(s->GetSkiRacer("16").srRunTime->GetNetSplit(1, 2), "40.00");
  EXPECT_EQ(Peer().mid(3), (QStringList{"TSPLIT 16,1", "TSPLIT 11,1", "TSPLIT 16,2", "TSPLIT 12,1"}));
  EXPECT_EQ(Board(), (QStringList{"30.00|16|A|10", "25.00|11|A|10", "40.00|16|B|10", "21.00|12|A|10"}));
  EXPECT_EQ(Log().size(), 8);
}

TEST_F(ConsoleTest, ANumberedSplitGoesToItsRacerWhereverHeIs) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));  // net splits
  Load();
  Start("10:00:00.0000", 16);
  Start("10:00:10.0000", 11);
  Finish("10:01:00.0000", 16);
  Split("00:00:27.25", 1, 11);
  Split("00:00:30.00", 2, 16);  // in the finish area
  Split("00:00:31.00", 1, 42);  // nobody carries 42
  EXPECT_EQ(Reports().mid(3), (QStringList{"00:00:27.25 split 1 11 27.25", "00:00:30.00 split 2 16 ",
                                           "00:00:31.00 split 1 - ignored: nobody carries number 42"}));
  auto s = TSkiRacerStream::Instance(fPath);
  EXPECT_EQ(s->GetSkiRacer("11").srRunTime->GetNetSplit(1, 1), "27.25");
  EXPECT_EQ(s->GetSkiRacer("16").srRunTime->GetNetSplit(1, 2), "30.00");
}

// --- finishes -----------------------------------------------------------------------------------

TEST_F(ConsoleTest, AFinishWithNobodyOnCourseIsStillLogged) {
  Load();
  Finish("10:01:00.0000");
  EXPECT_EQ(Reports(), QStringList{"10:01:00.0000 finish - ignored: nobody on course"});
  EXPECT_EQ(Log(), QStringList{"A finish 10:01:00.0000 -"});
  EXPECT_EQ(States(1), AllDNS());
  EXPECT_TRUE(Peer().isEmpty());
}

TEST_F(ConsoleTest, WithFinishQueueTwoTheThirdFinisherPostsTheOldest) {
  Load(true, false, 2);
  Start("10:00:00.0000");  // 16
  Start("10:00:20.0000");  // 11
  Start("10:00:40.0000");  // 12
  Finish("10:01:00.5000");
  Finish("10:01:21.0000");
  Finish("10:01:40.2500");
  EXPECT_EQ(Queues(), "start 13 14 15 | course | finish 12 11 | posted 16");
  EXPECT_EQ(States(1), AllDNS("11 OnCourse, 12 OnCourse, 16 Timed"));
  EXPECT_EQ(RunTime("16", 1), "1:00.50");
  EXPECT_EQ(Reports().mid(3), (QStringList{"10:01:00.5000 finish 16 1:00.50", "10:01:21.0000 finish 11 1:01.00",
                                           "10:01:40.2500 finish 12 1:00.25", "10:01:40.2500 post 16 1:00.50"}));
  EXPECT_EQ(Peer().mid(3), (QStringList{"TFINISH 16", "TFINISH 11", "TFINISH 12", "POST 16"}));
  EXPECT_EQ(Board(), (QStringList{"1:00.50|16||10", "1:01.00|11||10", "1:00.25|12||10"}));
  EXPECT_EQ(C().StatusText(0), "1 of 6 racers through course");
}

TEST_F(ConsoleTest, TheTimersNumberAtTheFinishMatchesOrAsks) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  const QString warning = MsgText(TMsg::ConsoleTrackingWarning);
  struct TCase {
    const char* name;
    int sequence;
    std::vector<TAnswer> answers;
    QString queues;  // course and finish
    QStringList told;
  } cases[] = {
      {"tracked", 11, {}, "course 12 16 | finish 11", {}},
      {"untracked, yes", 12, {TAnswer::Yes}, "course 11 16 | finish 12",
       {"Racer 12 is not being tracked.  Do you\nwant to finish this racer?"}},
      {"untracked, no", 12, {TAnswer::No}, "course 12 11 16 | finish",
       {"Racer 12 is not being tracked.  Do you\nwant to finish this racer?"}},
      {"nobody, yes", 77, {TAnswer::Yes}, "course 12 11 | finish 16",
       {"Racer 77 is not on-course.  Do you\nwant to finish racer 16 instead?" + warning}},
      {"nobody, no", 77, {TAnswer::No}, "course 12 11 16 | finish",
       {"Racer 77 is not on-course.  Do you\nwant to finish racer 16 instead?" + warning}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Load();
    Start("10:00:00.0000", 16);
    Start("10:00:10.0000", 11);
    C().TimerStart("10:00:20", -1, TImpulseSource::Manual);  // 12, not tracked
    fPrompt.ClearLog();
    for (TAnswer a : c.answers) fPrompt.QueueAnswer(a);
    Finish("10:01:00.0000", c.sequence);
    EXPECT_EQ(Queues().section(" | ", 1, 2), c.queues);
    EXPECT_EQ(Told(), c.told);
    // The manual start is not logged; the finish always is.
    EXPECT_EQ(Log().size(), 3);
    if (QString(c.name) == "nobody, yes") EXPECT_EQ(C().GetQueue(qiFinish)[0].SequenceNum, -1);
  }
}

// --- posting and partners -----------------------------------------------------------------------

TEST_F(ConsoleTest, PostingADualCourseRacerPostsHisPartnerAndTheSlowerIsDNQ) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  Load();
  C().SetDualCourse(true);
  C().SetSingleRun(true);
  Start("10:00:00.0000", 16);
  Start("10:00:05.0000", 11);  // the other course, 5 s later: his partner
  Start("10:00:30.0000", 12);
  Finish("10:01:00.0000", 16);  // 1:00.00
  Finish("10:01:04.0000", 11);  // 59.00: faster
  Finish("10:01:40.0000", 12);
  C().PostRacer(C().GetQueue(qiFinish).Count() - 1);  // the oldest: 16
  EXPECT_EQ(Queues().section(" | ", 2, 3), "finish 12 | posted 16 11");
  EXPECT_EQ(States(1), AllDNS("11 Timed, 12 OnCourse, 16 Timed"));
  EXPECT_EQ(States(2), AllDNS("16 DNQ"));
  EXPECT_EQ(Reports().mid(6), (QStringList{"post 11 59.00", "post 16 1:00.00"}));
  EXPECT_EQ(Peer().mid(6), (QStringList{"POST 11", "POST 16"}));
}

// The finish is written before the oldest racer is posted to make room: the arriving racer is
// a partner with his real time, never one without a finish (whose 0.00 would make the other
// one the slower).
TEST_F(ConsoleTest, AnAutomaticPostPairsTheArrivingRacerByHisRealTime) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  Load(true, false, 1);
  C().SetDualCourse(true);
  C().SetSingleRun(true);
  Start("10:00:00.0000", 16);
  Start("10:00:02.0000", 11);
  Finish("10:00:58.0000", 16);  // 58.00
  Finish("10:01:02.0000", 11);  // 1:00.00: the slower
  EXPECT_EQ(Queues().section(" | ", 2, 3), "finish | posted 16 11");
  EXPECT_EQ(States(1), AllDNS("11 Timed, 16 Timed"));
  EXPECT_EQ(States(2), AllDNS("11 DNQ"));
  EXPECT_EQ(RunTime("11", 1), "1:00.00");
}

// Partners are matched on their start times of day: a racer reloaded into the finish area
// has his from the file; one whose start is unknown is nobody's partner; a backlog handled in
// one instant does not pair racers who started apart.
TEST_F(ConsoleTest, PartnersAreMatchedOnStartTimesOfDay) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  struct TCase {
    const char* name;
    QString start13;  // empty: unknown
    bool partners;
  } cases[] = {
      {"4 s apart", "10:00:04", true},
      {"5 min apart", "10:05:00", false},
      {"unknown start", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetRun("12", 1, TRacerState::OnCourse, "10:00:00", "10:01:00");
    SetRun("13", 1, TRacerState::OnCourse, c.start13, "10:06:00");
    TSkiRacerDB::ReleaseAllDBs();
    Load();
    C().SetDualCourse(true);
    C().PostRacer(C().GetQueue(qiFinish).Count() - 1);  // 12, the oldest
    EXPECT_EQ(Queues().section(" | ", 3, 3), c.partners ? "posted 12 13" : "posted 12");
  }
  // A backlog: both starts handled at the same instant, 30 s apart on the timer.
  Reset();
  Load();
  C().SetDualCourse(true);
  Start("10:00:00.0000", 16);
  Start("10:00:30.0000", 11);
  Finish("10:01:00.0000", 16);
  Finish("10:01:31.0000", 11);
  C().PostRacer(1);
  EXPECT_EQ(Queues().section(" | ", 2, 3), "finish 11 | posted 16");
}

TEST_F(ConsoleTest, AFailedDNQIsShownAfterThePostsAndThePostsStand) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"));
  Load();
  C().SetDualCourse(true);
  C().SetSingleRun(true);
  Start("10:00:00.0000", 16);
  Start("10:00:02.0000", 11);
  Finish("10:01:00.0000", 16);
  Finish("10:01:10.0000", 11);  // the slower
  FailWritesOf("11", "NEW.RunNumber = 2");
  fPrompt.ClearLog();
  C().PostRacer(1);
  EXPECT_EQ(Queues().section(" | ", 2, 3), "finish | posted 16 11");
  EXPECT_EQ(States(1), AllDNS("11 Timed, 16 Timed"));
  EXPECT_EQ(States(2), AllDNS());  // the slower keeps run 2 ...
  ASSERT_EQ(Told().size(), 1);     // ... and the operator is told
  EXPECT_TRUE(Told()[0].contains("the disk is full")) << Told()[0].toStdString();
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
}

// --- the timer log ------------------------------------------------------------------------------

TEST_F(ConsoleTest, ATimerALineSentAgainKeepsTheRacerItWasGiven) {
  Load();
  Start("10:00:00.0000");
  {
    // The log's owner (the racer's bookkeeping) gives the impulse to 16.
    auto s = TSkiRacerStream::Instance(fPath);
    TTimerDataRecord r;
    r.Init(s->RaceID(), s->SkiRacerIndex("16"), 1, "A", tdeStart, StrToRunTime("10:00:00.0000"), nullptr);
    s->LogTimerData(r);
  }
  Start("10:00:00.0000");  // the timer sends the line again
  EXPECT_EQ(Log(), QStringList{"A start 10:00:00.0000 16"});
  EXPECT_EQ(C().LoggedA(), 1);
}

TEST_F(ConsoleTest, TimerBIsLoggedUnlessItsImpulseBelongsToARacerInEitherRun) {
  UseTimer(QStringLiteral("Alge Timy"), QStringLiteral("Alge Timy"));
  struct TCase {
    const char* name;
    int existingRun;  // 0: no row before
    bool assigned;
    QStringList log;
    QString report;
  } cases[] = {
      {"new", 0, false, {"B finish 10:01:00.0000 -"}, "10:01:00.0000 B finish - logged"},
      {"assigned in run 1", 1, true, {"B finish 10:01:00.0000 12"}, "10:01:00.0000 B finish - ignored: the impulse belongs to a racer already"},
      {"assigned in run 2", 2, true, {"B finish 10:01:00.0000 12 run2"}, "10:01:00.0000 B finish - ignored: the impulse belongs to a racer already"},
      // Logged again: the log merges it with the row it has.
      {"unassigned", 1, false, {"B finish 10:01:00.0000 -"}, "10:01:00.0000 B finish - logged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    if (c.existingRun) {
      auto s = TSkiRacerStream::Instance(fPath);
      TTimerDataRecord r;
      r.Init(s->RaceID(), c.assigned ? s->SkiRacerIndex("12") : -1, c.existingRun, "B", tdeFinish,
             StrToRunTime("10:01:00.0000"), nullptr);
      s->LogTimerData(r);
    }
    Load(true, false, 0, true);
    ASSERT_TRUE(C().OnLineB());
    C().TimerBFinish("10:01:00.0000", -1);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(Reports(), QStringList{c.report});
    EXPECT_EQ(States(1), AllDNS());
  }
}

// --- outside changes ----------------------------------------------------------------------------

TEST_F(ConsoleTest, ChangesMadeElsewhereReachTheQueues) {
  Load();
  Start("10:00:00.0000");  // 16
  auto s = TSkiRacerStream::Instance(fPath);
  // A racer added during the run waits at the start.
  TSkiRacerRecord added = MakeRacer("17", "NEW, Racer", 7);
  s->AddSkiRacer(added, true);
  // A waiting racer set to DNF elsewhere is posted; a name change shows.
  SetRun("13", 1, TRacerState::DNF, "10:00:30");
  TSkiRacerRecord r = s->GetSkiRacer("16");
  r.SetName("RENAMED, Racer");
  s->SetSkiRacer("16", r);
  EXPECT_EQ(Queues(), "start 11 12 14 15 17 | course 16 | finish | posted 13");
  EXPECT_EQ(C().GetQueue(qiOnCourse)[0].Name, "RENAMED, Racer");
  EXPECT_TRUE(C().CheckQueues().isEmpty()) << C().CheckQueues().join(' ').toStdString();
  // The race moving on to run 2 changes the run.
  s->SetRaceState(rsLoadRun2);
  EXPECT_EQ(C().Run(), 2);
  EXPECT_EQ(C().StatusText(1), "Run 2");
}

TEST_F(ConsoleTest, TheCheckFindsQueuesThatDisagreeWithTheFile) {
  Load();
  Start("10:00:00.0000");
  EXPECT_TRUE(C().CheckQueues().isEmpty());
  {
    // Written behind the console's back: no notification.
    auto s = TSkiRacerStream::Instance(fPath);
    s->RaceDB().Exec(u"UPDATE RunData SET RacerState = 4 WHERE RunNumber = 1 AND RacerID = "
                     u"(SELECT RacerID FROM RaceData WHERE Bib = 11)");
    s->SkiRacerDB().ForceViewRefresh();
  }
  EXPECT_EQ(C().CheckQueues(),
            QStringList{"Bib 11 is posted in the event file but waiting at the start in the timing console."});
}

// --- the clock ----------------------------------------------------------------------------------

TEST_F(ConsoleTest, TheClockCountsOnCourseSecondsAndShowsTheRunningTime) {
  fStore.WriteBool("Setup Dialog", "Display Running Time", true);
  Load();
  // Each tick is followed by the transport's poll, which serves the scoreboard queue.
  const auto tick = [&](int ms) {
    fClock.Advance(ms);
    C().ClockTick();
    fA->ScoreboardQueue().Serve();
  };
  Start("10:00:00.0000");
  tick(1000);
  tick(50);  // the same second: nothing more
  tick(1000);
  EXPECT_EQ(C().GetQueue(qiOnCourse)[0].OnCourseTime, 2);
  EXPECT_EQ(TRaceCourse::OnCourseText(62), "1:02.00");
  Finish("10:01:00.0000");
  tick(1000);  // nobody on course: the board is blanked once, after the net time
  tick(1000);
  EXPECT_EQ(fA->fWritten, (QStringList{"1.  |16|", "2.  |16|", "1:00.00|16|"}));
  EXPECT_EQ(Board(), (QStringList{"1:00.00|16||10", "|||-1"}));
}

TEST_F(ConsoleTest, OffLineTheTimerStateBlinks) {
  Load(false);
  EXPECT_FALSE(C().OnLine());
  EXPECT_EQ(C().Caption(), "Time Run:   Off-line");
  EXPECT_EQ(C().StatusText(2), "Timer off-line");
  std::vector<bool> red;
  for (int i = 0; i < 3; ++i) {
    fClock.Advance(1000);
    C().ClockTick();
    red.push_back(C().WarningRed());
  }
  EXPECT_EQ(red, (std::vector<bool>{true, false, true}));
  C().GoOnLine();
  EXPECT_EQ(C().Caption(), "Time Run:   Timing Run 1");
  EXPECT_EQ(C().StatusText(2), "Timer on-line");
  fClock.Advance(1000);
  C().ClockTick();  // back to the normal colour, and it stays
  fClock.Advance(1000);
  C().ClockTick();
  EXPECT_FALSE(C().WarningRed());
}

// --- on and off line ----------------------------------------------------------------------------

TEST_F(ConsoleTest, GoingOnLineWithoutATransportOrWithAFailureStaysOffLine) {
  Load(false);
  C().SetTransportFactory([](QStringList*, QStringList*, bool) { return std::unique_ptr<TBaseSerial>(); });
  C().GoOnLine();
  EXPECT_FALSE(C().OnLine());
  C().SetTransportFactory([](QStringList*, QStringList*, bool) -> std::unique_ptr<TBaseSerial> {
    throw ESerialError(QStringLiteral("the port is busy"));
  });
  EXPECT_THROW(C().GoOnLine(), ESerialError);
  EXPECT_FALSE(C().OnLine());
}

TEST_F(ConsoleTest, ALinkThatGoesDownTakesTheTimerOffLine) {
  Load();
  ASSERT_TRUE(C().OnLine());
  const auto abort = fA->OnSerialAbort;  // the transport goes with it
  abort(*fA);
  EXPECT_FALSE(C().OnLine());
  EXPECT_EQ(C().StatusText(2), "Timer off-line");
}

TEST_F(ConsoleTest, ClosingIsRefusedWhileAnyoneIsOnCourseOrInTheFinishArea) {
  Load();
  Start("10:00:00.0000");
  Finish("10:01:00.0000");
  fPrompt.ClearLog();
  EXPECT_FALSE(C().CanClose());
  EXPECT_EQ(Told(), QStringList{MsgText(TMsg::ConsoleCloseRefused)});
  C().PostRacer(0);
  fPrompt.ClearLog();
  fPrompt.QueueAnswer(TAnswer::No);
  EXPECT_FALSE(C().CanClose());
  EXPECT_TRUE(C().OnLine());
  fPrompt.QueueAnswer(TAnswer::Yes);
  EXPECT_TRUE(C().CanClose());
  EXPECT_EQ(Told(), (QStringList{"Do you want to take the timer off-line and end timing Run 1?",
                                 "Do you want to take the timer off-line and end timing Run 1?"}));
  EXPECT_FALSE(C().OnLine());
  C().CloseRun();
  EXPECT_FALSE(C().FormLoaded());
  EXPECT_FALSE(fReports.fTiming);
}

// --- failures -----------------------------------------------------------------------------------

// A write that fails rolls the whole event back: the impulse's log row, the racer writes, the
// queues; the other listeners learn the racer as the file has him; the error is shown.
TEST_F(ConsoleTest, AFailingWriteRollsTheEventBackAndPutsTheQueuesBack) {
  Load(true, false, 1);
  Start("10:00:00.0000");  // 16
  Start("10:00:10.0000");  // 11
  Finish("10:01:00.0000");
  const QString queues = Queues();
  const QStringList log = Log();
  ASSERT_EQ(queues, "start 12 13 14 15 | course 11 | finish 16 | posted");
  // The second finish is written, then posting 16 fails: nothing of the event stays.
  FailWritesOf("16", "NEW.RacerState = 4");
  TEventRecorder listener;
  fPrompt.ClearLog();
  Finish("10:01:10.0000");
  EXPECT_EQ(Queues(), queues);
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(States(1), AllDNS("11 OnCourse, 16 OnCourse"));
  EXPECT_EQ(RunTime("11", 1), "");  // no finish
  ASSERT_EQ(Told().size(), 1);
  EXPECT_TRUE(Told()[0].contains("the disk is full"));
  EXPECT_TRUE(Reports().last().startsWith("10:01:10.0000 finish - ignored: "));
  EXPECT_EQ(Peer().size(), 3);  // nothing told for the failed event
  // The listeners were told 11 and 16 again as the file has them.
  QStringList told;
  for (const auto& seen : listener.fSeen) {
    const TDateTime finish = seen.runTime.FinishTOD()[1];
    if (seen.event.Kind == fekRacer)
      told << seen.event.Racer.GetBib() + ":" + (finish >= 0 ? RunTimeToStr(finish) : QStringLiteral("-"));
  }
  EXPECT_EQ(told.mid(told.size() - 2), (QStringList{"11:-", "16:10:01:00.0000"}));
  // Once the disk has room again the same finish goes through.
  FailWritesOf(QString());
  Finish("10:01:10.0000");
  EXPECT_EQ(Queues(), "start 12 13 14 15 | course | finish 11 | posted 16");
}

// A backlog of lines goes as one batch: its events are written in one transaction, each in a
// savepoint of its own; one that fails is undone alone, and what they tell comes after the
// commit.
TEST_F(ConsoleTest, ABacklogIsWrittenInOneTransactionAndAFailureUndoesOnlyItsEvent) {
  Load();
  for (int i = 0; i < 6; ++i) Start(QStringLiteral("10:00:%1.0000").arg(i * 5, 2, 10, QLatin1Char('0')));
  auto s = TSkiRacerStream::Instance(fPath);
  // The fourth finish's log row cannot be written.
  s->RaceDB().ExecScript(QStringLiteral(
      "CREATE TRIGGER test_fail BEFORE INSERT ON TimingData FOR EACH ROW WHEN NEW.TimerEvent = 1 AND "
      "abs(NEW.TimeOfDay - %1) < 0.000000001 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                             .arg(StrToRunTime("10:01:15.0000"), 0, 'g', 17));
  int commits = 0;
  sqlite3_commit_hook(
      s->RaceDB().Handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
  fPrompt.ClearLog();
  fReports.fLines.clear();
  for (int i = 0; i < 6; ++i)
    fA->FilterIncoming(AlgeLine(" ", "0001", "C1", QStringLiteral("10:01:%1.0000").arg(i * 5, 2, 10, QLatin1Char('0'))),
                       -1);
  ASSERT_TRUE(WaitFor([&] { return Reports().size() == 6; }, 5000)) << Reports().join('\n').toStdString();
  sqlite3_commit_hook(s->RaceDB().Handle(), nullptr, nullptr);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(Reports(), (QStringList{"10:01:00.0000 finish 16 1:00.00", "10:01:05.0000 finish 11 1:00.00",
                                    "10:01:10.0000 finish 12 1:00.00",
                                    "10:01:15.0000 finish - ignored: the disk is full",
                                    "10:01:20.0000 finish 13 1:05.00", "10:01:25.0000 finish 14 1:05.00"}));
  EXPECT_EQ(Queues(), "start | course 15 | finish 14 13 12 11 16 | posted");
  EXPECT_EQ(Told(), QStringList{"the disk is full"});
  EXPECT_EQ(Log().filter(" finish ").size(), 5);
  EXPECT_EQ(Peer().mid(6), (QStringList{"TFINISH 16", "TFINISH 11", "TFINISH 12", "TFINISH 13", "TFINISH 14"}));
  EXPECT_TRUE(C().CheckQueues().isEmpty()) << C().CheckQueues().join(' ').toStdString();
}

// --- one event at a time ------------------------------------------------------------------------

// While the operator answers a question of a finish, lines of timer A and timer B arrive:
// nothing of them runs until the answer, then they run in the order they came.
TEST_F(ConsoleTest, AQuestionInAFinishHoldsBackEveryLineUntilAnswered) {
  UseTimer(QStringLiteral("Alge TdC8000 Master"), QStringLiteral("Alge Timy"));
  TSlowOperator slow;
  TScopedPrompt slowScope(slow);
  Load(true, false, 0, true);
  Start("10:00:00.0000", 16);
  slow.QueueAnswer(TAnswer::Yes);
  int reportsWhileAsked = -1;
  slow.whileAsked = [&] {
    reportsWhileAsked = static_cast<int>(Reports().size());
    fA->FilterIncoming(AlgeLine(" ", "0011", "C0", "10:01:01.0000", "01"), -1);
    fB->FilterIncoming(AlgeLine(" ", "0001", "C1", "10:01:00.0100"), -1);
    fA->FilterIncoming(AlgeLine(" ", "0011", "C1", "10:01:30.0000", "01"), -1);
    QTimer::singleShot(100, [&] { reportsWhileAsked = static_cast<int>(Reports().size()); });
  };
  fA->FilterIncoming(AlgeLine(" ", "0077", "C1", "10:01:00.0000", "01"), -1);  // nobody carries 77: a question
  ASSERT_TRUE(WaitFor([&] { return Reports().size() == 5; }, 5000)) << Reports().join('\n').toStdString();
  EXPECT_EQ(reportsWhileAsked, 1);
  EXPECT_EQ(Reports(), (QStringList{"10:00:00.0000 start 16 on course", "10:01:00.0000 finish 16 1:00.00",
                                    "10:01:01.0000 start 11 on course", "10:01:00.0100 B finish - logged",
                                    "10:01:30.0000 finish 11 29.00"}));
}
