#pragma once
// Events in memory for the main window's tests: the racers and races the window reads through
// IEventAccess, with counters of what it did and failures on demand. Racers' run times are
// stored per racer; a read hands out a scratch copy, as the event database does.

#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/logic/EventAccess.h"
#include "eventdata/TimeClass.h"

struct TFakeRacer {
  TSkiRacerRecord rec;
  TRunTime times;
};

struct TFakeRace {
  int raceID = 0;
  QString description;
  TFISRaceInfoRecord info;
  std::deque<TFakeRacer> racers;  // stable addresses
};

struct TFakeEvent {
  TSkiFileVersion version = sfv3s20;
  std::vector<TFakeRace> races;
  int currentRaceID = 1;

  TFakeRace& Race(int raceID);
  TFakeRace& Current() { return Race(currentRaceID); }
  // Adds a racer to a race; run times as "state time" per run ("Timed 1:01.23", "DNF", "").
  TFakeRacer& AddRacer(int raceID, const QString& bib, int startNumber, const QString& run1,
                       const QString& run2 = QString());
  TFakeRacer* FindRacer(int raceID, const QString& bib);
};

class TFakeEventFiles;

class TFakeEventAccess : public IEventAccess {
 public:
  TFakeEventAccess(TFakeEventFiles& files, std::shared_ptr<TFakeEvent> event);

  TSkiFileVersion SkiFileVersion() override { return fEvent->version; }
  int RaceCount() override { return static_cast<int>(fEvent->races.size()); }
  QString GetRaceDescription(int raceNumber) override;
  int GetRaceIDs(int raceNumber) override;
  int RaceIndexOf(int raceID) override;
  int RaceID() override { return fEvent->currentRaceID; }
  void SetRaceID(int raceID) override;
  TFISRaceInfoRecord FISRaceInfo() override { return fEvent->Current().info; }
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
  // Records the export (or fails with failExport).
  void ExportRaceXML(const QString& destFile, bool results) override;
  // An event in memory has no event database: the commands that need one fail.
  TSkiRacerStream& RacerStream() override;

  TFakeEvent& Event() { return *fEvent; }

 private:
  TSkiRacerRecord Read(const TFakeRacer& r);

  TFakeEventFiles& fFiles;
  std::shared_ptr<TFakeEvent> fEvent;
  TRunTime fScratch;
};

class TFakeEventFiles : public IEventFiles {
 public:
  std::unique_ptr<IEventAccess> Open(const QString& path) override;
  // The same as Open for events in memory.
  std::unique_ptr<IEventAccess> Borrow(const QString& path) override { return Open(path); }
  std::unique_ptr<IEventAccess> CreateNew(const QString& path) override;
  std::unique_ptr<IEventAccess> CreateCopyTarget(const QString& path) override;
  // Records the question; upgrades when upgradeAnswer is set.
  bool CheckFileVersion(const QString& path) override;
  bool upgradeAnswer = true;

  // Makes an event at path (a file is written there too, so that file checks find it).
  std::shared_ptr<TFakeEvent> Add(const QString& path);
  std::shared_ptr<TFakeEvent> Event(const QString& path) const { return fEvents.value(path); }
  bool Exists(const QString& path) const { return fEvents.contains(path); }

  // What the window did.
  int opens = 0;
  QStringList created;
  QStringList copied;  // "source -> target"
  QStringList upgradeChecks;
  std::vector<TTimerDataRecord> logged;
  std::vector<TRaceState> savedStates;
  QStringList exports;  // "race ID: file"
  QString failExport;   // the message an export fails with (empty: it works)
  // Opening fails (from the given number of further opens on; -1: never).
  int failOpenAfter = -1;
  // Called when a race state is saved (the event database announces it).
  std::function<void(const TSkiRaceInfoRecord&, int fValue)> onRaceInfoSaved;

 private:
  QMap<QString, std::shared_ptr<TFakeEvent>> fEvents;
};

// A race information record of a type, state, level and F-value.
TFISRaceInfoRecord FakeRaceInfo(TRaceType type, TRaceState state = rsLoadRun1, int fValue = 0,
                                TRaceLevel level = rlUSSA);
