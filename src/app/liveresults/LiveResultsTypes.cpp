/*
 * Translates racer states into the server's run status words, with Timed and HandEntry both
 * reading FINISHED. It also derives a race group's type name, in proper case, and its run count
 * from the race type.
 */
#include "app/liveresults/LiveResultsTypes.h"

#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"

QString RunStatusText(TRacerState state) {
  switch (state) {
    case TRacerState::DNS: return QStringLiteral("DNS");
    case TRacerState::OnCourse: return QStringLiteral("ON_COURSE");
    case TRacerState::DNF: return QStringLiteral("DNF");
    case TRacerState::DSQ: return QStringLiteral("DSQ");
    case TRacerState::Timed:
    case TRacerState::HandEntry: return QStringLiteral("FINISHED");
    case TRacerState::DNQ: return QStringLiteral("DNQ");
    case TRacerState::NPS: return QStringLiteral("NPS");
  }
  // Reached only for a value outside the enumeration, which reads as an empty status.
  return QString();
}

QString RaceGroupTypeName(TRaceType type) {
  return ProperCase(RaceTypeDisciplineName(type));
}

int RaceGroupRuns(TRaceType type) {
  return RaceTypeRuns(type);
}
