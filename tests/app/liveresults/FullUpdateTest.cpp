// Registering an event and the full update, against both server schema versions: what the
// server holds afterwards, row by row.

#include <gtest/gtest.h>

#include <functional>

#include "LiveTestUtil.h"

namespace {

// The only racer built field by field rather than through Racer: she carries a team ("PICO"), the
// women's gender and a run-1 time of 61.23 s, which the server shows as "01:01.230". Unless a case
// sets her start2, she sends a run-1 row only.
const TTestRacer kAnn{QStringLiteral("ALPHA, Ann"), QStringLiteral("U10"), 1, 1, 0, TRacerState::Timed, 61.23,
                      TRacerState::DNS, -1, Women, QStringLiteral("PICO"), false};
// Ben's U12 class lands in the rank-3 race in the expected rows, and his DNF is sent with "-" as
// the time.
const TTestRacer kBen = Racer("BRAVO, Ben", "U12", 2, TRacerState::DNF);
// "XX" and "YY" are classes the server does not know, so both Cy and Dee are sent as "NC" and
// share the rank-0 race.
const TTestRacer kCy = Racer("CHARLIE, Cy", "XX", 3, TRacerState::DNS);
const TTestRacer kDee = Racer("DELTA, Dee", "YY", 4, TRacerState::Timed, 70.5);

// The parameter is the server schema version, 1 or 2. It goes to TLiveFixture, and each case
// passes it again to CreateDatabase for its fresh database.
class FullUpdate : public TLiveFixture, public ::testing::TestWithParam<int> {
 public:
  FullUpdate() : TLiveFixture(GetParam()), fFile(PathOf(QStringLiteral("event.db3"))) {}

  // Creates and connects the module bound to the event file on first use. A case that resets fDm
  // gets a new module for its new database on the next call. EXPECT_TRUE records a failed connect
  // but lets the test go on.
  TRemoteDM& Dm() {
    if (!fDm) {
      fDm = std::make_unique<TRemoteDM>(Config(), fFile.Path());
      EXPECT_TRUE(fDm->Connect());
    }
    return *fDm;
  }
  int Register() { return Dm().RegisterEvent(); }
  // Race and run -1 are the defaults for a full update of every race. The cases that pass (1, 1),
  // (1, 2) or (1, -1) show how a chosen run changes what is sent.
  TUpdateEventResult Push(int race = -1, int run = -1) { return Dm().UpdateEvent(race, run); }
  QStringList Runs() { return ServerRuns(fServer, fDbName, fFile.EventID()); }
  // Builds the query from the caller's column list and this file's event id; the expected strings
  // compare the columns joined by '|'.
  QString Event(const QString& columns) {
    return fServer.Value(fDbName, "SELECT " + columns + " FROM race_info_event WHERE id = " +
                                      QString::number(fFile.EventID()));
  }

  TLiveEventFile fFile;
  std::unique_ptr<TRemoteDM> fDm;
};

// Builds one run row in the column order ServerRuns returns: name, class, gender, team, run, bib,
// start, status, time, rank. For example, Row("BRAVO, Ben", "U12", "M", "", 1, 2, 2, "DNF", "-",
// 3) gives "BRAVO, Ben|U12|M||1|2|2|DNF|-|3".
QString Row(const char* name, const char* cls, const char* gender, const char* team, int run, int bib, int start,
            const char* status, const char* time, int rank) {
  return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
      .arg(QString::fromUtf8(name), QString::fromUtf8(cls), QString::fromUtf8(gender), QString::fromUtf8(team))
      .arg(run)
      .arg(bib)
      .arg(start)
      .arg(QString::fromUtf8(status), QString::fromUtf8(time))
      .arg(rank);
}

}  // namespace

