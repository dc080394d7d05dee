/*
 * Tests how the event database fills a manage-dialog's record and saves it back, using a fake
 * dialog that holds one plain record of type R and copies it in and out byte for byte. Each test
 * starts from a new file opened read-write in SetUp. It loads the record through the database,
 * edits fRecord directly as a user would through the controls, then saves and reads the values
 * back through the database's own getters. The checks cover two things: the race information save
 * ignores the race state the record carries, and the forerunner save writes slots only when its
 * flag says so.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "SkiRacerDBTestUtil.h"
#include "eventdata/ManageDialog.h"

namespace {

// A dialog that keeps one record of type R.
template <class R>
class TFakeDialog : public IManageDialog {
 public:
  QString DialogName() const override { return QStringLiteral("Fake"); }
  bool HasDialogRecord() const override { return true; }
  void AddControlLink(std::unique_ptr<IControlLink>) override {}
  void LinksToControls() override {}
  void LinksFromControls() override {}

  // Value-initialized; the tests read and change it directly between a load and a save.
  R fRecord{};

 protected:
  // ASSERT_EQ returns from this void function on a type mismatch, so the wrong record is never
  // copied. The memcpy copies sizeof(R) raw bytes and runs no constructor or assignment of R's
  // members.
  void CopyRecordIn(const std::type_info& type, const void* record) override {
    ASSERT_EQ(type, typeid(R));
    std::memcpy(static_cast<void*>(&fRecord), record, sizeof(R));
  }
  void CopyRecordOut(const std::type_info& type, void* record) const override {
    ASSERT_EQ(type, typeid(R));
    std::memcpy(record, static_cast<const void*>(&fRecord), sizeof(R));
  }
};

// A forerunner record with only bib and name set, for filling dialog slots.
TSkiRacerRecord Forerunner(const char* bib, const char* name) {
  TSkiRacerRecord r;
  r.SetBib(QString::fromLatin1(bib));
  r.SetName(QString::fromLatin1(name));
  return r;
}

class DialogRecordsTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  void SetUp() override {
    fPath = NewFile();
    fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
  }
  QString fPath;
  std::unique_ptr<TSkiRacerDB> fDb;
};

TEST_F(DialogRecordsTest, TheRaceInformationDialogEditsBothRunsButNeverTheRaceState) {
  fDb->SetForerunnerEntry(0, Forerunner("F1", "ONE"));
  fDb->SetStartTime("F1", true, "10:00:00.00", 1);
  fDb->SetRaceState(rsRun1);
  TFakeDialog<TFISWithForerunners> form;
  fDb->LoadDialogRecord(form);
  EXPECT_EQ(form.fRecord.fwfForerunners1[0].GetBib(), "F1");
  EXPECT_TRUE(form.fRecord.fwfForerunners2[0].GetBib().isEmpty());
  // Start times are held as fractions of a day: 10:00 is 10/24, the time set for F1 above.
  EXPECT_DOUBLE_EQ(form.fRecord.fwfFISRaceInfo.friRunData[0].rrdStartTime, 10.0 / 24.0);
  // Nothing set run 2, yet the loaded record shows 13:00 (13/24).
  EXPECT_DOUBLE_EQ(form.fRecord.fwfFISRaceInfo.friRunData[1].rrdStartTime, 13.0 / 24.0);
  EXPECT_EQ(fDb->RaceState(), rsRun1);

  form.fRecord.fwfFISRaceInfo.friRaceInfo.SetRaceName(QStringLiteral("Slalom"));
  // The record asks for run 2. The save must leave the stored state at rsRun1, as checked just
  // below.
  form.fRecord.fwfFISRaceInfo.friRaceInfo.riRaceState = rsRun2;
  form.fRecord.fwfForerunners2[3] = Forerunner("F2", "TWO");
  fDb->SaveDialogRecord(form);
  EXPECT_EQ(fDb->RaceState(), rsRun1);
  EXPECT_EQ(fDb->GetRaceInfo(0).friRaceInfo.GetRaceName(), "Slalom");
  EXPECT_EQ(fDb->GetRaceInfo(0).friRaceInfo.riRaceState, rsRun1);
  // Run 1's slot keeps its own times although the dialog carried none.
  EXPECT_EQ(fDb->GetForerunner("F1").srRunTime->GetRacerStart(1), "10:00:00.000");
  // The run-2 slot is read only after the temporary race state is switched to rsLoadRun2.
  fDb->SetTempRaceState(rsLoadRun2);
  EXPECT_EQ(fDb->GetForerunnerEntry(3).GetBib(), "F2");
}

TEST_F(DialogRecordsTest, TheForerunnerDialogSavesSeedingStateAndSlots) {
  TFakeDialog<TForerunnersRecord> form;
  fDb->LoadForerunners(form);
  EXPECT_EQ(form.fRecord.frRaceState, rsLoadRun1);
  EXPECT_EQ(form.fRecord.frIsFIS, !fDb->IsUSSARace());
  form.fRecord.frBibboSeed = 15;
  form.fRecord.frTopSeed = 7;
  form.fRecord.frRun2Count = 30;
  form.fRecord.frForerunners[0] = Forerunner("F1", "ONE");
  // With false, BibboSeed and TopSeed are stored but slot 0 is left empty; the call with true
  // below writes it.
  fDb->SaveForerunners(form, false);
  EXPECT_EQ(fDb->BibboSeed(), 15);
  EXPECT_EQ(fDb->TopSeed(), 7);
  EXPECT_EQ(fDb->GetRaceInfo(0).friTopSeed, 7);
  EXPECT_TRUE(fDb->GetForerunnerEntry(0).GetBib().isEmpty());
  fDb->SaveForerunners(form, true);
  EXPECT_EQ(fDb->GetForerunnerEntry(0).GetBib(), "F1");
}

}  // namespace
