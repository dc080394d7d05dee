/*
 * Copies racers into deque storage, each pointing at its own copy of the run times, and lists the
 * entries that are not hidden.
 */
#include "scoring/RaceEntries.h"

TSkiRacerRecord& TRaceEntries::Add(const TSkiRacerRecord& racer) {
  TRunTime& runTime = racer.srRunTime ? fRunTimes.emplace_back(*racer.srRunTime) : fRunTimes.emplace_back();
  TSkiRacerRecord& copy = fRacers.emplace_back(racer);
  // The stored copy must point at the stored run times, not at the source racer's.
  copy.srRunTime = &runTime;
  fAll.push_back(&copy);
  return copy;
}

TRacerRefList TRaceEntries::Visible() const {
  TRacerRefList visible;
  visible.reserve(fAll.size());
  for (PSkiRacerRecord r : fAll)
    if (!r->srIsHidden) visible.push_back(r);
  return visible;
}
