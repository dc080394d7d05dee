/*
 * Binds the main window's event interface to the event database: TDbEventAccess forwards every
 * IEventAccess operation to a racer stream, and TDbEventFiles decides how that stream comes into
 * being for a path. An access holds its stream in one of two forms, owned or borrowed, behind a
 * single pointer that the methods use, so callers see the same behaviour either way.
 */
#pragma once
// The program's event files: the window's access to an event through the racer list handle
// (TSkiRacerStream) on the event database.

#include "app/logic/EventAccess.h"
#include "eventdata/SkiRacerStream.h"

class TDbEventAccess : public IEventAccess {
 public:
  explicit TDbEventAccess(std::unique_ptr<TSkiRacerStream> stream);
  explicit TDbEventAccess(TSkiRacerStream::TBorrowed shared);
  ~TDbEventAccess() override;

  TSkiFileVersion SkiFileVersion() override;
  int RaceCount() override;
  QString GetRaceDescription(int raceNumber) override;
  int GetRaceIDs(int raceNumber) override;
  int RaceIndexOf(int raceID) override;
  int RaceID() override;
  void SetRaceID(int raceID) override;
  TFISRaceInfoRecord FISRaceInfo() override;
  void SetRaceState(TRaceState state) override;
  int AddRace() override;
  void DeleteRace(int raceID) override;
  int CopyRace(bool copyRacers, bool copyForerunners, bool copyDeleted, bool copyTimes) override;
  int NumberOfRacers() override;
  TSkiRacerRecord GetRaceEntry(int index) override;
  TSkiRacerRecord GetSkiRacer(const QString& bib) override;
  int NonDNSRacerCnt() override;
  void LogTimerData(const TTimerDataRecord& data) override;
  void CopyFile(IEventAccess& source) override;
  void ExportRaceXML(const QString& destFile, bool results) override;
  // Gives out the stream itself, borrowed or owned; the reference is valid only while this access
  // lives.
  TSkiRacerStream& RacerStream() override { return *fStream; }

 private:
  // Exactly one of fOwned and fShared holds the stream, chosen by the constructor; fStream points
  // to that one and must stay declared after both, since it is set from them.
  std::unique_ptr<TSkiRacerStream> fOwned;
  TSkiRacerStream::TBorrowed fShared;
  TSkiRacerStream* fStream;
};

// Holds no state; each call makes a new access for the path it is given.
class TDbEventFiles : public IEventFiles {
 public:
  std::unique_ptr<IEventAccess> Open(const QString& path) override;
  std::unique_ptr<IEventAccess> Borrow(const QString& path) override;
  std::unique_ptr<IEventAccess> CreateNew(const QString& path) override;
  std::unique_ptr<IEventAccess> CreateCopyTarget(const QString& path) override;
  bool CheckFileVersion(const QString& path) override;
};
