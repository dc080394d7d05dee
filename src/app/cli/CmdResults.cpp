/*
 * Opens the event file as a reader and collects the race's non-deleted entries. The visible racers
 * are scored the way the report scores them. The result is printed in one of three forms: the
 * formatted result list (--list, optionally --by-class), JSON, or text. --by-class requires
 * --list, and --list cannot be combined with --json.
 */
#include "app/cli/CmdResults.h"

#include <QHash>

#include <algorithm>
#include <cstdint>

#include "app/cli/CliEvent.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/EventFile.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/TimeClass.h"
#include "scoring/RaceEntries.h"
#include "scoring/RacerRows.h"
#include "scoring/ResultList.h"
#include "scoring/ScoreRace.h"
#include "scoring/ScoredRaceOutput.h"

namespace {

// The result list of the scored racers: their grid texts with the scorer's race points.
QStringList ResultListLines(const TScoreRace& score, const TFISRaceInfoRecord& info, bool byClass) {
  const TRaceType type = info.friRaceInfo.riRaceType;
  const bool fisLevel = !info.friRaceInfo.IsUSSARace();
  const int runs = RaceTypeRuns(type);
  // The run is kept within 1..runs: a state run of 0 gives 1, and a state past the last run gives
  // the last.
  const int run = std::clamp(RaceStateRun(info.friRaceInfo.riRaceState), 1, runs);
  TRacerRowTable rows(type);
  for (int i = 0; i < score.EntryCount(); ++i) {
    const TScoreEntry& e = score.Entry(i);
    QStringList cells = RacerRowTexts(*e.Racer, type, fisLevel, run);
    while (cells.size() < RacePtsColumn(runs)) cells << QString();
    // A racer without a place (Place 0) gets an empty points cell.
    cells << (e.Place > 0 ? e.RacePoints.ToText(2) : QString());
    rows.AddRow(cells);
  }
  const TResultType resultType = RankedResultType(type, rtCombined);
  return FormatResultList(rows, BuildResultList(rows, AllRows(rows.RowCount()), resultType, byClass));
}

}  // namespace

int CmdResults(TCliContext& ctx) {
  const bool json = TakeFlag(ctx.args, QStringLiteral("--json"));
  const bool list = TakeFlag(ctx.args, QStringLiteral("--list"));
  const bool byClass = TakeFlag(ctx.args, QStringLiteral("--by-class"));
  const std::optional<int> raceID = TakeRaceOption(ctx.args);
  const QString path = TakeFile(ctx.args);
  if (byClass && !list) throw ECliUsage{MsgText(TMsg::ResultsByClassNeedsList)};
  if (json && list) throw ECliUsage{MsgText(TMsg::ResultsListNoJson)};

  // Read without a write: an older file is refused untouched and the file's current race
  // stays what it was.
  TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
  const int id = CheckedRace(db, path, raceID, TMsg::ResultsOldFormat);
  TRaceEntries race(db.GetRaceInfo(id));
  TRaceDigitsScope digits(race.RaceInfo().friRaceInfo.riRaceType);
  const int count = db.NumberOfRacers();
  // Entries are numbered from 1 to NumberOfRacers.
  for (int i = 1; i <= count; ++i) {
    const TSkiRacerRecord racer = db.GetRaceEntry(i);
    if (!racer.srIsDeleted) race.Add(racer);  // copies the run times out of the scratch object
  }

  const TRacerRefList racers = race.Visible();
  TScoreRace score;
  // score gets the list's address, so the list stays in scope for as long as score is used.
  score.SetRacerList(&racers);
  ConfigureForReport(score, race.RaceInfo());
  score.CalculatePoints();

  if (list) {
    for (const QString& line : ResultListLines(score, race.RaceInfo(), byClass)) ctx.out << line << "\n";
  } else if (json) {
    ctx.out << ScoredRaceJson(score, id);
  } else {
    ctx.out << ScoredRaceText(score);
  }
  return 0;
}
