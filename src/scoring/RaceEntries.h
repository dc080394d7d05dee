#pragma once
// The racers of one race as scoring reads them: the race information and every racer entry
// as a private copy with its own copy of the run times, so scoring never depends on a read
// buffer that the next read overwrites. The racer list fills one from the open race.

#include <deque>

#include "eventdata/Records.h"
#include "eventdata/TimeClass.h"
#include "scoring/ScoreRace.h"

class TRaceEntries {
 public:
  TRaceEntries() = default;
  explicit TRaceEntries(const TFISRaceInfoRecord& raceInfo) : fRaceInfo(raceInfo) {}
  TRaceEntries(TRaceEntries&&) = default;
  TRaceEntries& operator=(TRaceEntries&&) = default;
  TRaceEntries(const TRaceEntries&) = delete;
  TRaceEntries& operator=(const TRaceEntries&) = delete;

  TFISRaceInfoRecord& RaceInfo() { return fRaceInfo; }
  const TFISRaceInfoRecord& RaceInfo() const { return fRaceInfo; }

  // Adds a copy of the racer whose run times are a copy of the racer's (empty runs when the
  // racer has none). Returns the stored copy, which lives as long as this object.
  TSkiRacerRecord& Add(const TSkiRacerRecord& racer);

  int Count() const { return static_cast<int>(fAll.size()); }
  // Every entry in the order added.
  const TRacerRefList& All() const { return fAll; }
  // The entries a printed report scores when it has no racer list of its own: those not hidden.
  TRacerRefList Visible() const;

 private:
  TFISRaceInfoRecord fRaceInfo;
  std::deque<TSkiRacerRecord> fRacers;  // a deque keeps the addresses handed out
  std::deque<TRunTime> fRunTimes;
  TRacerRefList fAll;
};