TEST_P(FullUpdate, RegisteringCreatesTheEventItsGroupsAndRaces) {
  fFile.SetRace(1, TwoRunGS, rsRun1);
  fFile.AddRacer(1, kAnn);
  // Race 2 has no racers, yet registration must still create its group and one unclassed race.
  fFile.SetRace(2, OneRunSL, rsLoadRun1);  // a race without racers
  const int id = Register();
  ASSERT_GT(id, 0);
  // The server's new event id is written back into the event file and kept by the module; later
  // queries find the event through it.
  EXPECT_EQ(fFile.EventID(), id);
  EXPECT_EQ(Dm().EventID(), id);
  // State "VT" is known: version 1 stores its name, version 2 the code.
  EXPECT_EQ(Event(QStringLiteral("name, division, state_id, ski_area, show_forerunners")),
            QStringLiteral("Winter Cup|Eastern Division|%1|Pico|f")
                .arg(GetParam() == 1 ? QStringLiteral("Vermont") : QStringLiteral("VT")));
  EXPECT_EQ(Event(QStringLiteral("date_start, date_end")), QStringLiteral("2027-01-16 10:00:00|2027-01-17 00:00:00"));
  // One group row is expected per race in the file, taken in id order and tied to each race
  // through its RacePodexID.
  const QStringList groups = fServer.Query(
      fDbName, QStringLiteral("SELECT id, type_id, course, number_of_runs, first_run_time, second_run_time, "
                              "current_run FROM race_info_racegroup WHERE event_id = %1 ORDER BY id")
                   .arg(id));
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0], QStringLiteral("%1|Giant Slalom|Upper Pike|2|2027-01-16 10:00:00|2027-01-16 13:00:00|1")
                           .arg(fFile.RacePodexID(1)));
  EXPECT_EQ(groups[1], QStringLiteral("%1|Slalom|Lower Pike|1|2027-01-17 00:00:00|2027-01-17 00:00:00|255")
                           .arg(fFile.RacePodexID(2)));
  // The U10 race for race 1, one unclassed race (rank -1) for the empty race 2.
  EXPECT_EQ(ServerRaceRanks(fServer, fDbName, id), (QStringList{"2", "-1"}));
  // Registration sends no racer: the first update does.
  EXPECT_EQ(Runs(), QStringList());
  // The racer's server id stays 0 until an update sends him.
  EXPECT_EQ(fFile.RacerRPID(1), 0);
}

