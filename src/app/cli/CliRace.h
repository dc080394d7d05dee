#pragma once
// The subcommands that read one race of an event file: the "--race ID" option and the file
// opened for reading only (a reader's own connection: nothing is written, and the file's
// current race stays what it was).

#include <QString>

#include <memory>
#include <optional>

#include "common/Messages.h"
#include "eventdata/SkiRacerDB.h"

// The race number of "--race ID"; a usage error when it is no race number.
std::optional<int> CliRaceID(const std::optional<QString>& option);

// The file opened for reading with the race (the file's current one without raceID) current.
// An older format raises oldFormat (file, version); a race the file does not hold raises
// "Race %d is not in ..." with the races it holds.
std::unique_ptr<TSkiRacerDB> OpenCliRace(const QString& path, std::optional<int> raceID, TMsg oldFormat);
