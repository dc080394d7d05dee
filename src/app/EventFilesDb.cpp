#include "app/EventFilesDb.h"

#include <QFileInfo>

#include "common/Format.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerDB.h"

TDbEventAccess::TDbEventAccess(std::unique_ptr<TSkiRacerDB> db) : fDB(std::move(db)) {}

TDbEventAccess::~TDbEventAccess() = default;

TSkiFileVersion TDbEventAccess::SkiFileVersion() {
  return fDB->SkiFileVersion();
}

void TDbEventAccess::CheckFileVersion(const QString& fileName) {
  if (!fDB->NeedsUpgrade()) return;
  const QString question =
      FormatMsg(TMsg::MwUpgradeQuestion, {MsgText(TMsg::MwProductName), QFileInfo(fileName).fileName()});
  if (Prompt().Ask(TMsgType::Confirmation, question, TButtons::OKCancel) != TAnswer::OK) return;
  fDB->UpgradeDB();
}

int TDbEventAccess::RaceCount() {
  return fDB->RaceCount();
}

QString TDbEventAccess::GetRaceDescription(int raceNumber) {
  return fDB->GetRaceDescription(raceNumber);
}

int TDbEventAccess::GetRaceIDs(int raceNumber) {
  return fDB->GetRaceID(raceNumber);
}

int TDbEventAccess::RaceIndexOf(int raceID) {
  return fDB->RaceIndexOf(raceID);
}

int TDbEventAccess::RaceID() {
  return fDB->RaceID();
}

void TDbEventAccess::SetRaceID(int raceID) {
  fDB->SetRaceID(raceID);
}

TFISRaceInfoRecord TDbEventAccess::FISRaceInfo() {
  return fDB->FISRaceInfo();
}

void TDbEventAccess::SetRaceState(TRaceState state) {
  fDB->SetRaceState(state);
}

int TDbEventAccess::AddRace() {
  return fDB->AddRace();
}

void TDbEventAccess::DeleteRace(int raceID) {
  fDB->DeleteRace(raceID);
}

int TDbEventAccess::CopyRace(bool, bool, bool, bool) {
  throw EGatelogError(TMsg::MwNotInThisBuild, {QStringLiteral("CopyRace")});
}

int TDbEventAccess::NumberOfRacers() {
  return fDB->NumberOfRacers();
}

TSkiRacerRecord TDbEventAccess::GetRaceEntry(int index) {
  return fDB->GetRaceEntry(index);
}

TSkiRacerRecord TDbEventAccess::GetSkiRacer(const QString& bib) {
  return fDB->GetSkiRacer(bib);
}

int TDbEventAccess::NonDNSRacerCnt() {
  return fDB->NonDNSRacerCnt();
}

void TDbEventAccess::LogTimerData(const TTimerDataRecord&) {
  throw EGatelogError(TMsg::MwNotInThisBuild, {QStringLiteral("LogTimerData")});
}

void TDbEventAccess::CopyFile(IEventAccess&) {
  throw EGatelogError(TMsg::MwNotInThisBuild, {QStringLiteral("CopyFile")});
}

std::unique_ptr<IEventAccess> TDbEventFiles::Open(const QString& path) {
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerDB>(path, dmOpenReadWrite));
}

std::unique_ptr<IEventAccess> TDbEventFiles::CreateNew(const QString& path) {
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerDB>(path, dmCreateBlank));
}

std::unique_ptr<IEventAccess> TDbEventFiles::CreateCopyTarget(const QString& path) {
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerDB>(path, dmCreateCopy));
}
