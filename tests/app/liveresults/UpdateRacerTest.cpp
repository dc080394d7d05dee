// One racer's run sent during timing.

#include <gtest/gtest.h>

#include <functional>

#include "LiveTestUtil.h"

namespace {

// The record the timing console hands over: the racer with his run times.
struct TSentRacer {
  // The record as the timing console would hand it over, filled from the test racer by the
  // constructor.
  TSkiRacerRecord record;
  // Kept beside the record because record.srRunTime points at this member, so the record is only
  // usable while this object lives, and a copy's record would still point at the source's times.
  TRunTime times;

  // The run argument only picks which start number becomes srStartNumber. Both runs' times are
  // always filled.
  TSentRacer(const TTestRacer& r, int run) {
    record.SetName(r.name);
    record.SetAgeClass(r.ageClass);
    record.SetBib(QString::number(r.bib));
    record.SetTeam(r.team);
    record.srGender = r.gender;
    record.srStartNums = {static_cast<SkierRange>(r.start1), static_cast<SkierRange>(r.start2)};
    // Indexes srStartNums with run - 1, so run must be 1 or 2. With Starts(5, 9) and run 2, index
    // 1 gives start number 9.
    record.srStartNumber = record.srStartNums[static_cast<size_t>(run - 1)];
    // This loop variable hides the constructor's run, so inside the loop run is the run whose
    // times are being filled.
    for (int run = 1; run <= 2; ++run) {
      const double seconds = run == 1 ? r.seconds1 : r.seconds2;
      // Times are fractions of a day: 36000 s / 86400 puts every start at 10:00:00. A 61.5 s run
      // ends at start + 61.5 / 86400, about 0.000712 of a day later.
      const double start = 36000.0 / 86400;
      // A negative time, as used for DNS with -1, sends no start, finish or run time, only the
      // run's state.
      if (seconds < 0)
        times.Init(run, run == 1 ? r.state1 : r.state2, NoTime, NoTime, NoTime);
      else
        times.Init(run, run == 1 ? r.state1 : r.state2, start, start + seconds / 86400, seconds / 86400);
    }
    // Points into this object, which is why the struct has to outlive the record's use.
    record.srRunTime = &times;
  }
};

// The base fixture supplies fServer, fDbName, Config() and PathOf, which this class uses.
class LiveUpdateRacer : public TLiveFixture, public ::testing::Test {
 public:
  LiveUpdateRacer() : fFile(PathOf(QStringLiteral("event.db3"))) {}

  // Race 1 timed in run `run`, Ann finished, registered and sent.
  void Prepare(TRaceState state) {
    // Drops the previous case's module before its database and event file are replaced, so each
    // case of a table starts from an empty server database and a fresh file.
    fDm.reset();
    // Uses schema version 1.
    fDbName = fServer.CreateDatabase(1);
    fFile.Recreate();
    fFile.SetRace(1, TwoRunGS, state);
    fFile.AddRacer(1, Racer("ALPHA, Ann", "U10", 1, TRacerState::Timed, 61.5).Starts(1, 1));
    // The module is built on the file after Ann is in it, then registers the event and sends race
    // 1 for the run that matches the state.
    fDm = std::make_unique<TRemoteDM>(Config(), fFile.Path());
    ASSERT_TRUE(fDm->Connect());
    fDm->RegisterEvent();
    fDm->UpdateEvent(1, RaceStateRun(state));
  }

