/*
 * Tests the forerunner storage of TSkiRacerDB against a database file created for each test. It
 * covers reads and writes of single slots, whole-run saves, refused input, timing operations keyed
 * by forerunner bib and their place in the caller's transaction. A last test covers the fallback
 * of the live-results record onto the race information. A TEventRecorder gathers the
 * notifications, and SlotsAnnounced reduces them to slot indexes. Slots reads the Forerunners
 * table directly, so each test checks what was stored as well as what the API returns.
 */
#include <gtest/gtest.h>

#include "SkiRacerDBTestUtil.h"

namespace {

// Builds a record with bib, name and nation set; the nation is empty unless given.
TSkiRacerRecord Forerunner(const QString& bib, const QString& name, const QString& nation = QString()) {
  TSkiRacerRecord r;
  r.SetBib(bib);
  r.SetName(name);
  r.SetNation(nation);
  return r;
}

class ForerunnersTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  void SetUp() override {
    // SetUp runs before each test, so every test opens its own TSkiRacerDB read-write on the path
    // NewFile returns.
    fPath = NewFile();
    fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
  }

  // Slot -> bib of every Forerunners row of the run.
  std::map<int, QString> Slots(int run) {
    std::map<int, QString> out;
    // Reads by race and run, not through the current race state, so entries of run 1 and run 2 can
    // be checked side by side.
    TSqliteStatement st = fDb->RaceDB().Prepare(
        u"SELECT ForerunnerNum, ForerunnerBib FROM Forerunners WHERE RaceID = ? AND RunNumber = ?");
    st.BindAll(fDb->RaceID(), run);
    while (st.Step()) out[st.ColumnInt(0)] = st.ColumnText(1);
    return out;
  }

  // Checks that every recorded event is a forerunner change whose racer is hidden, and returns the
  // slot indexes in the order they were announced.
  static std::vector<int> SlotsAnnounced(const TEventRecorder& rec) {
    std::vector<int> out;
    for (const auto& s : rec.fSeen) {
      EXPECT_EQ(s.event.Change, rcForerunner);
      EXPECT_TRUE(s.event.Racer.srIsHidden);
      out.push_back(s.event.Index);
    }
    return out;
  }

  QString fPath;
  std::unique_ptr<TSkiRacerDB> fDb;
};

TEST_F(ForerunnersTest, SlotsRoundTripAndAnEmptySlotReadsEmpty) {
  TEventRecorder rec;
  // The bib " F1 " is stored trimmed, as "F1".
  fDb->SetForerunnerEntry(0, Forerunner(" F1 ", "FIRST, One", "SUI"));
  // A single write leaves no transaction open.
  EXPECT_FALSE(fDb->InTransaction());
  const TSkiRacerRecord e = fDb->GetForerunnerEntry(0);
  EXPECT_EQ(e.GetBib(), "F1");
  EXPECT_EQ(e.GetName(), "FIRST, One");
  EXPECT_EQ(e.GetNation(), "SUI");
  // Even a fresh entry is read with a run-time object, and its unset run state reads as DNS.
  ASSERT_NE(e.srRunTime, nullptr);
  EXPECT_EQ(e.srRunTime->GetRacerState(1), TRacerState::DNS);
  EXPECT_EQ(fDb->GetForerunner("f1").GetName(), "FIRST, One");  // any case, trimmed

  // Slot 5 was never written, yet it reads as an empty record rather than failing.
  const TSkiRacerRecord empty = fDb->GetForerunnerEntry(5);
  EXPECT_TRUE(empty.GetBib().isEmpty());
  EXPECT_EQ(empty.srRunTime->GetRacerState(1), TRacerState::DNS);
  EXPECT_TRUE(fDb->GetForerunner("nobody").GetName().isEmpty());

  // Writing the same again changes nothing and announces nothing.
  fDb->SetForerunnerEntry(0, Forerunner("F1", "FIRST, One", "SUI"));
  // Only the first write of slot 0 was announced; the identical second write produced no event.
  EXPECT_EQ(SlotsAnnounced(rec), std::vector<int>{0});

  // Run 2 has its own entries.
  fDb->SetTempRaceState(rsLoadRun2);
  EXPECT_TRUE(fDb->GetForerunnerEntry(0).GetBib().isEmpty());
  fDb->SetForerunnerEntry(0, Forerunner("F9", "NINE"));
  EXPECT_EQ(Slots(1), (std::map<int, QString>{{0, "F1"}}));
  EXPECT_EQ(Slots(2), (std::map<int, QString>{{0, "F9"}}));
}

