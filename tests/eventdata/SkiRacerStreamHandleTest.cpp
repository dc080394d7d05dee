/*
 * Checks how TSkiRacerStream shares its database between borrowed handles, how it reads officials'
 * nations and shows run times by race type, and how it asks before upgrading an old file. Each
 * test gets a temporary folder, the blank template and a scripted prompt from TDbFixtureBase. The
 * prompt answers in place of the operator, and all databases are released when the fixture ends.
 */
#include <gtest/gtest.h>

#include "OldFormatFixtures.h"
#include "SkiRacerDBTestUtil.h"
#include "common/Messages.h"
#include "eventdata/SkiRacerStream.h"

namespace {

class SkiRacerStreamTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  // Clears the run-time digits hook in case a test set it, before the base destructor releases the
  // databases.
  ~SkiRacerStreamTest() override { ClearRunTimeDigitsHook(); }
};

// Yields the message of an EGatelogError thrown by f, or "no error" when f returns; any other
// exception passes through.
QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EGatelogError& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

}  // namespace

TEST_F(SkiRacerStreamTest, BorrowedHandlesShareTheDatabase) {
  const QString path = NewFile();
  EXPECT_EQ(ErrorOf([&] { TSkiRacerStream::Instance(path, fmCreate); }),
            "Cannot call TSkiRacerStream.Instance\nwith a mode of fmCreate.");
  {
    TSkiRacerStream::TBorrowed a = TSkiRacerStream::Instance(path);
    TSkiRacerStream::TBorrowed b = TSkiRacerStream::Instance(path);
    // A handle from Instance reports that it cannot be freed, while a stream built with its
    // constructor, as below, reports that it can.
    EXPECT_FALSE(a->CanFree());
    EXPECT_EQ(&a->SkiRacerDB(), &b->SkiRacerDB());
    TSkiRacerRecord r = MakeRacer("7", "SMITH, Anna");
    a->AddSkiRacer(r, true);
    EXPECT_EQ(b->NumberOfRacers(), 1);
    // SetNumberOfRacers checks the stored count instead of changing it: 1 matches the one racer,
    // and 2 throws.
    b->SetNumberOfRacers(1);
    EXPECT_EQ(ErrorOf([&] { b->SetNumberOfRacers(2); }), "Number of racers does not match.\nExpected: 2, Actual: 1");
  }
  // Opened again as its own stream once the borrowed handles are gone, the file still holds the
  // racer added through a.
  TSkiRacerStream owned(path, fmOpenReadWrite);
  EXPECT_TRUE(owned.CanFree());
  EXPECT_EQ(owned.NumberOfRacers(), 1);
}

TEST_F(SkiRacerStreamTest, RaceInfoReadsNationsAndTheDigitsRule) {
  TSkiRacerStream s(PathOf("xc.db3"), fmCreate, true);
  TFISRaceInfoRecord info = s.FISRaceInfo();
  info.friRaceInfo.riRaceType = CrossCountry;
  info.friRaceInfo.SetCountry("CAN");
  info.friTD.SetName("SMITH, John (USA)");
  info.friRef.SetName("DOE, Jane (U A)");
  info.friDataMgr.SetName("ROE, Rick");
  s.SetFISRaceInfo(info);
  EXPECT_EQ(s.FISRaceInfo().friTD.GetNation(), "USA");
  // A parenthesised code with a space, as "(U A)", gives no nation, and a name without parentheses
  // gives none either.
  EXPECT_EQ(s.FISRaceInfo().friRef.GetNation(), "");
  EXPECT_EQ(s.FISRaceInfo().friDataMgr.GetNation(), "");
  EXPECT_EQ(s.GetCountryTrailer(), "(CAN)");

  TSkiRacerRecord r = MakeRacer("3", "FAST, Fiona");
  s.AddSkiRacer(r, true);
  s.SetStartTime("3", false, "10:00:00.000", 1);
  s.SetFinishTime("3", false, "10:12:34.567", 1);
  s.PostRunTime("3", false, 1);
  // Cross-country shows tenths, cut rather than rounded: 12:34.567 appears as 12:34.5.
  EXPECT_EQ(s.GetRunTime("3")->GetRunTime(1), "12:34.5");

  // Another race of the file, not cross-country: hundredths again.
  const int gs = s.AddRace();
  s.SetRaceID(gs);
  EXPECT_EQ(s.RaceID(), gs);
  EXPECT_EQ(s.RaceType(), TwoRunGS);
  EXPECT_EQ(s.GetCountryTrailer(), "");
  TSkiRacerRecord g = MakeRacer("4", "GATE, Gus");
  s.AddSkiRacer(g, true);
  s.SetStartTime("4", false, "10:00:00.000", 1);
  s.SetFinishTime("4", false, "10:01:04.567", 1);
  s.PostRunTime("4", false, 1);
  // Here the same cut keeps hundredths: 1:04.567 appears as 1:04.56.
  EXPECT_EQ(s.GetRunTime("4")->GetRunTime(1), "1:04.56");
}

TEST_F(SkiRacerStreamTest, CheckFileVersionAsksBeforeUpgrading) {
  const QString old = PathOf("old.db3");
  WriteOldFormatFile(old, sfv2s40);
  const QByteArray before = FileBytes(old);
  // Cancel makes the check return false and leaves the file byte for byte as it was. OK upgrades
  // it to sfv3s20, and a later check of the upgraded file returns true without asking.
  fPrompt.QueueAnswer(TAnswer::Cancel);
  EXPECT_FALSE(TSkiRacerStream::CheckFileVersion(old));
  ASSERT_FALSE(fPrompt.Log().empty());
  EXPECT_EQ(fPrompt.Log().front().text,
            "Gatelog file \"" + old +
                "\" is an old\nversion.  Do you want to upgrade\nthe file to the latest version?\n\n(Upgrading to "
                "the latest version is recommended.)");
  EXPECT_EQ(FileBytes(old), before);

  fPrompt.ClearLog();
  fPrompt.SetDefaultAnswer(TAnswer::OK);
  EXPECT_TRUE(TSkiRacerStream::CheckFileVersion(old));
  TSkiRacerStream s(old, fmOpenReadWrite);
  EXPECT_EQ(s.SkiFileVersion(), sfv3s20);
  fPrompt.ClearLog();
  EXPECT_TRUE(TSkiRacerStream::CheckFileVersion(old));
  EXPECT_TRUE(fPrompt.Log().empty());
}
