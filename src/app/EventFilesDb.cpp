#include "app/EventFilesDb.h"

#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/SkiRacerStream.h"

TDbEventAccess::TDbEventAccess(std::unique_ptr<TSkiRacerStream> stream) : fStream(std::move(stream)) {}

TDbEventAccess::~TDbEventAccess() = default;

TSkiFileVersion TDbEventAccess::SkiFileVersion() {
  return fStream->SkiFileVersion();
}

int TDbEventAccess::RaceCount() {
  return fStream->RaceCount();
}

QString TDbEventAccess::GetRaceDescription(int raceNumber) {
  return fStream->GetRaceDescription(raceNumber);
}

int TDbEventAccess::GetRaceIDs(int raceNumber) {
  return fStream->GetRaceIDs(raceNumber);
}

int TDbEventAccess::RaceIndexOf(int raceID) {
  return fStream->RaceIndexOf(raceID);
}

int TDbEventAccess::RaceID() {
  return fStream->RaceID();
}

void TDbEventAccess::SetRaceID(int raceID) {
  fStream->SetRaceID(raceID);
}

TFISRaceInfoRecord TDbEventAccess::FISRaceInfo() {
  return fStream->FISRaceInfo();
}

void TDbEventAccess::SetRaceState(TRaceState state) {
  fStream->SetRaceState(state);
}

int TDbEventAccess::AddRace() {
  return fStream->AddRace();
}

void TDbEventAccess::DeleteRace(int raceID) {
  fStream->DeleteRace(raceID);
}

int TDbEventAccess::CopyRace(bool, bool, bool, bool) {
  throw EGatelogError(TMsg::MwNotInThisBuild, {QStringLiteral("CopyRace")});
}

int TDbEventAccess::NumberOfRacers() {
  return fStream->NumberOfRacers();
}

TSkiRacerRecord TDbEventAccess::GetRaceEntry(int index) {
  return fStream->GetRaceEntry(index);
}

TSkiRacerRecord TDbEventAccess::GetSkiRacer(const QString& bib) {
  return fStream->GetSkiRacer(bib);
}

int TDbEventAccess::NonDNSRacerCnt() {
  return fStream->NonDNSRacerCnt();
}

void TDbEventAccess::LogTimerData(const TTimerDataRecord&) {
  throw EGatelogError(TMsg::MwNotInThisBuild, {QStringLiteral("LogTimerData")});
}

void TDbEventAccess::CopyFile(IEventAccess&) {
  throw EGatelogError(TMsg::MwNotInThisBuild, {QStringLiteral("CopyFile")});
}

std::unique_ptr<IEventAccess> TDbEventFiles::Open(const QString& path) {
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerStream>(path, fmOpenReadWrite));
}

std::unique_ptr<IEventAccess> TDbEventFiles::CreateNew(const QString& path) {
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerStream>(path, fmCreate, true));
}

std::unique_ptr<IEventAccess> TDbEventFiles::CreateCopyTarget(const QString& path) {
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerStream>(path, fmCreate, false));
}

bool TDbEventFiles::CheckFileVersion(const QString& path) {
  return TSkiRacerStream::CheckFileVersion(path);
}
