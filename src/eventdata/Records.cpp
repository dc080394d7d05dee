/*
 * Resets a racer's points to the no-points marker, picks a racer's seed points for a race type,
 * and fills timer impulse records.
 */
#include "eventdata/Records.h"

void InitPoints(TSkiRacerRecord& racer) {
  racer.srFISPoints = kNoPointsArray;
  racer.srUSSAPoints = kNoPointsArray;
}

double RacerSeedPoints(const TSkiRacerRecord& racer, bool isFIS, TRaceType raceType) {
  const TPointsArray& points = isFIS ? racer.srFISPoints : racer.srUSSAPoints;
  // GetPointsType picks the discipline column; for example, 995.0 (above 990) and -1.0 (below 0)
  // both give 999.99.
  const double p = points[GetPointsType(raceType)];
  // Written so that a NaN read from a damaged file also counts as no points.
  if (!(p >= 0.0 && p <= kMaxSeedPoints)) return kNoPoints;
  return p;
}

void TTimerDataRecord::Init(int32_t raceID, int32_t racerID, int32_t runNumber, const QString& timer,
                            TTimerDataEvent event, TDateTime timeOfDay, TRunTime* runTime) {
  tdrRaceID = raceID;
  tdrRacerID = racerID;
  tdrRunNumber = runNumber;
  tdrTimer.Set(timer);
  tdrTimerEvent = event;
  tdrTimeOfDay = timeOfDay;
  tdrRunTime = runTime;
}

void TTimerDataRecord::Init(int32_t raceID, int32_t racerID, const QString& timer, TTimerDataEvent event,
                            TRunTime* runTime) {
  Init(raceID, racerID, 0, timer, event, NoTime, runTime);
}
