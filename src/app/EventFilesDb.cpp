/*
 * TDbEventAccess forwards each IEventAccess call unchanged to one TSkiRacerStream, which it either
 * owns or shares through a TBorrowed handle. TDbEventFiles is the factory that makes those
 * accesses: opening an existing file read-write, borrowing the shared instance for a path, or
 * creating a file. The members keep a single stream pointer, so every forwarding method works the
 * same whichever way the stream came in.
 */
#include "app/EventFilesDb.h"

#include "scoring/xmlfiles/XMLSkiFile.h"

// fStream is set from fOwned after fOwned has taken the stream; this depends on fStream being
// declared after fOwned and fShared.
TDbEventAccess::TDbEventAccess(std::unique_ptr<TSkiRacerStream> stream)
    : fOwned(std::move(stream)), fStream(fOwned.get()) {}

TDbEventAccess::TDbEventAccess(TSkiRacerStream::TBorrowed shared)
    : fShared(std::move(shared)), fStream(fShared.get()) {}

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

int TDbEventAccess::CopyRace(bool copyRacers, bool copyForerunners, bool copyDeleted, bool copyTimes) {
  return fStream->CopyRace(copyRacers, copyForerunners, copyDeleted, copyTimes);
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

void TDbEventAccess::LogTimerData(const TTimerDataRecord& data) {
  fStream->LogTimerData(data);
}

// The qualified name calls the free export function rather than this member, passing the stream
// this access uses.
void TDbEventAccess::ExportRaceXML(const QString& destFile, bool results) {
  ::ExportRaceXML(destFile, *fStream, results);
}

void TDbEventAccess::CopyFile(IEventAccess& source) {
  // Reads from the other access's database through its racer stream, so the source can be any
  // IEventAccess that has a stream.
  fStream->CopyFile(source.RacerStream().SkiRacerDB());
}

std::unique_ptr<IEventAccess> TDbEventFiles::Open(const QString& path) {
  // Opens an existing file for reading and writing; the stream is owned and closed with the
  // access.
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerStream>(path, fmOpenReadWrite));
}

std::unique_ptr<IEventAccess> TDbEventFiles::Borrow(const QString& path) {
  // Shares the stream instance kept for this path instead of opening a second one.
  return std::make_unique<TDbEventAccess>(TSkiRacerStream::Instance(path));
}

std::unique_ptr<IEventAccess> TDbEventFiles::CreateNew(const QString& path) {
  // CreateNew and CreateCopyTarget both create a file and differ only in the third constructor
  // argument, true here and false there.
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerStream>(path, fmCreate, true));
}

std::unique_ptr<IEventAccess> TDbEventFiles::CreateCopyTarget(const QString& path) {
  return std::make_unique<TDbEventAccess>(std::make_unique<TSkiRacerStream>(path, fmCreate, false));
}

bool TDbEventFiles::CheckFileVersion(const QString& path) {
  return TSkiRacerStream::CheckFileVersion(path);
}