  // Adds the racer to the file and sends his run.
  TRacerSendResult AddAndSend(const TTestRacer& r, int run, bool newRacer) {
    // The racer goes into the file first, because the module looks the racer up there by start
    // number. A missing start gives "no racer starts 7 in run 1".
    fFile.AddRacer(1, r);
    return Send(r, run, newRacer);
  }
  TRacerSendResult Send(const TTestRacer& r, int run, bool newRacer, int raceID = 1) {
    // sent stays alive until UpdateRacer returns, keeping the record's run-time pointer valid.
    TSentRacer sent(r, run);
    return fDm->UpdateRacer(sent.record, raceID, run, newRacer);
  }
  // Gives one line per run of the named racer: run, start order, status, time as MI:SS.MS or "-"
  // when null, the race's rank, and the racer id.
  QStringList Rows(const char* name) {
    return fServer.Query(fDbName, QStringLiteral("SELECT i.run_number, i.start_order, i.run_status_id, "
                                                 "COALESCE(to_char(i.run_time, 'MI:SS.MS'), '-'), c.rank, r.id "
                                                 "FROM race_info_racerraceinfo i JOIN race_info_racer r ON "
                                                 "r.id = i.racer_id JOIN race_info_race c ON c.id = i.race_id "
                                                 "WHERE r.name = '%1' ORDER BY i.run_number")
                                      .arg(QString::fromLatin1(name)));
  }

  TLiveEventFile fFile;
  std::unique_ptr<TRemoteDM> fDm;
};

}  // namespace

TEST_F(LiveUpdateRacer, SendsOneRacersRun) {
  struct TCase {
    const char* name;
    TRaceState state;
    std::function<TRacerSendResult(LiveUpdateRacer&)> send;
    const char* racer;
    bool isNew;
    QStringList rows;  // run|start|status|time|rank, followed by the racer id
  };
  const TCase cases[] = {
      {"a known racer's finish", rsRun1,
       [](LiveUpdateRacer& t) {
         // The file's run is set to 62.25 before sending, and the server then shows 01:02.250 for
         // run 1 while run 2 stays WAITING.
         const TTestRacer ann = Racer("ALPHA, Ann", "U10", 1, TRacerState::Timed, 62.25).Starts(1, 1);
         t.fFile.SetRun(1, 1, 1, 1, TRacerState::Timed, 62.25);
         return t.Send(ann, 1, false);
       },
       "ALPHA, Ann", false, {"1|1|FINISHED|01:02.250|2", "2|1|WAITING|-|2"}},
      {"a racer added during run 2 gets both runs, one id", rsRun2,
       [](LiveUpdateRacer& t) {
         // Gil is new in run 2 with starts 5 and 9. Both runs get rows under one id, and the U12
         // class lands in a race of rank 3.
         return t.AddAndSend(Racer("GOLF, Gil", "U12", 7, TRacerState::Timed, 64).Starts(5, 9), 2, true);
       },
       "GOLF, Gil", true, {"1|5|FINISHED|01:04.000|3", "2|9|WAITING|-|3"}},
      {"a class new to the race gets its race", rsRun1,
       [](LiveUpdateRacer& t) {
         // A start of 0 in run 2 gives no run-2 row, so only run 1 is expected.
         return t.AddAndSend(Racer("HOTEL, Hal", "U14", 8, TRacerState::DNS).Starts(2, 0), 1, true);
       },
       "HOTEL, Hal", true, {"1|2|WAITING|-|4"}},
      {"a false start of a known racer is DNS", rsLoadRun1,
       [](LiveUpdateRacer& t) {
         // A false start is DNS with no time (-1). It is sent while the race is only loaded for
         // run 1.
         t.fFile.SetRun(1, 1, 1, 1, TRacerState::DNS, -1);
         return t.Send(Racer("ALPHA, Ann", "U10", 1, TRacerState::DNS, -1).Starts(1, 1), 1, false);
       },
       "ALPHA, Ann", false, {"1|1|DNS|-|2", "2|1|WAITING|-|2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Prepare runs per case, so the cases do not share server rows or file state.
    Prepare(c.state);
    const TRacerSendResult r = c.send(*this);
    ASSERT_TRUE(r.sent) << r.reason.toStdString();
    EXPECT_EQ(r.newRacer, c.isNew);
    QStringList expected;
    // The server id is only known after sending, so it is appended to each expected row here.
    for (const QString& row : c.rows) expected << row + u'|' + QString::number(r.serverRacerID);
    EXPECT_EQ(Rows(c.racer), expected);
    // The file holds the racer's server id.
    EXPECT_EQ(fFile.Db().QueryText(u"SELECT RacerRPID FROM Racers WHERE Name = ?", QString::fromLatin1(c.racer)),
              QString::number(r.serverRacerID));
  }
}

TEST_F(LiveUpdateRacer, NothingToSend) {
  Prepare(rsRun1);
  const TTestRacer ann = Racer("ALPHA, Ann", "U10", 1, TRacerState::Timed, 61.5).Starts(1, 1);
  // Race 2 exists only in the file, never sent with UpdateEvent.
  fFile.SetRace(2, OneRunSL, rsRun1);  // not on the server yet
  struct TCase {
    const char* name;
    TTestRacer racer;
    int raceID;
    const char* reason;
  };
  const TCase cases[] = {
      {"a race without a server group", ann, 2, "race 2 is not on the server yet"},
      {"a race that does not exist", ann, 9, "race 9 is not in the event file"},
      {"no racer with that start", Racer("ALPHA, Ann", "U10", 1, TRacerState::Timed, -1).Starts(7, 0), 1,
       "no racer starts 7 in run 1"},
  };
  // Snapshot of the server, compared after all refusals to show that none of them wrote anything.
  const QStringList before = ServerState(fServer, fDbName, fFile.EventID());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRacerSendResult r = Send(c.racer, 1, false, c.raceID);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.reason, QString::fromLatin1(c.reason));
  }
  EXPECT_EQ(ServerState(fServer, fDbName, fFile.EventID()), before);
  // An event that was never registered sends nothing at all.
  fDm->DeleteEvent();
  const TRacerSendResult r = Send(ann, 1, false);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.reason, QStringLiteral("the event is not registered"));
}

