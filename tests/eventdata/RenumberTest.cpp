/*
 * Tests two-step bib renumbering. MapToNewBib collects old-to-new pairs and writes nothing;
 * MapBibs then applies the whole map, ends with no transaction open, and records one event per
 * mapping. The fixture builds a fresh file with four racers on bibs 1 to 4. Bibs reads the stored
 * bibs straight from RaceData, so each result is checked apart from the lookups under test.
 */
#include <gtest/gtest.h>

#include "SkiRacerDBTestUtil.h"
#include "common/Format.h"

namespace {

class RenumberTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  void SetUp() override {
    fPath = NewFile();
    fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
    InsertRacersDirectly(fDb->RaceDB(), fDb->RaceID(), 4);
    fDb->ForceViewRefresh();
  }

  // RacerID -> bib of the live entries of the race.
  std::map<int, QString> Bibs() {
    std::map<int, QString> out;
    // Deleted = 0 restricts the map to live entries, so the comparisons see only bibs in use.
    TSqliteStatement st = fDb->RaceDB().Prepare(u"SELECT RacerID, Bib FROM RaceData WHERE RaceID = ? AND Deleted = 0");
    st.BindAll(fDb->RaceID());
    while (st.Step()) out[st.ColumnInt(0)] = st.ColumnText(1);
    return out;
  }

  QString fPath;
  std::unique_ptr<TSkiRacerDB> fDb;
};

TEST_F(RenumberTest, SwappedBibsAreWrittenWithoutClashAndAnnounced) {
  const int id1 = fDb->SkiRacerIndex("1");
  const int id2 = fDb->SkiRacerIndex("2");
  TEventRecorder rec;
  // Bibs 1 and 2 swap, so writing them one row at a time would clash. The pair 4 to 4 maps a bib
  // to itself.
  fDb->MapToNewBib("1", "2");
  fDb->MapToNewBib("2", "1");
  fDb->MapToNewBib("3", "30");
  fDb->MapToNewBib("4", "4");
  EXPECT_EQ(fDb->SkiRacerIndex("1"), id1);  // nothing written yet
  fDb->MapBibs();
  EXPECT_FALSE(fDb->InTransaction());
  EXPECT_EQ(fDb->SkiRacerIndex("2"), id1);
  EXPECT_EQ(fDb->SkiRacerIndex("1"), id2);
  EXPECT_EQ(fDb->GetSkiRacer("30").GetName(), "RACER, Number 3");
  EXPECT_FALSE(fDb->SkiRacerExists("3"));
  // There are four events, one per pair, including 4 to 4. The first event is for the racer that
  // had bib 1, so events follow the order of the map.
  ASSERT_EQ(rec.fSeen.size(), 4u);
  EXPECT_EQ(rec.fSeen[0].event.Change, rcUpdated);
  EXPECT_EQ(rec.fSeen[0].event.Index, id1);
  EXPECT_EQ(rec.fSeen[0].event.Racer.GetBib(), "2");
  // The map is gone: another MapBibs does nothing.
  const auto after = Bibs();
  fDb->MapBibs();
  EXPECT_EQ(Bibs(), after);
}

// Every case runs on the same fixture. A case that wrote anything would change the bibs that later
// cases compare against.
TEST_F(RenumberTest, AFailedRenumberingLeavesEveryBibAsItWas) {
  const auto before = Bibs();
  const QString file = fPath;
  // The cases cover two bibs mapped to 5, bib 4 left unmapped while 1 maps to 4, bib 1 mapped
  // twice, and an unknown bib 9.
  struct TCase {
    std::vector<std::pair<const char*, const char*>> map;
    QString mapError;  // raised by the last MapToNewBib, which drops the whole map
    QString bibsError;
  } cases[] = {
      {{{"1", "5"}, {"2", "5"}, {"3", "3"}, {"4", "4"}}, {}, FormatMsg(TMsg::DbBibMapDuplicateNew, {"5"})},
      {{{"1", "4"}, {"2", "3"}, {"3", "2"}}, {}, FormatMsg(TMsg::DbBibMapUnmapped, {"4"})},
      // A dropped map leaves MapBibs nothing to do: no half map is written later.
      {{{"1", "2"}, {"1", "3"}}, FormatMsg(TMsg::DbBibMapDuplicateOld, {"1", file}), {}},
      {{{"9", "2"}}, FormatMsg(TMsg::DbBibNotFound, {"9", file}), {}},
  };
  for (const TCase& c : cases) {
    QString got;
    try {
      // A throw stops the loop at that pair, so the pairs after it are never added.
      for (const auto& [from, to] : c.map) fDb->MapToNewBib(QString::fromLatin1(from), QString::fromLatin1(to));
    } catch (const ESkiRaceDB& e) {
      got = e.Message();
    }
    EXPECT_EQ(got, c.mapError);
    got.clear();
    try {
      fDb->MapBibs();
    } catch (const ESkiRaceDB& e) {
      got = e.Message();
    }
    EXPECT_EQ(got, c.bibsError);
    EXPECT_FALSE(fDb->InTransaction());
    EXPECT_EQ(Bibs(), before);
    // The name under bib 4 is intact, including after the case where bib 4 was left unmapped.
    EXPECT_EQ(fDb->GetSkiRacer("4").GetName(), "RACER, Number 4");
  }
}

}  // namespace
