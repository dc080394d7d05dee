#pragma once
// What the main window uses of an event file, behind two small interfaces: IEventAccess, the
// open event for the length of one command, and IEventFiles, which opens and makes event
// files. The program's implementation works through the racer list handle of the event
// database; the window tests hand the window an event of their own.

#include <QString>

#include <memory>

#include "eventdata/Enums.h"
#include "eventdata/Records.h"

class TSkiRacerStream;

class IEventAccess {
 public:
  virtual ~IEventAccess() = default;

  virtual TSkiFileVersion SkiFileVersion() = 0;

  // Races by 0-based number, in file order.
  virtual int RaceCount() = 0;
  virtual QString GetRaceDescription(int raceNumber) = 0;
  virtual int GetRaceIDs(int raceNumber) = 0;
  // The race number of a RaceID; -1 when there is none.
  virtual int RaceIndexOf(int raceID) = 0;
  // The current race; setting it switches races.
  virtual int RaceID() = 0;
  virtual void SetRaceID(int raceID) = 0;
  virtual TFISRaceInfoRecord FISRaceInfo() = 0;
  // Stores the race state of the current race.
  virtual void SetRaceState(TRaceState state) = 0;
  // A new race (RaceID returned); the current race does not change.
  virtual int AddRace() = 0;
  // Deletes the current race (raceID is its RaceID); the first race becomes current.
  virtual void DeleteRace(int raceID) = 0;
  // Copies the current race into a new race (RaceID returned); the current race does not
  // change.
  virtual int CopyRace(bool copyRacers, bool copyForerunners, bool copyDeleted, bool copyTimes) = 0;

  // Racers of the current race by index 1..NumberOfRacers(), deleted ones included. The run
  // times of a returned record live until the next read.
  virtual int NumberOfRacers() = 0;
  virtual TSkiRacerRecord GetRaceEntry(int index) = 0;
  virtual TSkiRacerRecord GetSkiRacer(const QString& bib) = 0;
  // Non-deleted racers whose state in the current run is neither DNS nor DNQ.
  virtual int NonDNSRacerCnt() = 0;
  // Brings the timer log in line with a racer's run times (event tdeAll) or logs one impulse.
  virtual void LogTimerData(const TTimerDataRecord& data) = 0;

  // Copies the whole event of source into this file, which was made as a copy target.
  virtual void CopyFile(IEventAccess& source) = 0;

  // Writes the current race into the federation file destFile: the NatFIS race file (merged),
  // or the FIS results file with results.
  virtual void ExportRaceXML(const QString& destFile, bool results) = 0;

  // The racer list handle on the event database, for the commands that work on the racers
  // of the race as a whole (start orders, deletions, dual rounds).
  virtual TSkiRacerStream& RacerStream() = 0;
};

class IEventFiles {
 public:
  virtual ~IEventFiles() = default;
  // An existing event file, read-write.
  virtual std::unique_ptr<IEventAccess> Open(const QString& path) = 0;
  // The program's shared access to the event (reading outside a command, as while a change
  // is announced): the one other windows hold too, so what it has read stays current.
  virtual std::unique_ptr<IEventAccess> Borrow(const QString& path) = 0;
  // A new event file from the blank template, with its first race.
  virtual std::unique_ptr<IEventAccess> CreateNew(const QString& path) = 0;
  // An empty file to copy an event into (IEventAccess::CopyFile).
  virtual std::unique_ptr<IEventAccess> CreateCopyTarget(const QString& path) = 0;
  // Asks whether a file of an older format is to be upgraded and upgrades it on OK. Returns
  // whether the file is (now) in the current format. No event of the file may be open.
  virtual bool CheckFileVersion(const QString& path) = 0;
};
