/*
 * Tests of TSkiRacerDB against real files, with one new file per fixture test. Most checks go two
 * ways: through the object under test, and through a second raw TSqliteConnection that shows what
 * is actually stored. Open() drops the object and builds a new one on the same path, so later
 * reads come from the file and not from the object's memory. Announcements are caught by a
 * TEventRecorder created just before the call that should fire them. Failures are compared as full
 * message text built by the same formatter the code uses. The tests cover races, racers, times,
 * transactions, deletion, refusals with rollback, older formats, copy mode and reader connections.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "OldFormatFixtures.h"
#include "SkiRacerDBTestUtil.h"
#include "common/Assert.h"
#include "common/Format.h"

namespace {

// Builds the expected error text with FormatMsg, the same formatting the thrown messages use, so
// whole messages can be compared exactly.
QString Msg(TMsg id, std::initializer_list<TFmtArg> args = {}) {
  return FormatMsg(id, args);
}

// Turns a Latin-1 time-of-day literal into the TDateTime that the stored time columns hold, using
// the same parser the database code uses.
TDateTime Tod(const char* text) {
  return StrToRunTime(QString::fromLatin1(text));
}

// Fixture with one new file per test and one TSkiRacerDB open on it, on the main thread's shared
// connection.
class SkiRacerDBTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  // Every test starts on a new file from NewFile, with the object already open on its first race.
  void SetUp() override {
    fPath = NewFile();
    Open();
  }

  // Reset comes first, so the old object is destroyed and its closing writes are done before the
  // new object reads the file. With make_unique alone, both objects would be alive at once, and
  // the new one would start before the old one's bookkeeping was written.
  void Open() {
    fDb.reset();
    fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
  }

  // A second connection to the file, to look at it as it is on disk.
  TSqliteConnection Peek() { return TSqliteConnection(fPath, TSqliteOpenMode::ReadWrite); }

  // Reads the table through a separate connection, so only committed rows show. ORDER BY 1 makes
  // two dumps comparable whatever order the rows come back in.
  TRows Dump(const QString& table) {
    TSqliteConnection db = Peek();
    return RowsOf(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
  }

  // Everything a racer write can touch.
  std::vector<TRows> DumpRacers() { return {Dump("Racers"), Dump("RaceData"), Dump("RunData")}; }

  // The false flag means a bib that is already entered keeps its stored start number;
  // AddingRacersEdgeCases shows both settings.
  int Add(TSkiRacerRecord r) { return fDb->AddSkiRacer(r, false); }

  // Path of the file under test; it stays the same across Open() calls.
  QString fPath;
  // Owner of the object under test; Open() and the tests reset it to close the file.
  std::unique_ptr<TSkiRacerDB> fDb;
};

// ---- the file and its races

TEST_F(SkiRacerDBTest, NewFileOpensOnItsFirstRaceAndReopensOnTheLastCurrentRace) {
  // A new file starts with exactly one race (ID 1): USSA level, not scored, dated tomorrow,
  // current file version, no racers.
  EXPECT_EQ(fDb->RaceCount(), 1);
  EXPECT_EQ(fDb->RaceID(), 1);
  EXPECT_EQ(fDb->RaceLevel(), "USSA");
  EXPECT_FALSE(fDb->Scored());
  EXPECT_EQ(DateTimeToDate(fDb->RaceDate()), QDate::currentDate().addDays(1));
  EXPECT_EQ(fDb->SkiFileVersion(), sfv3s20);
  EXPECT_EQ(fDb->NumberOfRacers(), 0);

  // New races take the next free IDs, 2 and 3.
  EXPECT_EQ(fDb->AddRace(), 2);
  EXPECT_EQ(fDb->AddRace(), 3);
  EXPECT_EQ(fDb->RaceID(), 1);  // adding does not switch
  fDb->SetRaceID(3);
  // Destroying the object writes the closing bookkeeping. The MemVars table then holds 5 rows,
  // including the current race ID, the file name and the last update time.
  fDb.reset();
  EXPECT_EQ(Dump("MemVars").size(), 5u);
  TSqliteConnection db = Peek();
  EXPECT_EQ(db.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = 'LastRaceID'"), "3");
  EXPECT_EQ(db.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = 'FileName'"), "race.db3");
  // The last update stamp has to parse in exactly this day-first format.
  EXPECT_TRUE(QDateTime::fromString(*db.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = 'LastUpdate'"),
                                    "dd.MM.yyyy hh:mm:ss")
                  .isValid());

  // Reopening goes back to race 3, the race that was current at close. Race indexes start at zero:
  // index 2 is race ID 3, and index 1 is race ID 2.
  Open();
  EXPECT_EQ(fDb->RaceID(), 3);
  EXPECT_EQ(fDb->RaceIndexOf(3), 2);
  EXPECT_EQ(fDb->GetRaceID(1), 2);
}

TEST_F(SkiRacerDBTest, MissingFilesAndTheSharedInstance) {
  const QString missing = PathOf("missing.db3");
  // Opening a path that does not exist fails with the schema-missing message, which names that
  // path.
  try {
    TSkiRacerDB db(missing, dmOpenReadWrite);
    FAIL() << "opened a missing file";
  } catch (const ERacerStreamFailed& e) {
    EXPECT_EQ(e.Message(), Msg(TMsg::SchemaFileMissing, {missing}));
  }

  // Instance hands back one shared object per path. It refuses a create mode, and it refuses a
  // second file while the first is held.
  TSkiRacerDB& a = TSkiRacerDB::Instance(fPath);
  TSkiRacerDB& b = TSkiRacerDB::Instance(fPath);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(FailureOf([&] { TSkiRacerDB::Instance(fPath, dmCreateBlank); }),
            Msg(TMsg::DbInstanceCannotCreate));
  EXPECT_EQ(FailureOf([&] { TSkiRacerDB::Instance(NewFile("other.db3")); }), Msg(TMsg::DbInstanceOtherFile));
  // Objects on the main thread share one connection: what one writes the other reads.
  EXPECT_EQ(&a.RaceDB(), &fDb->RaceDB());
  Add(MakeRacer("7", "SHARED, One"));
  EXPECT_EQ(a.GetSkiRacer("7").GetName(), "SHARED, One");
  // Instance is reference counted. Two Instance calls make 2; one release and one more Instance
  // keep it at 2; two releases bring it to 0. A further release still raises no failure.
  TSkiRacerDB::ReleaseInstance();
  EXPECT_EQ(&TSkiRacerDB::Instance(fPath), &a);  // counted twice again
  TSkiRacerDB::ReleaseInstance();
  TSkiRacerDB::ReleaseInstance();
  EXPECT_EQ(FailureOf([&] { TSkiRacerDB::ReleaseInstance(); }), "");
}

TEST_F(SkiRacerDBTest, RaceInformationRoundTripsEveryFieldAndItsAppliedPenalties) {
  // Every field of the race record is set to a value different from the new-file default, so a
  // field that is lost on save or load makes the comparison fail.
  TFISRaceInfoRecord info = fDb->GetRaceInfo();
  TSkiRaceInfoRecord& ri = info.friRaceInfo;
  ri.SetGoverningBody("U.S. Ski Association");
  ri.SetGoverningAbbr("USSA");
  ri.SetCountry("USA");
  ri.SetState("VT");
  ri.SetDivision("Eastern");
  // The apostrophe checks that values are bound as parameters and do not break the SQL.
  ri.SetClub("O'Brien Ski Club");  // a quote in a value
  ri.SetSkiArea("Stowe");
  ri.SetTimer("Alge Timy");
  ri.SetRaceName("Spring Cup");
  ri.SetRaceLevel("USSA");
  ri.riScored = true;
  ri.riRunOrder = roBibbo;
  ri.riBibboSeed = 20;
  ri.riRaceType = TwoRunSL;
  ri.riRaceDate = DateToDateTime(QDate(2025, 3, 14));
  ri.riRaceFee = *Currency::FromText(u"35.50");
  ri.riRaceGender = Men;
  ri.SetUSSACode("U1234");
  ri.SetUSSAOverride("12.34");
  ri.SetFISCode("5678");
  ri.SetFISOverride("56.78");
  ri.SetCourseName("Nosedive");
  ri.SetCourseHomologation("1234/56/78");
  ri.riStartElevation = 1200;
  ri.riFinishElevation = 1000;
  ri.riRaceState = rsRun1;
  ri.riRun2Count = 30;
  info.friTopSeed = 7;
  info.SetFISList("FIS2525");
  info.SetUSSAList("NAT2525");
  info.friApplied = *Currency::FromText(u"12.34");
  info.friMaxSeedPts = 400;
  info.friFValue = 730;
  info.friZValue = *Currency::FromText(u"-5.5");
  info.friCatAdder = 8;
  info.SetSSLink("C:\\Races\\spring.xml");
  info.friTD.SetName("DELEGATE, Tom");
  info.friTD.SetUSSANum("X123456");
  info.friTD.SetFISNum("1234");
  info.friPacketMgr.SetName("PACKET, Pam");
  info.SetPacketPhone("802-555-0100");
  info.friRunData[0] = {Tod("10:00:00"), 55, 53};
  info.friRunData[1] = {Tod("13:00:00"), 57, 55};
  info.SetWeather("Sunny");
  info.SetSnow("Hard");
  info.friTempStart = -12;
  info.friTempFinish = -5;
  info.friCrsLength = 480;
  info.friAutoUSSAExport = true;

  // The recorder sees exactly one race-info event, carrying the saved record and its F value.
  TEventRecorder events;
  fDb->SetRaceInfo(0, info);
  ASSERT_EQ(events.fSeen.size(), 1u);
  EXPECT_EQ(events.fSeen[0].event.Kind, fekRaceInfo);
  EXPECT_EQ(events.fSeen[0].event.RaceInfo, ri);
  EXPECT_EQ(events.fSeen[0].event.FValue, 730);
  EXPECT_EQ(fDb->FISRaceInfo(), info);
  // The description is built from gender, race type, USSA code and race date.
  EXPECT_EQ(fDb->GetRaceDescription(0), "M SL U1234 2025-03-14");

  Open();
  EXPECT_EQ(fDb->GetRaceInfo(), info);
  // For a USSA-level race, the race code is the USSA code and the points list is the USSA list.
  EXPECT_EQ(fDb->RaceCode(), "U1234");
  EXPECT_EQ(fDb->PointsList(), "NAT2525");
  TSqliteConnection db = Peek();
  // The stored applied columns come from the two override texts, "12.34" and "56.78". Both are
  // kept as numbers.
  EXPECT_EQ(RowsOf(db, "SELECT USSAApplied, FISApplied FROM RaceInfo"), (TRows{{12.34, 56.78}}));

  // A FIS race: the applied penalty is the FIS one; an empty override is no penalty.
  ri.SetRaceLevel("World Cup");
  ri.SetUSSAOverride("");
  info.friApplied = *Currency::FromText(u"20");
  fDb->SetRaceInfo(0, info);
  EXPECT_EQ(RowsOf(db, "SELECT USSAApplied, FISApplied FROM RaceInfo"), (TRows{{QVariant(), 20.0}}));
  Open();
  // Read back from the file, the FIS override shows the applied 20 with two decimals, and the race
  // code switches to the FIS code.
  EXPECT_EQ(fDb->GetRaceInfo().friRaceInfo.GetFISOverride(), "20.00");
  EXPECT_EQ(fDb->GetRaceInfo().friRaceInfo.GetUSSAOverride(), "");
  EXPECT_EQ(fDb->AppliedPenalty(), *Currency::FromText(u"20"));
  EXPECT_EQ(fDb->RaceCode(), "5678");
}

TEST_F(SkiRacerDBTest, AFreshRaceSavedUnchangedKeepsItsNullColumns) {
  // The row of the new race still holds NULLs; the dump taken here is compared after the save.
  const TRows before = Dump("RaceInfo");
  const TFISRaceInfoRecord info = fDb->GetRaceInfo();
  // NULL reads as each column's marker, also where the field cannot hold it as such.
  EXPECT_EQ(info.friRaceInfo.riStartElevation, -1);
  EXPECT_EQ(info.friRaceInfo.riRun2Count, 0);
  EXPECT_EQ(info.friTempStart, kNoTemperature);
  EXPECT_EQ(info.friRunData[0].rrdGates, -1);
  EXPECT_EQ(info.friRunData[1].rrdStartTime, NoTime);
  EXPECT_EQ(info.friApplied, kNoApplied);
  // Saving those markers unchanged must write NULL back, so the row is byte-for-byte what it was.
  fDb->SetRaceInfo(0, info);
  EXPECT_EQ(Dump("RaceInfo"), before);
}

TEST_F(SkiRacerDBTest, ARefusedRaceInformationChangesNeitherFileNorMemory) {
  // Each case breaks one rule, and the matching constraint message is expected.
  struct TCase {
    const char* what;
    void (*change)(TFISRaceInfoRecord&);
    TMsg message;
  };
  const TCase cases[] = {
      {"top seed 0", [](TFISRaceInfoRecord& i) { i.friTopSeed = 0; }, TMsg::CvTopSeed},
      {"100 gates", [](TFISRaceInfoRecord& i) { i.friRunData[0].rrdGates = 100; }, TMsg::CvRun1Gates},
      {"no turns", [](TFISRaceInfoRecord& i) { i.friRunData[1].rrdTurns = 0; }, TMsg::CvRun2Turns},
      {"z value", [](TFISRaceInfoRecord& i) { i.friZValue = *Currency::FromText(u"100"); }, TMsg::CvZValue},
      {"no level", [](TFISRaceInfoRecord& i) { i.friRaceInfo.SetRaceLevel(""); }, TMsg::CvRaceLevelBlank},
      {"bibbo seed", [](TFISRaceInfoRecord& i) { i.friRaceInfo.riBibboSeed = 0; }, TMsg::CvBibboSeed},
      {"temperature", [](TFISRaceInfoRecord& i) { i.friTempFinish = 100; }, TMsg::CvTempFinish},
      {"course length", [](TFISRaceInfoRecord& i) { i.friCrsLength = 10000; }, TMsg::CvCourseLength},
      {"f value", [](TFISRaceInfoRecord& i) { i.friFValue = 0; }, TMsg::CvFValue},
  };
  const TRows before = Dump("RaceInfo");
  const TFISRaceInfoRecord kept = fDb->FISRaceInfo();
  TEventRecorder events;
  for (const TCase& c : cases) {
    TFISRaceInfoRecord info = kept;
    // The name change comes along with every broken rule, so a save that applied part of the
    // record before refusing it would show up.
    info.friRaceInfo.SetRaceName("Changed");
    c.change(info);
    try {
      fDb->SetRaceInfo(0, info);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const EConstraintViolation& e) {
      EXPECT_EQ(e.Message(), MsgText(c.message)) << c.what;
    }
    // After each refusal the record in memory is still the kept one, and no transaction is left
    // open.
    EXPECT_EQ(fDb->FISRaceInfo(), kept) << c.what;
    EXPECT_FALSE(fDb->InTransaction()) << c.what;
  }
  // Nothing reached the file, and no event was sent for any refused save.
  EXPECT_EQ(Dump("RaceInfo"), before);
  EXPECT_TRUE(events.fSeen.empty());
}

TEST_F(SkiRacerDBTest, AddRaceCopiesTheCurrentRaceAndDeleteRaceTakesEverythingOfIt) {
  TFISRaceInfoRecord info = fDb->GetRaceInfo();
  info.friRaceInfo.SetRaceName("Spring Cup");
  info.friRaceInfo.SetRaceLevel("Nor Am");
  info.friRaceInfo.riScored = true;
  info.friRaceInfo.SetCourseName("Nosedive");
  info.friRaceInfo.SetCourseHomologation("H-1");
  info.friRaceInfo.riStartElevation = 1500;
  info.friRaceInfo.SetUSSACode("U99");
  info.friTopSeed = 10;
  fDb->SetRaceInfo(0, info);

  // AddRace copies the current race but does not switch to it.
  const int race2 = fDb->AddRace();
  EXPECT_EQ(fDb->RaceID(), 1);
  EXPECT_EQ(fDb->RaceCount(), 2);
  TSqliteConnection db = Peek();
  // The copy keeps name, level, scored flag, course, homologation and start elevation. It does not
  // carry over the USSA code. Its top seed reads 15, not the 10 that was set, and its date is
  // tomorrow.
  EXPECT_EQ(RowsOf(db,
                   "SELECT RaceName, RaceLevel, Scored, CourseName, Homologation, StartElev, FinishElev, "
                   "USSACode, TopSeed, RaceDate FROM RaceInfo WHERE RaceID = 2"),
            (TRows{{"Spring Cup", "Nor Am", 1LL, "Nosedive", "H-1", 1500LL, QVariant(), QVariant(), 15LL,
                    QDate::currentDate().addDays(1).toString(Qt::ISODate)}}));

  fDb->SetRaceID(race2);
  Add(MakeRacer("1", "ONE, Racer"));
  Add(MakeRacer("2", "TWO, Racer"));
  // Forerunner and timing rows are inserted straight into the file, so DeleteRace has to clear
  // those tables as well as racers.
  db.Exec(
      u"INSERT INTO Forerunners (RaceID, RunNumber, ForerunnerNum, ForerunnerBib, Name) VALUES (2, 1, 0, "
      u"'FA', 'F')");
  db.Exec(
      u"INSERT INTO TimingData (RaceID, RunNumber, Timer, TimerEvent, TimeOfDay) VALUES (2, 1, 'A', 0, 0.5)");
  // Deleting the current race moves back to race 1, and no row with race ID 2 is left in any of
  // the four tables.
  fDb->DeleteRace(race2);
  EXPECT_EQ(fDb->RaceID(), 1);
  EXPECT_EQ(fDb->RaceCount(), 1);
  EXPECT_EQ(fDb->NumberOfRacers(), 0);
  for (const char* table : {"RaceData", "RunData", "Forerunners", "TimingData"}) {
    EXPECT_EQ(db.QueryInt(QStringLiteral("SELECT count(*) FROM %1 WHERE RaceID = 2").arg(table)), 0) << table;
  }
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RaceInfo"), 1);

  // An unknown race ID and the last remaining race are both refused, and the race count stays at
  // 1.
  EXPECT_EQ(FailureOf([&] { fDb->DeleteRace(9); }), Msg(TMsg::DbRaceNotFound, {9}));
  EXPECT_EQ(FailureOf([&] { fDb->DeleteRace(1); }), Msg(TMsg::DbOnlyRace));
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RaceInfo"), 1);
}

// ---- racers

TEST_F(SkiRacerDBTest, ARacerRoundTripsEveryField) {
  // Start number 5 in run 1, with a quote in the name.
  TSkiRacerRecord r = MakeRacer("12", "O'BRIEN, Pat", 5);
  r.SetTeam("RMSC");
  r.SetAgeClass("U16");
  r.srGender = Women;
  r.SetFISNum("6530123");
  r.SetUSSANum("E123456");
  r.srYearOfBirth = 2008;
  r.SetNation("USA");
  r.srAmtPaid = *Currency::FromText(u"25.00");
  r.SetNote("late entry");
  r.srSnowSeed = true;
  r.srDisabled = true;
  r.srFISPoints[rpSlalom] = 45.67;
  r.srUSSAPoints[rpGiantSlalom] = 120.5;
  TRunTime times;
  // Run 1 goes OnCourse, gets a start, a split and a finish, then becomes Timed. Run 2 is DSQ.
  times.SetRacerState(1, TRacerState::OnCourse);
  times.SetRacerStart(1, "10:00:00.000");
  times.SetRacerSplit(1, 1, "10:00:20.120");
  times.SetRacerState(1, TRacerState::Timed);
  times.SetRacerFinish(1, "10:00:45.678");
  times.SetRacerState(2, TRacerState::DSQ);
  // The record only points at the local run times, which stay alive for the whole test.
  r.srRunTime = &times;
  r.SetDSQGate("12");
  r.SetDSQRule("614.2");

  TEventRecorder events;
  const int racerID = Add(r);
  EXPECT_GT(racerID, 0);
  ASSERT_EQ(events.fSeen.size(), 1u);
  EXPECT_EQ(events.fSeen[0].event.Change, rcAdded);
  EXPECT_EQ(events.fSeen[0].event.Index, racerID);
  EXPECT_TRUE(events.fSeen[0].runTime.Match(times));

  // Reopening forces the record to be read back from the file.
  Open();  // read from the file, not from memory
  const TSkiRacerRecord back = fDb->GetSkiRacer("12");
  EXPECT_TRUE(back.srRunTime->Match(times));
  // The run time is finish minus start, cut to hundredths: 45.678 s shows as "45.67". The split
  // works the same way: 20.120 s shows as "20.12".
  EXPECT_EQ(back.srRunTime->GetRunTime(1), "45.67");
  EXPECT_EQ(back.srRunTime->GetNetSplit(1, 1), "20.12");
  TSkiRacerRecord expected = r;
  // The record given had no run-2 start number, so the one read back is {5, 0}. Its run-time
  // pointer is taken from the result so the two records can be compared whole.
  expected.srStartNums = {5, 0};
  expected.srRunTime = back.srRunTime;
  EXPECT_EQ(back, expected);
  // Bibs are compared as numbers, so " 012 " finds bib 12.
  EXPECT_EQ(fDb->SkiRacerIndex(" 012 "), racerID);  // bibs are numbers
  EXPECT_EQ(fDb->GetStartNumber("12"), 5);
  TSqliteConnection db = Peek();
  // The DSQ gate and rule are stored on the run-2 row, the run that was disqualified. Run 2 has no
  // start number, so its column is NULL.
  EXPECT_EQ(RowsOf(db, "SELECT RunNumber, DSQGate, DSQRule, StartNum FROM RunData ORDER BY RunNumber"),
            (TRows{{1LL, QVariant(), QVariant(), 5LL}, {2LL, "12", "614.2", QVariant()}}));
  // The bib is stored with integer type, not as text.
  EXPECT_EQ(RowsOf(db, "SELECT Bib, typeof(Bib), AmtPaid FROM RaceData"), (TRows{{12LL, "integer", 25.0}}));
}

TEST_F(SkiRacerDBTest, AddingRacersEdgeCases) {
  // The same FIS number twice in one race: the second is refused.
  TSkiRacerRecord smith = MakeRacer("1", "SMITH, John");
  smith.SetFISNum("123");
  Add(smith);
  TSkiRacerRecord again = MakeRacer("2", "SMITH, Johnny");
  again.SetFISNum("123");
  // A second entry in the same race with the same FIS number counts as the same person twice and
  // is refused, naming the new bib.
  EXPECT_EQ(FailureOf([&] { Add(again); }), Msg(TMsg::DbDuplicateAdd, {"2"}));
  // A taken bib is refused as well.
  EXPECT_EQ(FailureOf([&] {
              TSkiRacerRecord other = MakeRacer("1", "OTHER, Person");
              // An add event on a bib that is already taken is refused as well.
              fDb->SetSkiRacerEvent("1", other, rcAdded);
            }),
            Msg(TMsg::DbDuplicateAdd, {"1"}));

  // The same person in another race reuses the Racers row.
  const int race2 = fDb->AddRace();
  fDb->SetRaceID(race2);
  TSkiRacerRecord smith2 = MakeRacer("31", "SMITH, John");
  smith2.SetFISNum("123");
  Add(smith2);
  TSqliteConnection db = Peek();
  // The second race reuses the person row. Each entry gets one row per run: 2 entries make 4 run
  // rows.
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM Racers"), 1);
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RaceData"), 2);
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RunData"), 4);

  // Start number 0 stores a deleted racer, whatever its bib.
  TSkiRacerRecord late = MakeRacer("31", "LATE, Larry", 0);
  fDb->AddSkiRacer(late, false);
  EXPECT_TRUE(late.srIsDeleted);
  // NumberOfRacers counts deleted entries too. The deleted entry does not take bib 31, which still
  // finds Smith.
  EXPECT_EQ(fDb->NumberOfRacers(), 2);
  EXPECT_TRUE(fDb->GetRaceEntry(2).srIsDeleted);
  EXPECT_EQ(fDb->SkiRacerIndex("31"), db.QueryInt(u"SELECT RacerID FROM Racers WHERE Name = 'SMITH, John'"));

  // The bib of a racer already entered: his stored entry stays; the record learns its start.
  fDb->SetRaceID(1);
  TSkiRacerRecord same = MakeRacer("1", "SOMEBODY, Else", 44);
  // Adding an existing bib returns 0 and leaves the stored person alone. With false, the caller's
  // record is given the stored start number (1). With true, the record's 44 is stored instead.
  EXPECT_EQ(fDb->AddSkiRacer(same, false), 0);
  EXPECT_EQ(same.srStartNumber, 1);
  EXPECT_EQ(fDb->GetSkiRacer("1").GetName(), "SMITH, John");
  // ... or takes the record's start number.
  same.srStartNumber = 44;
  EXPECT_EQ(fDb->AddSkiRacer(same, true), 0);
  EXPECT_EQ(fDb->GetStartNumber("1"), 44);
}

TEST_F(SkiRacerDBTest, RacerNumberTenThousandIsRefused) {
  {
    TSqliteConnection db = Peek();
    // 9998 entries go in behind the object's back, so a refresh is needed before its list counts
    // them.
    InsertRacersDirectly(db, 1, 9998);
  }
  fDb->ForceViewRefresh();
  // Entry number 9999 is the last one accepted. The next add is refused, and the count does not
  // change.
  Add(MakeRacer("99998", "LAST, One", 9999));
  EXPECT_EQ(fDb->NumberOfRacers(), 9999);
  EXPECT_EQ(FailureOf([&] { Add(MakeRacer("99999", "ONE, Toomany", 10000)); }), Msg(TMsg::DbMaxRacers));
  EXPECT_EQ(fDb->NumberOfRacers(), 9999);
}

TEST_F(SkiRacerDBTest, FinishStaysOnCourseUntilPostedWithTheSameRunTime) {
  Add(MakeRacer("8", "FAST, Freddy", 1));
  TEventRecorder events;
  // A start time puts the run on course.
  fDb->SetStartTime("8", false, "10:15:00.00", 1);
  EXPECT_EQ(fDb->GetRunTime("8")->GetRacerState(1), TRacerState::OnCourse);

  // The finish computes the run time but keeps the state OnCourse until the time is posted.
  // 1:05.436 s is cut to "1:05.43".
  fDb->SetFinishTime("8", false, "10:16:05.436", 1);
  TRunTime* t = fDb->GetRunTime("8");
  EXPECT_EQ(t->GetRacerState(1), TRacerState::OnCourse);
  const TDateTime computed = t->RunResult()[1];
  EXPECT_EQ(RunTimeToHundredths(computed), "1:05.43");
  // A separate connection already sees the computed time, so the finish was committed without an
  // explicit commit.
  TSqliteConnection db = Peek();  // committed
  EXPECT_EQ(RowsOf(db, "SELECT RacerState, RunTime FROM RunData WHERE RunNumber = 1"),
            (TRows{{static_cast<qlonglong>(TRacerState::OnCourse), computed}}));

  // Posting only changes the state to Timed; the run time stays exactly the one computed at the
  // finish.
  fDb->PostRunTime("8", false, 1);
  t = fDb->GetRunTime("8");
  EXPECT_EQ(t->GetRacerState(1), TRacerState::Timed);
  EXPECT_EQ(t->RunResult()[1], computed);
  EXPECT_EQ(t->GetRunTime(1), "1:05.43");
  EXPECT_EQ(RowsOf(db, "SELECT RacerState, RunTime FROM RunData WHERE RunNumber = 1"),
            (TRows{{static_cast<qlonglong>(TRacerState::Timed), computed}}));

  // Writing what is stored writes nothing and announces nothing.
  fDb->PostRunTime("8", false, 1);
  // Start, finish and the first post made 3 update events. The repeated post made none.
  ASSERT_EQ(events.fSeen.size(), 3u);
  for (const auto& s : events.fSeen) EXPECT_EQ(s.event.Change, rcUpdated);
  EXPECT_EQ(events.fSeen[2].runTime.GetRacerState(1), TRacerState::Timed);

  // The other posts and a split.
  fDb->PostDNF("8", false, 1);
  EXPECT_EQ(fDb->GetRunTime("8")->GetRacerState(1), TRacerState::DNF);
  // A false start is stored as DNS.
  fDb->PostFalseStart("8", false, 1);
  EXPECT_EQ(fDb->GetRunTime("8")->GetRacerState(1), TRacerState::DNS);
  fDb->PostDNQ("8", false, 2);
  EXPECT_EQ(fDb->GetRunTime("8")->GetRacerState(2), TRacerState::DNQ);
  fDb->SetStartTime("8", false, "11:00:00", 1);
  // The split is given as a time of day, and its net value is counted from the 11:00:00 start:
  // 31.50.
  fDb->SetSplitTime("8", false, "11:00:31.5", 2, 1);
  EXPECT_EQ(fDb->GetRunTime("8")->GetNetSplit(1, 2), "31.50");
  // While the provider returns true, split text is taken as a net split. It is cleared again so
  // other tests see the default.
  SetNetSplitProvider([] { return true; });
  fDb->SetSplitTime("8", false, "29.25", 3, 1);
  SetNetSplitProvider({});
  EXPECT_TRUE(fDb->GetRunTime("8")->GetIsNetSplit(1));
  EXPECT_EQ(fDb->GetRunTime("8")->GetNetSplit(1, 3), "29.25");
}

TEST_F(SkiRacerDBTest, StartNumbersSetInOneTransactionClearAllOthersOfTheRun) {
  for (int i = 1; i <= 4; ++i) Add(MakeRacer(QString::number(i), QStringLiteral("R, %1").arg(i), i));
  TEventRecorder events;
  // Setting a start number opens a transaction that stays open until CommitStartOrder.
  fDb->SetStartNumber("3", 1);
  EXPECT_TRUE(fDb->InTransaction());
  fDb->SetStartNumber("1", 2);
  fDb->CommitStartOrder();
  EXPECT_FALSE(fDb->InTransaction());
  TSqliteConnection db = Peek();
  // On commit, every run-1 start number not set in that transaction is cleared. Bibs 2 and 4 lose
  // their numbers 2 and 4 and become NULL.
  EXPECT_EQ(RowsOf(db,
                   "SELECT D.Bib, R.StartNum FROM RaceData D JOIN RunData R USING (RaceID, RacerID) "
                   "WHERE R.RunNumber = 1 ORDER BY D.Bib"),
            (TRows{{1LL, 2LL}, {2LL, QVariant()}, {3LL, 1LL}, {4LL, QVariant()}}));
  // One start-number event is sent per call. The first one carries bib 3's new number, 1.
  ASSERT_EQ(events.fSeen.size(), 2u);
  EXPECT_EQ(events.fSeen[0].event.Change, rcStartNumber);
  EXPECT_EQ(events.fSeen[0].event.Racer.srStartNumber, 1);
  EXPECT_EQ(fDb->GetStartNumber("1"), 2);
  // A racer with no start number reads as 0.
  EXPECT_EQ(fDb->GetStartNumber("2"), 0);

  // Both start numbers at once, quietly; the current run's is the one a record shows.
  fDb->SetStartNums("2", {7, 8});
  EXPECT_EQ(events.fSeen.size(), 2u);
  EXPECT_EQ(fDb->GetSkiRacer("2").srStartNums, (TStartNumbers{7, 8}));
  // Once the race state is run 2, a racer's start number is its run-2 one.
  fDb->SetTempRaceState(rsRun2);
  EXPECT_EQ(fDb->GetStartNumber("2"), 8);
  // Committing a start order with no transaction open is refused.
  EXPECT_EQ(FailureOf([&] { fDb->CommitStartOrder(); }), Msg(TMsg::DbNoTransactionStartOrder));
}

TEST_F(SkiRacerDBTest, DeletionsAreAnnouncedOnceAtTheirCommitAndCanBeUndone) {
  for (int i = 1; i <= 3; ++i) Add(MakeRacer(QString::number(i), QStringLiteral("R, %1").arg(i), i));
  TEventRecorder events;
  fDb->DeleteSkiRacer("1");
  fDb->DeleteSkiRacer("2");
  // Deleting sends nothing until DeleteCommit. Then one event is sent for the whole batch, with an
  // empty record.
  EXPECT_TRUE(events.fSeen.empty());
  fDb->DeleteCommit();
  ASSERT_EQ(events.fSeen.size(), 1u);
  EXPECT_EQ(events.fSeen[0].event.Kind, fekRacer);
  EXPECT_EQ(events.fSeen[0].event.Change, rcDeleteCommit);
  EXPECT_EQ(events.fSeen[0].event.Racer, TSkiRacerRecord());
  EXPECT_FALSE(fDb->SkiRacerExists("1"));
  // Deleted entries stay in the list, hidden, with both start numbers zeroed. Their bibs can no
  // longer be looked up.
  EXPECT_EQ(fDb->NumberOfRacers(), 3);
  const TSkiRacerRecord gone = fDb->GetRaceEntry(1);
  EXPECT_TRUE(gone.srIsDeleted && gone.srIsHidden);
  EXPECT_EQ(gone.srStartNums, (TStartNumbers{0, 0}));
  EXPECT_EQ(FailureOf([&] { fDb->SkiRacerIndex("1"); }), Msg(TMsg::DbBibNotFound, {"1", fPath}));
  // A second DeleteCommit with nothing open is refused.
  EXPECT_EQ(FailureOf([&] { fDb->DeleteCommit(); }), Msg(TMsg::DbNoTransactionDelete));

  // Back with a new bib and start number.
  fDb->UndeleteRacer(1, 9, "11");
  EXPECT_EQ(events.fSeen.back().event.Change, rcUndeleted);
  const TSkiRacerRecord back = fDb->GetSkiRacer("11");
  EXPECT_FALSE(back.srIsDeleted);
  EXPECT_EQ(back.srStartNums, (TStartNumbers{9, 0}));
  // Not onto the bib of a live racer.
  EXPECT_EQ(FailureOf([&] { fDb->UndeleteRacer(2, 5, "3"); }), Msg(TMsg::DbDuplicateUpdate));
  EXPECT_TRUE(fDb->GetRaceEntry(2).srIsDeleted);
}

// Each case: a racer write that fails after the racer's person row has already changed.
TEST_F(SkiRacerDBTest, AFailedRacerWriteLeavesFileAndMemoryAsTheyWere) {
  Add(MakeRacer("1", "ONE, First", 1));
  Add(MakeRacer("2", "TWO, Second", 2));
  struct TCase {
    const char* what;
    void (*change)(TSkiRacerRecord&);
    QString message;
  };
  // Each case is a racer write that fails after its person row has already been written. The
  // expected text is compared exactly, including the trigger's own message.
  const TCase cases[] = {
      // The guard trigger of RaceData aborts after the Racers row was written.
      {"trigger", [](TSkiRacerRecord& r) { r.srUSSAPoints[rpSlalom] = -1000; }, "USSASlalom cannot be NULL."},
      {"run 2 start number", [](TSkiRacerRecord& r) { r.srStartNums[1] = 10000; },
       MsgText(TMsg::CvStartNum2)},
      {"bib", [](TSkiRacerRecord& r) { r.SetBib("1'"); }, MsgText(TMsg::CvBib)},
      {"gate",
       [](TSkiRacerRecord& r) {
         r.srRunTime->SetRacerState(1, TRacerState::DSQ);
         r.SetDSQGate("100");
       },
       MsgText(TMsg::CvDSQGate)},
      {"year", [](TSkiRacerRecord& r) { r.srYearOfBirth = 2051; }, MsgText(TMsg::CvYearOfBirth)},
      {"another person's number", [](TSkiRacerRecord& r) { r.SetUSSANum("TAKEN"); },
       MsgText(TMsg::DbDuplicateUpdate)},
  };
  {
    TSqliteConnection db = Peek();
    // A person who belongs to no race holds the USSA number "TAKEN", for the duplicate-person
    // case.
    db.Exec(u"INSERT INTO Racers (Name, Gender, USSANum) VALUES ('ELSEWHERE, Eve', 0, 'TAKEN')");
  }
  // Snapshot of all racer tables, compared once every case has run in both modes.
  const auto files = DumpRacers();
  // A failed write must undo only its own part: on its own it leaves no transaction open, and
  // inside the caller's transaction it leaves that transaction open.
  for (const bool callerTransaction : {false, true}) {
    if (callerTransaction) fDb->StartTransaction();
    for (const TCase& c : cases) {
      // The run times are copied into a local object, because the record points at the list's run
      // times and a case must not change them in memory.
      TSkiRacerRecord r = fDb->GetSkiRacer("2");
      TRunTime times;
      times.Copy(*r.srRunTime);
      r.srRunTime = &times;
      r.SetName("CHANGED, Name");
      c.change(r);
      EXPECT_EQ(FailureOf([&] { fDb->SetSkiRacer("2", r); }), c.message) << c.what;
      // The name change made in the same call does not survive in memory either.
      EXPECT_EQ(fDb->GetSkiRacer("2").GetName(), "TWO, Second") << c.what;
      EXPECT_EQ(fDb->InTransaction(), callerTransaction) << c.what;
    }
    if (callerTransaction) {
      // The caller's own work in the same transaction is still there to commit.
      TSkiRacerRecord one = fDb->GetSkiRacer("1");
      one.SetTeam("KEPT");
      fDb->SetSkiRacer("1", one);
      // The caller's own work is rolled back at the end, so the file should match the snapshot
      // exactly.
      fDb->RollbackRaceInfo();
    }
  }
  EXPECT_EQ(DumpRacers(), files);
}

TEST_F(SkiRacerDBTest, ANameMatchNeverJoinsTwoDifferentPeople) {
  struct TCase {
    const char* what;
    const char* storedFIS;
    int storedYOB;
    const char* newFIS;
    int newYOB;
    bool joined;
  };
  // Two records with the same name are joined unless a pair of FIS numbers or a pair of birth
  // years differ. In these cases, an empty FIS number or the year 1899 counts as unknown and does
  // not block the join.
  const TCase cases[] = {
      {"different FIS numbers", "456", 2000, "123", 2000, false},
      {"stored has none", "", 2000, "123", 2000, true},
      {"new has none", "456", 2000, "", 2000, true},
      {"different years", "", 2000, "", 2001, false},
      {"year unknown in the new", "", 2000, "", 1899, true},
      {"year unknown in the stored", "", 1899, "", 2001, true},
  };
  int raceNo = 1;
  for (const TCase& c : cases) {
    // The stored person in a race of its own, the new record added to the next race.
    // Numbers of their own per case, so that no case finds another case's people.
    const auto number = [&](const char* n) {
      // Numbers get the case's race number in front: "123" in case 1 becomes "1123", so no case
      // matches another case's people.
      return *n ? QStringLiteral("%1%2").arg(raceNo).arg(n) : QString();
    };
    TSkiRacerRecord stored = MakeRacer("1", QStringLiteral("SMITH %1, John").arg(raceNo));
    stored.SetFISNum(number(c.storedFIS));
    stored.srYearOfBirth = static_cast<BirthYearRange>(c.storedYOB);
    stored.SetNote("stored note");
    stored.SetUSSANum(QStringLiteral("N%1").arg(raceNo));
    // The stored record goes into a new race, and the near-copy goes into the next one; joined
    // means both get the same racer ID.
    fDb->SetRaceID(fDb->AddRace());
    const int storedID = Add(stored);
    TSkiRacerRecord added = stored;
    added.SetFISNum(number(c.newFIS));
    added.srYearOfBirth = static_cast<BirthYearRange>(c.newYOB);
    added.SetNote("");
    added.SetUSSANum("");
    fDb->SetRaceID(fDb->AddRace());
    const int addedID = Add(added);
    EXPECT_EQ(addedID == storedID, c.joined) << c.what;
    if (c.joined) {
      // What the new record does not know is kept; what it knows is stored.
      const TSkiRacerRecord now = fDb->GetSkiRacer("1");
      EXPECT_EQ(now.GetNote(), "stored note") << c.what;
      EXPECT_EQ(now.GetUSSANum(), stored.GetUSSANum()) << c.what;
      EXPECT_EQ(now.GetFISNum(), number(*c.newFIS ? c.newFIS : c.storedFIS)) << c.what;
      EXPECT_EQ(now.srYearOfBirth, c.newYOB == 1899 ? c.storedYOB : c.newYOB) << c.what;
    }
    ++raceNo;
  }
}

TEST_F(SkiRacerDBTest, ClosingRollsBackUnfinishedWorkBeforeItsBookkeeping) {
  const int race2 = fDb->AddRace();
  fDb->SetRaceID(race2);
  // The racer added inside this open transaction was never committed.
  fDb->StartTransaction();
  Add(MakeRacer("5", "UNFINISHED, Work"));
  // Closing rolls the racer back. The current race ID of 2 is still recorded, so the closing
  // bookkeeping was written after the rollback and not inside the discarded transaction.
  fDb.reset();
  TSqliteConnection db = Peek();
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RaceData"), 0);
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM Racers"), 0);
  EXPECT_EQ(db.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = 'LastRaceID'"), "2");
}

TEST_F(SkiRacerDBTest, PurgeAndBulkDeletionTouchOnlyWhatTheyOwn) {
  // Two people in races 1 and 2; one of them deleted from race 2 only.
  Add(MakeRacer("1", "BOTH, Races"));
  Add(MakeRacer("2", "ONLY, First"));
  const int race2 = fDb->AddRace();
  fDb->SetRaceID(race2);
  Add(MakeRacer("1", "BOTH, Races"));
  fDb->DeleteSkiRacer("1");
  fDb->DeleteCommit();
  TSqliteConnection db = Peek();
  // Runs left behind by an entry that is gone, next to the same person's entry in race 1.
  db.Exec(u"INSERT INTO RunData (RaceID, RacerID, RunNumber) VALUES (3, 1, 1)");
  db.Exec(u"INSERT INTO Racers (Name, Gender) VALUES ('NOBODY, Anywhere', 0)");

  // The purge removes the deleted race-2 entry, the leftover runs and the person without entries.
  // Race 1's two entries and their two runs each are kept.
  fDb->PurgeRacers();
  EXPECT_EQ(RowsOf(db, "SELECT RaceID, RacerID FROM RaceData ORDER BY 1, 2"),
            (TRows{{1LL, 1LL}, {1LL, 2LL}}));
  EXPECT_EQ(RowsOf(db, "SELECT RaceID, RacerID, count(*) FROM RunData GROUP BY 1, 2 ORDER BY 1, 2"),
            (TRows{{1LL, 1LL, 2LL}, {1LL, 2LL, 2LL}}));
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM Racers"), 2);

  // Deleting the racers of race 1 is part of the load that follows: rolled back, nothing went.
  fDb->SetRaceID(1);
  // DeleteRacers opens a transaction, and the count drops at once. Rolling back brings both
  // entries back.
  fDb->DeleteRacers();
  EXPECT_TRUE(fDb->InTransaction());
  EXPECT_EQ(fDb->NumberOfRacers(), 0);
  fDb->RollbackRaceInfo();
  EXPECT_EQ(fDb->NumberOfRacers(), 2);
  EXPECT_EQ(RowsOf(db, "SELECT RaceID, RacerID FROM RaceData ORDER BY 1, 2"),
            (TRows{{1LL, 1LL}, {1LL, 2LL}}));

  // Committed with the load, it leaves no person behind.
  fDb->DeleteRacers();
  EXPECT_TRUE(fDb->InTransaction());
  // Committed together with the load, the deletion also removes the people that no longer have an
  // entry, leaving only the new racer.
  Add(MakeRacer("9", "NEW, Load"));
  fDb->CommitRacerLoad();
  EXPECT_EQ(RowsOf(db, "SELECT Name FROM Racers"), (TRows{{"NEW, Load"}}));
  EXPECT_EQ(fDb->NumberOfRacers(), 1);
}

TEST_F(SkiRacerDBTest, ABulkLoadUsesItsBibCacheAndSeesItsOwnRacers) {
  fDb->StartTransaction();
  // All 50 adds stay in one open transaction. Count and bib lookups already see them before the
  // commit.
  for (int i = 1; i <= 50; ++i) Add(MakeRacer(QString::number(i), QStringLiteral("BULK, %1").arg(i), i));
  EXPECT_EQ(fDb->NumberOfRacers(), 50);
  EXPECT_TRUE(fDb->SkiRacerExists("50"));
  EXPECT_FALSE(fDb->SkiRacerExists("51"));
  // A bib of the load again updates that racer.
  TSkiRacerRecord again = MakeRacer("7", "SOMEONE, Else", 99);
  // Bib 7 again, with true: no new entry (returns 0), and the stored start number becomes 99.
  EXPECT_EQ(fDb->AddSkiRacer(again, true), 0);
  fDb->CommitRacerLoad();
  EXPECT_EQ(fDb->NumberOfRacers(), 50);
  EXPECT_EQ(fDb->GetSkiRacer("7").srStartNumber, 99);
  EXPECT_EQ(fDb->GetRaceEntry(50).GetName(), "BULK, 50");
  // Committing a load with no transaction open is refused.
  EXPECT_EQ(FailureOf([&] { fDb->CommitRacerLoad(); }), Msg(TMsg::DbNoTransactionRacerLoad));
}

TEST_F(SkiRacerDBTest, OneLiveRacerIsFoundWithOrWithoutTheRacerList) {
  for (int i = 1; i <= 3; ++i) Add(MakeRacer(QString::number(i), QStringLiteral("R, %1").arg(i), i));
  // Bib 2's entry is deleted and a new live entry takes bib 2 again, so the list holds 4 entries.
  fDb->DeleteSkiRacer("2");
  fDb->DeleteCommit();
  Add(MakeRacer("2", "NEW, Two", 4));
  {
    TSqliteConnection db = Peek();
    // The times are written straight into the file, so both ways of reading have to get them from
    // the file.
    db.Exec(u"UPDATE RunData SET StartTime = ?, FinishTime = ?, RacerState = 4 WHERE RacerID = 1 AND "
            u"RunNumber = 1",
            Tod("10:00:00.5"), Tod("10:01:05.25"));
  }
  // A reader of its own has no racer list; fDb has one (brought up to date by a refresh).
  TSkiRacerDB reader(fPath, dmOpenReadWrite, TConnectionScope::Reader);
  fDb->ForceViewRefresh();
  EXPECT_EQ(fDb->NumberOfRacers(), 4);
  for (TSkiRacerDB* db : {&reader, fDb.get()}) {
    SCOPED_TRACE(db == &reader ? "one racer read" : "from the racer list");
    // " 01" finds bib 1 whether the object has a racer list or not, and comes with start and
    // finish times of day and the run state.
    const std::optional<TSkiRacerRecord> one = db->FindLiveRacer(" 01");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->GetName(), "R, 1");
    ASSERT_NE(one->srRunTime, nullptr);
    EXPECT_EQ(one->srRunTime->StartTOD()[1], Tod("10:00:00.5"));
    EXPECT_EQ(one->srRunTime->FinishTOD()[1], Tod("10:01:05.25"));
    EXPECT_EQ(one->srRunTime->GetRacerState(1), TRacerState::Timed);
    // The live racer with a deleted one's bib.
    const std::optional<TSkiRacerRecord> two = db->FindLiveRacer("2");
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->GetName(), "NEW, Two");
    EXPECT_FALSE(two->srIsDeleted);
    EXPECT_EQ(two->srStartNumber, 4);
    EXPECT_FALSE(db->FindLiveRacer("9").has_value());
    // An unknown bib and a blank bib give no result instead of failing.
    EXPECT_FALSE(db->FindLiveRacer(" ").has_value());
  }
  // The same record as the racer list gives (each points at its own object's run times).
  TSkiRacerRecord read = *reader.FindLiveRacer("3");
  TSkiRacerRecord listed = fDb->GetSkiRacer("3");
  // Run-time pointers are cleared before comparing, because each record points at its own object's
  // run times.
  read.srRunTime = listed.srRunTime = nullptr;
  EXPECT_EQ(read, listed);
}

TEST_F(SkiRacerDBTest, WritesOfAnotherConnectionAreSeenAfterARefresh) {
  Add(MakeRacer("1", "BEFORE, Change"));
  EXPECT_EQ(fDb->GetRaceEntry(1).GetName(), "BEFORE, Change");
  {
    TSqliteConnection db = Peek();
    db.Exec(u"UPDATE Racers SET Name = 'AFTER, Change'");
  }
  // The racer list is cached, so a write on another connection shows only after ForceViewRefresh.
  EXPECT_EQ(fDb->GetRaceEntry(1).GetName(), "BEFORE, Change");  // the list is kept
  fDb->ForceViewRefresh();
  EXPECT_EQ(fDb->GetRaceEntry(1).GetName(), "AFTER, Change");

  // A second object on the shared connection sees the first one's writes at once.
  TSkiRacerDB other(fPath, dmOpenReadWrite);
  EXPECT_EQ(other.GetRaceEntry(1).GetName(), "AFTER, Change");
  TSkiRacerRecord r = fDb->GetSkiRacer("1");
  r.SetTeam("NEW");
  fDb->SetSkiRacer("1", r);
  EXPECT_EQ(other.GetSkiRacer("1").GetTeam(), "NEW");
}

// Two people the duplicate check cannot tell apart, entered some other way: timing one of them
// must not fail, changing one into the other must.
TEST_F(SkiRacerDBTest, ATimeWriteNeverFailsOnAnOldTwin) {
  {
    TSqliteConnection db = Peek();
    // Two identical people are inserted directly, which the duplicate check would not have
    // allowed.
    db.Exec(
        u"INSERT INTO Racers (Name, Gender) VALUES ('TWIN, Tom', 1), ('TWIN, Tom', 1), ('OTHER, Olaf', 1)");
    db.Exec(u"INSERT INTO RaceData (RaceID, RacerID, Bib) VALUES (1, 2, 22), (1, 3, 33)");
    db.Exec(
        u"INSERT INTO RunData (RaceID, RacerID, RunNumber) VALUES (1, 2, 1), (1, 2, 2), (1, 3, 1), (1, 3, "
        u"2)");
  }
  // Start and finish on one twin succeed, so time writes do not run the duplicate-person check.
  fDb->SetStartTime("22", false, "10:00:00", 1);
  fDb->SetFinishTime("22", false, "10:01:00", 1);
  EXPECT_EQ(fDb->GetRunTime("22")->GetRacerState(1), TRacerState::OnCourse);
  TSkiRacerRecord other = fDb->GetSkiRacer("33");
  other.SetName("TWIN, Tom");
  // Renaming another person so that he matches the twins is refused.
  EXPECT_EQ(FailureOf([&] { fDb->SetSkiRacer("33", other); }), Msg(TMsg::DbDuplicateUpdate));
}

TEST_F(SkiRacerDBTest, LookupFailuresNameTheKey) {
  Add(MakeRacer("1", "ONLY, One"));
  // Lookup failures name the missing bib or racer ID and the file. A list index out of range gives
  // its own message.
  EXPECT_EQ(FailureOf([&] { fDb->GetSkiRacer("2"); }), Msg(TMsg::DbBibNotFound, {"2", fPath}));
  EXPECT_EQ(FailureOf([&] { fDb->GetRacerID(77); }), Msg(TMsg::DbRacerIDNotFound, {77, fPath}));
  EXPECT_EQ(FailureOf([&] { fDb->GetRaceEntry(2); }), Msg(TMsg::DbRaceEntryIndex));
  TSkiRacerRecord r = MakeRacer("2", "NOT, There");
  EXPECT_EQ(FailureOf([&] { fDb->SetSkiRacer("2", r); }), Msg(TMsg::DbKeyNotFound, {"Bib", "2"}));
  // An event key that is not a number is refused as a bad racer ID. A numeric key that matches
  // nobody is not found.
  EXPECT_EQ(FailureOf([&] { fDb->SetSkiRacerEvent("x", r, rcUndeleted); }),
            Msg(TMsg::DbBadRacerIDKey, {"x"}));
  EXPECT_EQ(FailureOf([&] { fDb->SetSkiRacerEvent("55", r, rcUndeleted); }),
            Msg(TMsg::DbKeyNotFound, {"RacerID", "55"}));
  {
    TSqliteConnection db = Peek();
    // A second race entry for racer 1 with bib 1 makes the bib ambiguous, so updating it is
    // refused as too many matches.
    db.Exec(u"INSERT INTO RaceData (RaceID, RacerID, Bib) VALUES (1, 1, 1)");
  }
  EXPECT_EQ(FailureOf([&] { fDb->SetSkiRacer("1", r); }), Msg(TMsg::DbKeyTooMany, {"Bib", "1"}));
  // An update that would make the person the same as another person is refused.
  {
    TSqliteConnection db = Peek();
    db.Exec(u"DELETE FROM RaceData WHERE RacerPtsID = 2");
    db.Exec(u"INSERT INTO Racers (Name, Gender, FISNum) VALUES ('FIS, Holder', 1, '999')");
  }
  // The refresh makes the list match the rows changed directly above before bib 1 is read again.
  fDb->ForceViewRefresh();
  r = fDb->GetSkiRacer("1");
  r.SetFISNum("999");
  // Taking the FIS number of a person who already exists would make the two the same, so the
  // update is refused.
  EXPECT_EQ(FailureOf([&] { fDb->SetSkiRacer("1", r); }), Msg(TMsg::DbDuplicateUpdate));
}

// File tests build their own files, so this fixture has no SetUp.
class SkiRacerDBFileTest : public ::testing::Test, protected TDbFixtureBase {};

// Files of every older format open, show their racers, and read the same after the upgrade.
TEST_F(SkiRacerDBFileTest, OlderFormatsAreReadAndUpgradedInPlace) {
  // Each older format is written with 2 races of 6 racers.
  for (TSkiFileVersion version : OldFormats()) {
    SCOPED_TRACE(FileVersionText(version).toStdString());
    const QString path = PathOf(QStringLiteral("old%1.db3").arg(version));
    TFixtureContent content;
    content.races = 2;
    content.racersPerRace = 6;
    WriteOldFormatFile(path, version, content);
    TSkiRacerDB db(path, dmOpenReadWrite);
    EXPECT_TRUE(db.NeedsUpgrade());
    EXPECT_EQ(db.RaceCount(), 2);
    // Each entry is encoded as run-1 state × 10 + deleted flag, so one vector checks both at once.
    const auto states = [&] {
      std::vector<int> s;
      for (int i = 1; i <= db.NumberOfRacers(); ++i) {
        const TSkiRacerRecord r = db.GetRaceEntry(i);
        s.push_back(static_cast<int>(r.srRunTime->GetRacerState(1)) * 10 + (r.srIsDeleted ? 1 : 0));
      }
      return s;
    };
    std::vector<int> expected;
    for (int i = 0; i < content.racersPerRace; ++i)
      expected.push_back(FixtureRun1State(i) * 10 + FixtureDeleted(i));
    EXPECT_EQ(states(), expected);
    // The upgrade happens in place on the open object, and the entries read the same afterwards.
    EXPECT_EQ(db.UpgradeDB(), TUpgradeResult::Upgraded);
    EXPECT_FALSE(db.NeedsUpgrade());
    EXPECT_EQ(states(), expected);
  }
}

TEST_F(SkiRacerDBFileTest, ACopyTargetWaitsEmptyAndCopySourcesOpenNothing) {
  const QString source = NewFile("source.db3");
  const QString target = PathOf("target.db3");
  {
    // A copy target starts copy mode and has no schema yet.
    TSkiRacerDB copy(target, dmCreateCopy);
    EXPECT_TRUE(copy.IsCopyTarget());
    EXPECT_TRUE(TSkiRacerDB::InCopyMode());
    EXPECT_FALSE(copy.RaceDB().HasTable("MemVars"));
    {
      // While copy mode is on, opening another file only records it as a copy source; no
      // connection is opened on it.
      TSkiRacerDB from(source, dmOpenReadWrite);
      EXPECT_TRUE(from.IsCopySource());
      EXPECT_EQ(from.SourceFilePath(), source);
      EXPECT_FALSE(TSqliteConnection::IsOpenInProcess(source));
    }
    EXPECT_TRUE(TSkiRacerDB::InCopyMode());  // a copy source does not end it
  }
  // Copy mode ends only when the target goes. The target file was never created.
  EXPECT_FALSE(TSkiRacerDB::InCopyMode());
  EXPECT_FALSE(QFileInfo::exists(target));  // nothing was copied, so nothing was written
  // Outside copy mode the source file opens normally.
  TSkiRacerDB again(source, dmOpenReadWrite);
  EXPECT_FALSE(again.IsCopySource());
  EXPECT_EQ(again.RaceCount(), 1);
}

}  // namespace

// A reader sees what is committed, refuses every write of its own and leaves the file exactly
// as it found it, the current race and the closing bookkeeping included.
TEST_F(SkiRacerDBFileTest, AReaderNeverWritesTheFile) {
  const QString path = NewFile();
  int race2 = 0;
  {
    TSkiRacerDB db(path, dmOpenReadWrite);
    TSkiRacerRecord seven = MakeRacer("7", "SEVEN, Sue");
    db.AddSkiRacer(seven, false);
    race2 = db.AddRace();
    db.SetRaceID(race2);
  }
  // The shared connection is released so that nothing else holds the file before its bytes are
  // captured.
  TSkiRacerDB::ReleaseAllDBs();
  const QByteArray before = FileBytes(path);
  {
    TSkiRacerDB reader(path, dmOpenReadWrite, TConnectionScope::Reader);
    // A reader opens on the race recorded as current. Switching races in the reader is never
    // written back.
    EXPECT_EQ(reader.RaceID(), race2);
    reader.SetRaceID(1);
    ASSERT_EQ(reader.NumberOfRacers(), 1);
    EXPECT_EQ(reader.GetSkiRacer("7").GetName(), "SEVEN, Sue");
    TSkiRacerRecord eight = MakeRacer("8", "EIGHT, Eve");
    // Every write through a reader throws, and the count stays at 1.
    EXPECT_THROW(reader.AddSkiRacer(eight, false), EGatelogError);
    EXPECT_THROW(reader.PostDNF("7", false, 1), EGatelogError);
    EXPECT_EQ(reader.NumberOfRacers(), 1);
  }
  // Not one byte changed, closing bookkeeping included.
  EXPECT_EQ(FileBytes(path), before);
}

// A crash in the middle of a write leaves a journal beside the file. A reader plays it back
// like any other open (a read-only connection could not) and sees the last committed state.
TEST_F(SkiRacerDBFileTest, AReaderRecoversAFileLeftByACrash) {
  const QString path = NewFile();
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    // With 300 racers, the update is larger than the 4-page cache below.
    InsertRacersDirectly(db, 1, 300);
  }
  const QString crashed = PathOf(QStringLiteral("crashed.db3"));
  {
    // A small page cache makes the uncommitted change spill into the file itself; the pair
    // copied at that moment is what a crash leaves behind.
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    // The page cache is kept small so that uncommitted pages spill into the file while the
    // transaction is still open.
    db.Exec(u"PRAGMA cache_size = 4");
    db.Exec(u"BEGIN");
    db.Exec(u"UPDATE Racers SET Name = 'CHANGED, Not committed' || RacerID");
    ASSERT_TRUE(QFile::exists(path + "-journal"));
    // File and journal are copied together while the transaction is open, which is the pair a
    // crash leaves behind.
    ASSERT_TRUE(QFile::copy(path, crashed));
    ASSERT_TRUE(QFile::copy(path + "-journal", crashed + "-journal"));
    db.Exec(u"ROLLBACK");
  }
  // If the bytes were equal, the change never reached the file and there would be nothing to
  // recover.
  ASSERT_NE(FileBytes(crashed), FileBytes(path)) << "the change did not reach the file; nothing to recover";
  TSkiRacerDB reader(crashed, dmOpenReadWrite, TConnectionScope::Reader);
  ASSERT_EQ(reader.NumberOfRacers(), 300);
  // None of the 300 names shows the uncommitted change, so the reader played the journal back to
  // the last committed state.
  for (int i = 1; i <= 300; ++i) EXPECT_FALSE(reader.GetRaceEntry(i).GetName().startsWith(u"CHANGED")) << i;
}