// The hook throws right after COMMIT went through, so the server holds Hal while the sender sees a
// failure and the file keeps RPID 0. The repeat must find him on the server rather than insert a
// second racer.
TEST_F(LiveUpdateRacer, ARepeatAfterALostCommitAnswerAddsNoSecondRacer) {
  Prepare(rsRun1);
  const TTestRacer hal = Racer("HOTEL, Hal", "U10", 8, TRacerState::Timed, 65).Starts(2, 0);
  const int racerID = fFile.AddRacer(1, hal);
  // One-shot: cleared on first use so the repeat's COMMIT is not interrupted.
  bool armed = true;
  fDm->Server().SetCommandHook([&](TPgHookPoint point, const QString& command) {
    if (point == TPgHookPoint::After && armed && command == QLatin1String("COMMIT")) {
      armed = false;
      throw EPgError(QString(), QStringLiteral("server closed the connection unexpectedly"), true);
    }
  });
  // The failed send leaves the file without a server id.
  EXPECT_THROW(Send(hal, 1, true), EPgError);
  EXPECT_EQ(fFile.RacerRPID(racerID), 0);
  const TRacerSendResult r = Send(hal, 1, true);
  ASSERT_TRUE(r.sent);
  // Found, not inserted: newRacer is false although it was sent as new.
  EXPECT_FALSE(r.newRacer);
  EXPECT_EQ(fFile.RacerRPID(racerID), r.serverRacerID);
  EXPECT_EQ(fServer.Value(fDbName, QStringLiteral("SELECT count(*) FROM race_info_racer WHERE name = 'HOTEL, Hal'")),
            QStringLiteral("1"));
  // A full update afterwards keeps him (his id is the file's).
  fDm->UpdateEvent(-1, -1);
  EXPECT_EQ(Rows("HOTEL, Hal"), (QStringList{QStringLiteral("1|2|FINISHED|01:05.000|2|%1").arg(r.serverRacerID)}));
}
