/*
 * Opens an event file through a reader's connection and makes the requested race current on it.
 * The race ID is checked as by TakeRaceOption; the format and the race are checked as by
 * CheckedRace.
 */
#include "app/cli/CliRace.h"

#include <QStringList>

#include <cstdint>

#include "app/cli/Cli.h"
#include "common/Format.h"

namespace {

QString RaceIDList(const TSkiRacerDB& db) {
  QStringList ids;
  for (int i = 0; i < db.RaceCount(); ++i) ids << QString::number(db.GetRaceID(i));
  return ids.join(QStringLiteral(", "));
}

}  // namespace

std::optional<int> CliRaceID(const std::optional<QString>& option) {
  if (!option) return std::nullopt;
  const std::optional<int64_t> n = ParseInt(*option);
  if (!n || *n < 1 || *n > INT32_MAX) throw ECliUsage{FormatMsg(TMsg::ResultsBadRaceID, {*option})};
  return static_cast<int>(*n);
}

std::unique_ptr<TSkiRacerDB> OpenCliRace(const QString& path, std::optional<int> raceID, TMsg oldFormat) {
  // The file is opened read-write, but through the Reader connection scope.
  auto db = std::make_unique<TSkiRacerDB>(path, dmOpenReadWrite, TConnectionScope::Reader);
  if (db->NeedsUpgrade()) throw EGatelogError(oldFormat, {path, db->VersionText()});
  const int id = raceID.value_or(db->RaceID());
  if (db->RaceIndexOf(id) < 0) throw EGatelogError(TMsg::ResultsNoSuchRace, {id, path, RaceIDList(*db)});
  // The race is switched only when it differs from the current one.
  if (id != db->RaceID()) db->SetRaceID(id);
  return db;
}
