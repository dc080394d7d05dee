/*
 * Shared steps of the subcommands that work on one race of an event file: parsing --race, refusing
 * old formats and unknown races, and loading the racer grid of a run as a table. The file also
 * loads the user's class order and provides two scope objects. One closes every event file; the
 * other sets the run-time digits hook for the race type. The scopes undo their effect in the
 * destructor, so it holds however the command ends.
 */
#include "app/cli/CliEvent.h"

#include <QFileInfo>

#include "app/cli/Cli.h"
#include "app/logic/RacerGridRows.h"
#include "app/settings/IniPersistenceServer.h"
#include "common/Exception.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/TimeClass.h"
#include "scoring/startorder/ClassOrder.h"

namespace {

QString RaceIDList(const TSkiRacerDB& db) {
  QStringList ids;
  for (int i = 0; i < db.RaceCount(); ++i) ids << QString::number(db.GetRaceID(i));
  return ids.join(QStringLiteral(", "));
}

}  // namespace

std::optional<int> TakeRaceOption(QStringList& args) {
  const std::optional<QString> option = TakeOption(args, QStringLiteral("--race"));
  if (!option) return std::nullopt;
  const std::optional<int64_t> n = ParseInt(*option);
  // The ID must fit 1..INT32_MAX; "0", "-3" and "abc" are all usage errors.
  if (!n || *n < 1 || *n > INT32_MAX) throw ECliUsage{FormatMsg(TMsg::ResultsBadRaceID, {*option})};
  return static_cast<int>(*n);
}

int CheckedRace(const TSkiRacerDB& db, const QString& path, std::optional<int> raceID, TMsg oldFormat) {
  if (db.NeedsUpgrade()) throw EGatelogError(oldFormat, {path, db.VersionText()});
  // Without --race, the file's current race is used.
  const int id = raceID.value_or(db.RaceID());
  // The error lists the file's race IDs joined by commas, for example "1, 2, 4".
  if (db.RaceIndexOf(id) < 0) throw EGatelogError(TMsg::ResultsNoSuchRace, {id, path, RaceIDList(db)});
  return id;
}

TRacerRowTable ReadRacerGrid(TSkiRacerDB& db, const TFISRaceInfoRecord& info, int run) {
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  const int count = db.NumberOfRacers();
  TRacerGridLoad load({ri.RaceLevel(), ri.riRaceType, run}, count);
  // Entries are numbered from 1 through NumberOfRacers.
  for (int i = 1; i <= count; ++i) load.Add(db.GetRaceEntry(i));
  // Race points are filled only after every entry is loaded, from the race's F value.
  load.FillRacePoints(info.friFValue);
  TRacerRowTable table(ri.riRaceType);
  for (auto& row : load.Rows()) table.AppendRow(std::move(row));
  return table;
}

void LoadUsersRaceOrder() {
  const QString settings = QFileInfo(DefaultSettingsFolder() + QStringLiteral("/Gatelog.ini")).absoluteFilePath();
  // Without the user's settings file, the class order is left as it was.
  if (!QFileInfo(settings).isFile()) return;
  TIniPersistenceServer store(settings);
  LoadRaceClassOrder(store);
}

TCloseEventFiles::~TCloseEventFiles() {
  TSkiRacerDB::ReleaseAllDBs();
}

TRaceDigitsScope::TRaceDigitsScope(TRaceType type) {
  const int digits = RaceTypeTimeDigits(type);
  // The digit count is fixed at construction and captured by value; every hook call reports it.
  SetRunTimeDigitsHook([digits](int& d) { d = digits; });
}

TRaceDigitsScope::~TRaceDigitsScope() {
  ClearRunTimeDigitsHook();
}
