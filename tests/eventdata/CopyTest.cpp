#include <gtest/gtest.h>

#include "SkiRacerDBTestUtil.h"

namespace {

class CopyTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  void SetUp() override {
    fPath = NewFile();
    fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
  }

  // A race in run 2: racers 1..3 timed in run 1 (racer 1 snow-seeded, racer 3 deleted), a
  // forerunner in each run, weather and gates set.
  void FillRace() {
    for (int bib = 1; bib <= 3; ++bib) {
      TSkiRacerRecord r = MakeRacer(QString::number(bib), QStringLiteral("RACER, Number %1").arg(bib), bib);
      r.srSnowSeed = bib == 1;
      fDb->AddSkiRacer(r, true);
      const QString b = QString::number(bib);
      fDb->SetStartTime(b, false, QStringLiteral("10:0%1:00.00").arg(bib), 1);
      fDb->SetFinishTime(b, false, QStringLiteral("10:0%1:50.00").arg(bib), 1);
      fDb->PostRunTime(b, false, 1);
    }
    fDb->DeleteSkiRacer("3");
    fDb->DeleteCommit();
    TFISRaceInfoRecord info = fDb->FISRaceInfo();
    info.friRaceInfo.SetRaceName(QStringLiteral("Giant Slalom"));
    info.SetWeather(QStringLiteral("Sunny"));
    info.friRunData[0].rrdGates = 40;
    info.friTempStart = -5;
    fDb->SetRaceInfo(0, info);
    TSkiRacerRecord f;
    f.SetBib(QStringLiteral("F1"));
    f.SetName(QStringLiteral("FORE, One"));
    fDb->SetForerunnerEntry(0, f);
    fDb->SetRaceState(rsRun2);
    f.SetBib(QStringLiteral("F2"));
    fDb->SetForerunnerEntry(4, f);
  }

  QString fPath;
  std::unique_ptr<TSkiRacerDB> fDb;
};

TEST_F(CopyTest, ARaceCopiedWithoutTimesStartsAfreshWithTheSameRacers) {
  FillRace();
  const int source = fDb->RaceID();
  const auto people = fDb->RaceDB().QueryInt(u"SELECT COUNT(*) FROM Racers");
  const int copy = fDb->CopyRace(true, true, false, false);
  EXPECT_NE(copy, source);
  EXPECT_EQ(fDb->RaceID(), source);
  EXPECT_EQ(fDb->RaceState(), rsRun2);
  EXPECT_FALSE(fDb->InTransaction());
  EXPECT_EQ(fDb->RaceCount(), 2);
  EXPECT_EQ(fDb->RaceDB().QueryInt(u"SELECT COUNT(*) FROM Racers"), people);  // shared, not duplicated

  const TFISRaceInfoRecord info = fDb->GetRaceInfo(copy);
  EXPECT_EQ(info.friRaceInfo.riRaceState, rsLoadRun1);
  EXPECT_EQ(info.friRaceInfo.GetRaceName(), "Giant Slalom");
  EXPECT_EQ(info.GetWeather(), "");
  EXPECT_EQ(info.friRunData[0].rrdGates, -1);
  EXPECT_EQ(info.friTempStart, kNoTemperature);
  EXPECT_EQ(fDb->NumberOfRacers(), 2);  // the deleted racer stays behind
  for (const char* bib : {"1", "2"}) {
    const TSkiRacerRecord r = fDb->GetSkiRacer(QString::fromLatin1(bib));
    EXPECT_FALSE(r.srSnowSeed) << bib;
    EXPECT_EQ(r.srRunTime->GetRacerState(1), TRacerState::DNS) << bib;
    EXPECT_LT(r.srRunTime->StartTOD()[1], 0) << bib;
  }
  EXPECT_EQ(fDb->GetForerunnerEntry(0).GetBib(), "F1");
  fDb->SetTempRaceState(rsLoadRun2);
  EXPECT_EQ(fDb->GetForerunnerEntry(4).GetBib(), "F2");
}

TEST_F(CopyTest, ARaceCopiedWithTimesAndDeletedRacersKeepsThem) {
  FillRace();
  const int source = fDb->RaceID();
  const int copy = fDb->CopyRace(true, false, true, true);
  EXPECT_EQ(fDb->RaceID(), source);
  fDb->SetRaceID(copy);
  EXPECT_EQ(fDb->RaceState(), rsRun2);
  EXPECT_EQ(fDb->Weather(), "Sunny");
  EXPECT_EQ(fDb->NumberOfRacers(), 3);
  const TSkiRacerRecord r = fDb->GetSkiRacer("1");
  EXPECT_TRUE(r.srSnowSeed);
  EXPECT_EQ(r.srRunTime->GetRunTime(1), "50.00");
  EXPECT_TRUE(fDb->GetForerunnerEntry(4).GetBib().isEmpty());
}

}  // namespace