TEST_F(ForerunnersTest, RefusedSlotsWriteNothing) {
  // Slot 2 is filled first, so each refused case below can be shown to leave it as it was.
  fDb->SetForerunnerEntry(2, Forerunner("F1", "ONE"));
  struct TCase {
    int index;
    TSkiRacerRecord record;
    TMsg msg;
  } cases[] = {
      {2, Forerunner("F2", ""), TMsg::CvForerunnerName},
      {10, Forerunner("F2", "TWO"), TMsg::DbForerunnerIndexOutOfRange},
      {-1, Forerunner("F2", "TWO"), TMsg::DbForerunnerIndexOutOfRange},
  };
  for (const TCase& c : cases) {
    try {
      fDb->SetForerunnerEntry(c.index, c.record);
      ADD_FAILURE() << "slot " << c.index << " was written";
    } catch (const EGatelogError& e) {
      EXPECT_EQ(e.Message(), MsgText(c.msg));
    }
    // After each refusal no transaction stays open and slot 2 still holds F1.
    EXPECT_FALSE(fDb->InTransaction());
    EXPECT_EQ(Slots(1), (std::map<int, QString>{{2, "F1"}}));
  }
  // A slot holding two rows is refused rather than half-read.
  fDb->RaceDB().Exec(u"INSERT INTO Forerunners (RaceID, RunNumber, ForerunnerNum, ForerunnerBib, Name) "
                     u"VALUES (?, 1, 2, 'FX', 'X')",
                     fDb->RaceID());
  // The second row is inserted straight into the table. Reading the slot then throws ESkiRaceDB
  // with the same out-of-range message as a bad index.
  try {
    fDb->GetForerunnerEntry(2);
    ADD_FAILURE() << "two rows were read as one";
  } catch (const ESkiRaceDB& e) {
    EXPECT_EQ(e.Message(), MsgText(TMsg::DbForerunnerIndexOutOfRange));
  }
}

TEST_F(ForerunnersTest, AForerunnerMovedToAnotherSlotLeavesItsOldSlotAndBothAreAnnounced) {
  // Value-initialised, so all slots other than 3 and 4 start as empty records.
  TForerunnerArray entries{};
  entries[3] = Forerunner("F1", "ONE");
  entries[4] = Forerunner("F2", "TWO");
  fDb->SaveRunForerunners(entries);
  // Recording starts after the first save, so only the second save's announcements are counted.
  TEventRecorder rec;
  fDb->ReadRunForerunners(entries);
  entries[1] = entries[3];
  entries[1].srRunTime = nullptr;  // keeps the times of the slot's own entry
  entries[3] = TSkiRacerRecord();
  fDb->SaveRunForerunners(entries);
  EXPECT_FALSE(fDb->InTransaction());
  EXPECT_EQ(Slots(1), (std::map<int, QString>{{1, "F1"}, {4, "F2"}}));
  // Slot 4 is unchanged and is not announced. Slot 1 gains F1 and slot 3 loses it.
  EXPECT_EQ(SlotsAnnounced(rec), (std::vector<int>{1, 3}));
  EXPECT_EQ(rec.fSeen[1].event.Racer.GetBib(), "");

  // A refused slot leaves every slot as it was.
  entries[0] = Forerunner("F3", "");
  // The empty name in slot 0 refuses the whole save. The table is unchanged, so no other slot of
  // the array was written either.
  EXPECT_THROW(fDb->SaveRunForerunners(entries), EGatelogError);
  EXPECT_FALSE(fDb->InTransaction());
  EXPECT_EQ(Slots(1), (std::map<int, QString>{{1, "F1"}, {4, "F2"}}));
}

