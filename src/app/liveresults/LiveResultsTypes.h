#pragma once
// The vocabulary of live results: the failure class, the progress states of an update and the
// server transaction notifications, the server schema versions, and how the program's racer
// states and race types read on the live-results server.

#include <QString>

#include "common/Exception.h"
#include "eventdata/Enums.h"

// Failures of the live-results module (its own messages; server and event-file errors pass
// through as EPgError and ESqliteError).
GL_EXCEPTION(ERemoteDM, EGatelogError);

// Progress of an update, in the order a full update passes them.
enum TRaceUpdatingState : uint8_t {
  rusIdle,
  rusStart,
  rusOpenLocal,
  rusCloseLocal,
  rusUpdateEvent,
  rusUpdatedRaces,
  rusReadRaceGroups,
  rusReadRaces,
  rusReadRacers,
  rusReadRaceRunData,
  rusDeletedUnused,
  rusUpdatedRacer,
  rusUpdateRacerStatus,
  rusDone,
};

enum TTransactionType : uint8_t { ttStart, ttCommit, ttRollback };

// The server's schema: version 1 keeps the event id in every table, version 2 not in
// race_info_race and race_info_racerraceinfo.
enum TRacePodexVersion : uint8_t { rpv1d00, rpv2d00 };

// The server's run status word of a racer state ("DNS", "ON_COURSE", "DNF", "DSQ",
// "FINISHED", "DNQ", "NPS"); empty for a value outside the enumeration.
QString RunStatusText(TRacerState state);
// A racer who has not started yet but still may.
inline constexpr char kWaitingStatus[] = "WAITING";

// The server's race type of a race group ("Giant Slalom", "Super-G", ...) and its runs.
QString RaceGroupTypeName(TRaceType type);
int RaceGroupRuns(TRaceType type);
