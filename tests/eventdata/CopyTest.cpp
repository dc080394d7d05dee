#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "SkiRacerDBTestUtil.h"
#include "common/Format.h"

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

  // The event's own tables as they are on disk.
  std::vector<TRows> Dump() {
    TSqliteConnection db(fPath, TSqliteOpenMode::ReadOnly);
    std::vector<TRows> out;
    for (const char* t : {"RaceInfo", "Racers", "RaceData", "RunData", "Forerunners", "TimingData"}) {
      out.push_back(RowsOf(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t))));
    }
    return out;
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

// Every row of every table, table by table.
std::vector<TRows> Content(const QString& path) {
  TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
  std::vector<TRows> out;
  TSqliteStatement st = db.Prepare(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (st.Step()) out.push_back(RowsOf(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(st.ColumnText(0))));
  return out;
}

QString IntegrityOf(const QString& path) {
  TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
  return db.QueryText(u"PRAGMA integrity_check").value_or(QString());
}

// Save As as the program does it: the target, a handle on the source, the copy.
void SaveAs(const QString& source, const QString& target) {
  TSkiRacerDB copy(target, dmCreateCopy);
  TSkiRacerDB from(source, dmOpenReadWrite);
  copy.CopyFile(from);
}

TEST_F(CopyTest, SaveAsCopiesTheWholeFileRowForRow) {
  FillRace();
  fDb->CopyRace(true, true, true, true);
  fDb->AddRace();
  TTimerDataRecord t;
  t.Init(fDb->RaceID(), fDb->SkiRacerIndex("1"), 1, QStringLiteral("A"), tdeStart, 0.42, nullptr);
  fDb->LogTimerData(t);
  const QString target = PathOf(QStringLiteral("copy.db3"));
  { QFile stale(target); ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); stale.write("old"); }

  SaveAs(fPath, target);  // the source stays open meanwhile, as it does in the program
  EXPECT_FALSE(TSkiRacerDB::InCopyMode());
  EXPECT_EQ(IntegrityOf(target), "ok");
  EXPECT_EQ(Content(target), Content(fPath));
  EXPECT_GT(Content(target).size(), 5u);
  TSkiRacerDB opened(target, dmOpenReadWrite);
  EXPECT_EQ(opened.RaceCount(), 3);
  EXPECT_EQ(opened.GetSkiRacer("1").GetName(), "RACER, Number 1");
}

TEST_F(CopyTest, SaveAsNeverLosesTheSourceOrTheFileItWouldReplace) {
  FillRace();
  const auto inUse = Dump();
  // Onto the file in use: refused before anything is written.
  EXPECT_THROW(TSkiRacerDB(fPath, dmCreateCopy), ESkiRaceDB);
  EXPECT_FALSE(TSkiRacerDB::InCopyMode());
  EXPECT_EQ(Dump(), inUse);
  // Onto the source itself, which nobody has open (closing writes its bookkeeping).
  fDb.reset();
  TSkiRacerDB::ReleaseAllDBs();
  const auto before = Content(fPath);
  try {
    SaveAs(fPath, fPath);
    ADD_FAILURE() << "the source was copied onto itself";
  } catch (const ESkiRaceDB& e) {
    EXPECT_EQ(e.Message(), FormatMsg(TMsg::SchemaTargetIsSource, {fPath}));
  }
  EXPECT_FALSE(TSkiRacerDB::InCopyMode());
  EXPECT_EQ(Content(fPath), before);
  // A failed copy leaves the file it would have replaced as it was, and copy mode ends.
  const QString other = NewFile(QStringLiteral("other.db3"));
  const auto otherBefore = Content(other);
  EXPECT_THROW(SaveAs(PathOf(QStringLiteral("missing.db3")), other), ESkiRaceDB);
  EXPECT_FALSE(TSkiRacerDB::InCopyMode());
  EXPECT_EQ(Content(other), otherBefore);
  // Copying needs a target and a source made in copy mode.
  TSkiRacerDB plain(fPath, dmOpenReadWrite);
  EXPECT_FALSE(plain.IsCopySource());
  TSkiRacerDB target(other, dmCreateCopy);
  EXPECT_THROW(target.CopyFile(plain), ESkiRaceDB);
}

}  // namespace