TEST_F(ForerunnersTest, TimeOperationsOfAForerunnerWriteItsSlot) {
  fDb->SetForerunnerEntry(1, Forerunner("F1", "ONE"));
  fDb->SetForerunnerEntry(2, Forerunner("F2", "TWO"));
  TEventRecorder rec;
  // Each time operation finds the forerunner by bib and is announced for the slot that holds that
  // bib.
  fDb->SetStartTime("F1", true, "10:00:00.00", 1);
  fDb->SetSplitTime("F1", true, "10:00:20.00", 1, 1);
  fDb->SetFinishTime("F1", true, "10:01:00.25", 1);
  fDb->PostRunTime("F1", true, 1);
  fDb->PostDNF("F2", true, 1);
  // F9 is in no slot, so nothing is written and nothing is announced; the announcements stay at
  // five.
  fDb->SetStartTime("F9", true, "10:00:00.00", 1);  // no such forerunner: nothing

  const TSkiRacerRecord f1 = fDb->GetForerunner("F1");
  EXPECT_EQ(f1.srRunTime->GetRacerState(1), TRacerState::Timed);
  // Run time 1:00.25 is the finish at 10:01:00.25 minus the start at 10:00:00.00. The split of
  // 20.00 is 10:00:20.00 minus the same start.
  EXPECT_EQ(f1.srRunTime->GetRunTime(1), "1:00.25");
  EXPECT_EQ(f1.srRunTime->GetNetSplit(1, 1), "20.00");
  EXPECT_EQ(f1.srRunTime->GetRacerState(2), TRacerState::DNS);
  EXPECT_EQ(fDb->GetForerunner("F2").srRunTime->GetRacerState(1), TRacerState::DNF);
  EXPECT_EQ(Slots(1).size(), 2u);
  EXPECT_EQ(SlotsAnnounced(rec), (std::vector<int>{1, 1, 1, 1, 2}));
  // The fourth announcement, from PostRunTime, carries a copy of the run times in which run 1 is
  // already Timed.
  ASSERT_TRUE(rec.fSeen[3].hadRunTime);
  EXPECT_EQ(rec.fSeen[3].runTime.GetRacerState(1), TRacerState::Timed);

  // The racers' operations are untouched by a forerunner of the same bib.
  EXPECT_EQ(fDb->NumberOfRacers(), 0);
}

// A timing event writes its impulse and the forerunner's times in one transaction: the
// forerunner's write neither commits it nor survives its rollback.
TEST_F(ForerunnersTest, AForerunnersTimeInsideTheCallersTransactionGoesWithIt) {
  fDb->SetForerunnerEntry(1, Forerunner("F1", "ONE"));
  fDb->StartTransaction();
  fDb->SetStartTime("F1", true, "10:00:00.00", 1);
  EXPECT_TRUE(fDb->InTransaction());
  // Inside the open transaction the start is already visible as OnCourse.
  EXPECT_EQ(fDb->GetForerunner("F1").srRunTime->GetRacerState(1), TRacerState::OnCourse);
  // The rollback removes the forerunner's start too, as the DNS state and the zero count of
  // StartTime rows show.
  fDb->RollbackRaceInfo();
  EXPECT_EQ(fDb->GetForerunner("F1").srRunTime->GetRacerState(1), TRacerState::DNS);
  EXPECT_EQ(fDb->RaceDB().QueryInt(u"SELECT COUNT(*) FROM Forerunners WHERE StartTime IS NOT NULL"), 0);
}

}  // namespace

namespace {

// GetRacePodex(false) fills blank fields from the race information. Its ID is -1 until an EventID
// is stored.
TEST_F(ForerunnersTest, TheLiveResultsRegistrationFallsBackOnTheRaceInformation) {
  TSkiRaceInfoRecord info = fDb->RaceInfo();
  info.SetRaceName(QStringLiteral("Club Race"));
  info.SetSkiArea(QStringLiteral("Hill"));
  info.SetCountry(QStringLiteral("SUI"));
  fDb->SetRaceInfo(info);
  TRacePodexRecord p = fDb->GetRacePodex(false);
  EXPECT_EQ(p.GetRaceName(), "Club Race");
  EXPECT_EQ(p.rpRacePodexID, -1);
  // After this update, RaceName, Password and EventID come from the table. The blank SkiArea still
  // falls back to the race's "Hill", and the country falls back to "SUI".
  fDb->RaceDB().Exec(u"UPDATE RacePodex SET RaceName = 'Registered', SkiArea = '', EventID = 77, Password = 'pw'");
  p = fDb->GetRacePodex(false);
  EXPECT_EQ(p.GetRaceName(), "Registered");
  EXPECT_EQ(p.GetSkiArea(), "Hill");
  EXPECT_EQ(p.GetCountry(), "SUI");
  EXPECT_EQ(p.GetPassword(), "pw");
  EXPECT_EQ(p.rpRacePodexID, 77);
  // With true, the race-information name is returned even though the table now holds "Registered".
  EXPECT_EQ(fDb->GetRacePodex(true).GetRaceName(), "Club Race");
}

}  // namespace