// Each case builds race 1, registers, pushes (the steps), and lists the server's run rows.
TEST_P(FullUpdate, WhatTheServerHolds) {
  struct TCase {
    const char* name;
    std::function<void(FullUpdate&)> steps;
    QStringList rows;
    QStringList ranks;
  };
  // Each case runs on its own fresh database, so ids and counts never carry over between cases.
  const TCase cases[] = {
      {"U10, U12 and two unknown classes sharing the NC race",
       [](FullUpdate& t) {
         t.fFile.SetRace(1, TwoRunGS, rsRun1);
         for (const TTestRacer& r : {kAnn, kBen, kCy, kDee}) t.fFile.AddRacer(1, r);
         t.Register();
         t.Push();
       },
       {Row("ALPHA, Ann", "U10", "F", "PICO", 1, 1, 1, "FINISHED", "01:01.230", 2),
        Row("BRAVO, Ben", "U12", "M", "", 1, 2, 2, "DNF", "-", 3),
        Row("CHARLIE, Cy", "NC", "M", "", 1, 3, 3, "DNS", "-", 0),
        Row("DELTA, Dee", "NC", "M", "", 1, 4, 4, "FINISHED", "01:10.500", 0)},
       {"0", "2", "3"}},
      {"a scored race sends everyone into its rank 0 race",
       [](FullUpdate& t) {
         // The extra true argument makes the race scored. The expected rows put every racer at
         // rank 0, whatever the class.
         t.fFile.SetRace(1, TwoRunGS, rsRun1, true);
         for (const TTestRacer& r : {kAnn, kBen, kCy}) t.fFile.AddRacer(1, r);
         t.Register();
         t.Push();
       },
       {Row("ALPHA, Ann", "U10", "F", "PICO", 1, 1, 1, "FINISHED", "01:01.230", 0),
        Row("BRAVO, Ben", "U12", "M", "", 1, 2, 2, "DNF", "-", 0),
        Row("CHARLIE, Cy", "NC", "M", "", 1, 3, 3, "DNS", "-", 0)},
       {"0"}},
      {"start number 0 in run 2 deletes the run-2 row",
       [](FullUpdate& t) {
         t.fFile.SetRace(1, TwoRunGS, rsRun1);
         TTestRacer ann = kAnn;
         ann.start2 = 5;
         const int a = t.fFile.AddRacer(1, ann);
         t.Register();
         t.Push();
         EXPECT_EQ(t.Runs().size(), 2);
         // Setting run 2's start number to 0 after the first push must delete the run-2 row
         // already on the server. The check just above confirms that row was there.
         t.fFile.SetRun(1, a, 2, 0, TRacerState::DNS, -1);
         t.Push();
       },
       {Row("ALPHA, Ann", "U10", "F", "PICO", 1, 1, 1, "FINISHED", "01:01.230", 2)},
       {"2"}},
      {"two newcomers in run 2 get both runs under their own racer",
       [](FullUpdate& t) {
         // Run 2 is under way (rsRun2), and each push names race 1, run 2.
         t.fFile.SetRace(1, TwoRunGS, rsRun2);
         TTestRacer ann = kAnn;
         ann.start2 = 1;
         ann.state2 = TRacerState::Timed;
         ann.seconds2 = 62;
         t.fFile.AddRacer(1, ann);
         t.Register();
         t.Push(1, 2);
         for (const char* name : {"ECHO, Eve", "FOXTROT, Fay"}) {
           // The first letter picks the values: Eve gets bib 5 and 65 s, Fay bib 6 and 66 s.
           // start2 = bib + 10 gives the run-2 starts 15 and 16 seen in the rows.
           TTestRacer n = Racer(name, "U12", name[0] == 'E' ? 5 : 6, TRacerState::Timed, name[0] == 'E' ? 65 : 66);
           n.start2 = n.bib + 10;
           n.gender = Women;
           t.fFile.AddRacer(1, n);
         }
         const TUpdateEventResult r = t.Push(1, 2);
         // Two new racers with two runs each give 2 racer inserts and 4 run inserts. Ann's rows
         // from the first push are left alone.
         EXPECT_EQ(r.racerChanges.inserted, 2);
         EXPECT_EQ(r.runChanges.inserted, 4);
         // Each newcomer is one server racer holding both of its runs.
         EXPECT_EQ(t.fServer.Query(t.fDbName, QStringLiteral("SELECT r.name, count(*), count(DISTINCT i.racer_id) "
                                                             "FROM race_info_racerraceinfo i JOIN race_info_racer r "
                                                             "ON r.id = i.racer_id GROUP BY r.name ORDER BY r.name")),
                   (QStringList{"ALPHA, Ann|2|1", "ECHO, Eve|2|1", "FOXTROT, Fay|2|1"}));
       },
       {Row("ALPHA, Ann", "U10", "F", "PICO", 1, 1, 1, "FINISHED", "01:01.230", 2),
        Row("ALPHA, Ann", "U10", "F", "PICO", 2, 1, 1, "FINISHED", "01:02.000", 2),
        Row("ECHO, Eve", "U12", "F", "", 1, 5, 5, "FINISHED", "01:05.000", 3),
        Row("ECHO, Eve", "U12", "F", "", 2, 5, 15, "WAITING", "-", 3),
        Row("FOXTROT, Fay", "U12", "F", "", 1, 6, 6, "FINISHED", "01:06.000", 3),
        Row("FOXTROT, Fay", "U12", "F", "", 2, 6, 16, "WAITING", "-", 3)},
       {"2", "3"}},
      {"waiting racers become DNS when the run is closed",
       [](FullUpdate& t) {
         t.fFile.SetRace(1, TwoRunGS, rsRun1);
         TTestRacer ann = kAnn, cy = kCy;
         ann.start2 = 2;
         cy.start2 = 1;
         t.fFile.AddRacer(1, ann);
         t.fFile.AddRacer(1, cy);
         t.Register();
         t.Push(1, 1);
         // With run 1 still open, Cy has no run-1 time and shows WAITING, as do both run-2 rows.
         EXPECT_EQ(t.Runs(), (QStringList{Row("ALPHA, Ann", "U10", "F", "PICO", 1, 1, 1, "FINISHED", "01:01.230", 2),
                                          Row("ALPHA, Ann", "U10", "F", "PICO", 2, 1, 2, "WAITING", "-", 2),
                                          Row("CHARLIE, Cy", "NC", "M", "", 1, 3, 3, "WAITING", "-", 0),
                                          Row("CHARLIE, Cy", "NC", "M", "", 2, 3, 1, "WAITING", "-", 0)}));
         // Closing run 1 (run -1) turns Cy's waiting run-1 row into DNS, while both run-2 rows
         // stay WAITING.
         t.Push(1, -1);
       },
       {Row("ALPHA, Ann", "U10", "F", "PICO", 1, 1, 1, "FINISHED", "01:01.230", 2),
        Row("ALPHA, Ann", "U10", "F", "PICO", 2, 1, 2, "WAITING", "-", 2),
        Row("CHARLIE, Cy", "NC", "M", "", 1, 3, 3, "DNS", "-", 0),
        Row("CHARLIE, Cy", "NC", "M", "", 2, 3, 1, "WAITING", "-", 0)},
       {"0", "2"}},
      {"a racer whose class changed moves to the class's race, keeping his id",
       [](FullUpdate& t) {
         t.fFile.SetRace(1, TwoRunGS, rsRun1);
         const int a = t.fFile.AddRacer(1, kAnn);
         t.fFile.AddRacer(1, kBen);
         t.fFile.AddRacer(1, Racer("ZULU, Zed", "U10", 9, TRacerState::DNF));
         t.Register();
         t.Push();
         const int id = t.fFile.RacerRPID(a);
         // Moving Ann from U10 to U12 and giving her a team must move her run row from the rank-2
         // race to the rank-3 race. Zed keeps the U10 race in use.
         t.fFile.Db().Exec(u"UPDATE Racers SET AgeClass = 'U12', Team = 'MRG' WHERE RacerID = ?", a);
         const TUpdateEventResult r = t.Push();
         // The racer is updated in place: same server id, one racer change and one run change,
         // with nothing inserted.
         EXPECT_EQ(t.fFile.RacerRPID(a), id);
         EXPECT_EQ(r.racerChanges.updated, 1);
         EXPECT_EQ(r.runChanges.updated, 1);
       },
       {Row("ALPHA, Ann", "U12", "F", "MRG", 1, 1, 1, "FINISHED", "01:01.230", 3),
        Row("BRAVO, Ben", "U12", "M", "", 1, 2, 2, "DNF", "-", 3),
        Row("ZULU, Zed", "U10", "M", "", 1, 9, 9, "DNF", "-", 2)},
       {"2", "3"}},
      {"one class: one race, no id block asked",
       [](FullUpdate& t) {
         // The race is still loading run 1 (rsLoadRun1), so Ben's DNS is sent as WAITING. His U12
         // class alone gives a single race of rank 3.
         t.fFile.SetRace(1, TwoRunGS, rsLoadRun1);
         TTestRacer ben = kBen;
         ben.state1 = TRacerState::DNS;
         t.fFile.AddRacer(1, ben);
         t.Register();
         t.Push();
       },
       {Row("BRAVO, Ben", "U12", "M", "", 1, 2, 2, "WAITING", "-", 3)},
       {"3"}},
      {"a deleted racer leaves the server",
       [](FullUpdate& t) {
         t.fFile.SetRace(1, TwoRunGS, rsRun1);
         t.fFile.AddRacer(1, kAnn);
         const int b = t.fFile.AddRacer(1, kBen);
         t.Register();
         t.Push();
         // A racer is deleted by setting the Deleted flag in RaceData, not by removing the row.
         // The next push must still remove him from the server.
         t.fFile.Db().Exec(u"UPDATE RaceData SET Deleted = 1 WHERE RacerID = ?", b);
         t.Push();
       },
       {Row("ALPHA, Ann", "U10", "F", "PICO", 1, 1, 1, "FINISHED", "01:01.230", 2)},
       {"2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh database and event file per case.
    fDm.reset();
    fDbName = fServer.CreateDatabase(GetParam());
    fFile.Recreate();
    c.steps(*this);
    EXPECT_EQ(Runs(), c.rows);
    EXPECT_EQ(ServerRaceRanks(fServer, fDbName, fFile.EventID()), c.ranks);
  }
}

TEST_P(FullUpdate, UnchangedResendWritesNothing) {
  fFile.SetRace(1, TwoRunGS, rsRun1);
  for (const TTestRacer& r : {kAnn, kBen, kCy, kDee}) fFile.AddRacer(1, r);
  fFile.SetRace(2, OneRunSL, rsLoadRun1);
  Register();
  // Four racers with one run row each give 4 run inserts. Cy and Dee share the NC race.
  const TUpdateEventResult first = Push();
  EXPECT_EQ(first.racerChanges.inserted, 4);
  EXPECT_EQ(first.runChanges.inserted, 4);
  EXPECT_EQ(first.runs, 8);  // both runs of each racer
  const QStringList before = ServerState(fServer, fDbName, fFile.EventID());
  const QString ids = fFile.ServerIDs();
  // A second push with nothing changed must not insert, update or delete anything. The server
  // state and the ids in the file stay the same.
  const TUpdateEventResult again = Push();
  EXPECT_EQ(again.racerChanges.inserted + again.racerChanges.updated + again.racerChanges.deleted, 0);
  EXPECT_EQ(again.runChanges.inserted + again.runChanges.updated + again.runChanges.deleted, 0);
  EXPECT_EQ(ServerState(fServer, fDbName, fFile.EventID()), before);
  EXPECT_EQ(fFile.ServerIDs(), ids);
  // The bulk tables are left empty.
  EXPECT_EQ(fServer.Value(fDbName, "SELECT (SELECT count(*) FROM update_racers) + (SELECT count(*) FROM "
                                   "update_racerraceinfo)"),
            QStringLiteral("0"));
}

TEST_P(FullUpdate, StateCodeIsAValueNeverSql) {
  fFile.SetRace(1, TwoRunGS, rsRun1);
  fFile.AddRacer(1, kAnn);
  // The state code and the event name carry quotes and SQL text. Only the stored values show that
  // they were bound as data.
  const QString hostile = QStringLiteral("x' OR '1'='1");
  fFile.SetRegistration(QStringLiteral("Bob's \"Cup\"; DROP TABLE race_info_state --"), hostile);
  // The state table is counted before and after registration to show that no row was added or
  // dropped.
  const QString states = fServer.Value(fDbName, QStringLiteral("SELECT count(*) FROM race_info_state"));
  Register();
  // The registration keeps two characters of a state: "x'" reaches the server as a value.
  EXPECT_EQ(Event(QStringLiteral("name, state_id")),
            QStringLiteral("Bob's \"Cup\"; DROP TABLE race_info_state --|%1")
                .arg(GetParam() == 1 ? QStringLiteral("x'") : QStringLiteral("NIL")));
  EXPECT_EQ(fServer.Value(fDbName, QStringLiteral("SELECT count(*) FROM race_info_state")), states);
}

// Deleting the event removes every server row of the event and clears the event, race and racer
// ids in the event file.
TEST_P(FullUpdate, DeleteEventRemovesEverythingAndClearsTheIds) {
  fFile.SetRace(1, TwoRunGS, rsRun1);
  const int a = fFile.AddRacer(1, kAnn);
  fFile.AddRacer(1, kBen);
  const int id = Register();
  Push();
  ASSERT_GT(fFile.RacerRPID(a), 0);
  Dm().DeleteEvent();
  EXPECT_EQ(Dm().EventID(), 0);
  // After the delete, the event id reads 0 and the race and racer ids are empty.
  EXPECT_EQ(fFile.ServerIDs(), QStringLiteral("0 race1= racer1= racer2="));
  const QString e = QString::number(id);
  EXPECT_EQ(fServer.Value(fDbName, "SELECT (SELECT count(*) FROM race_info_event WHERE id = " + e +
                                       ") + (SELECT count(*) FROM race_info_racegroup) + (SELECT count(*) FROM "
                                       "race_info_race) + (SELECT count(*) FROM race_info_racer) + (SELECT count(*) "
                                       "FROM race_info_racerraceinfo)"),
            QStringLiteral("0"));
  // Not registered any more: an update sends nothing.
  EXPECT_EQ(Push().eventID, 0);
}

TEST_P(FullUpdate, EventFileFaultsAreReported) {
  // In each case the file is damaged after a good register and push. The push must then fail with
  // the given message and leave the server as it was.
  struct TCase {
    const char* name;
    std::function<void(FullUpdate&)> damage;
    std::function<TUpdateEventResult(FullUpdate&)> push;
    QString message;
  };
  const TCase cases[] = {
      {"run data without a race entry",
       [](FullUpdate& t) {
         const int b = t.fFile.AddRacer(1, kBen);
         // Removing Ben's RaceData row leaves his run data without a race entry; the message names
         // racer id 2.
         t.fFile.Db().Exec(u"DELETE FROM RaceData WHERE RacerID = ?", b);
       },
       [](FullUpdate& t) { return t.Push(); }, FormatMsg(TMsg::RpOrphanedRunData, {2})},
      {"run data without a racer",
       [](FullUpdate& t) {
         const int b = t.fFile.AddRacer(1, kBen);
         // Removing Ben from Racers leaves run data that points at no racer.
         t.fFile.Db().Exec(u"DELETE FROM Racers WHERE RacerID = ?", b);
       },
       [](FullUpdate& t) { return t.Push(); }, FormatMsg(TMsg::RpRacerNotFound, {2})},
      {"a class without a race when the run is closed",
       [](FullUpdate& t) {
         t.fFile.AddRacer(1, kBen);
         // Ben's U12 class is added after registration created the races for U10 only. Closing the
         // run with Push(1, -1) then finds no race for U12.
         t.fFile.SetRace(1, TwoRunGS, rsRun1);
       },
       [](FullUpdate& t) { return t.Push(1, -1); },
       FormatMsg(TMsg::RpAgeClassNoRace, {QStringLiteral("U12")})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fDm.reset();
    fDbName = fServer.CreateDatabase(GetParam());
    fFile.Recreate();
    fFile.AddRacer(1, kAnn);
    Register();
    Push();
    const QStringList before = ServerState(fServer, fDbName, fFile.EventID());
    c.damage(*this);
    EXPECT_EQ(FailureOf<ERemoteDM>([&] { c.push(*this); }), c.message);
    // The failed push must leave no partial write on the server.
    EXPECT_EQ(ServerState(fServer, fDbName, fFile.EventID()), before);
  }
}

// Runs every FullUpdate test against schema 1 and schema 2; the name generator labels them "v1"
// and "v2".
INSTANTIATE_TEST_SUITE_P(Schema, FullUpdate, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "v" + std::to_string(info.param); });
