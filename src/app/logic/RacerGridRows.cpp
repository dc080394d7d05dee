/*
 * Builds the texts of the racer grid: column counts, headers, scaled widths, row cells, race
 * points, and the best time those points are measured against. TRacerGridLoad keeps one row and
 * one race time per racer added, while its TBestTime follows the fastest time. FillRacePoints then
 * writes each row's race points cell against that best time, so it belongs after every Add.
 */
#include "app/logic/RacerGridRows.h"

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"
#include "scoring/RacerRows.h"
#include "scoring/ScoreRace.h"

namespace {

// Design widths, one per column: 14 for two runs, 12 for one run.
constexpr int kWidths2[] = {35, 35, 60, 35, 35, 45, 40, 50, 190, 55, 50, 50, 50, 55};
constexpr int kWidths1[] = {35, 35, 60, 35, 35, 45, 40, 50, 190, 55, 50, 55};

}  // namespace

int RacerGridColCount(int runs) {
  return RacerColumnCount(runs);
}

int RacePointsCol(int runs) {
  return RacePtsColumn(runs);
}

QStringList RacerGridHeaders(int runs, bool jump) {
  // The headers come from a single comma-separated message text.
  QStringList h = MsgText(runs == 1 ? TMsg::MwHeaders1 : TMsg::MwHeaders2).split(QLatin1Char(','));
  // In a two-run Jump race, the combined column is headed "Best".
  if (runs != 1 && jump) h[rgcComb] = MsgText(TMsg::MwHeaderBest);
  return h;
}

std::vector<int> RacerGridWidths(int runs, int mh, int dh) {
  std::vector<int> w = runs == 1 ? std::vector<int>(std::begin(kWidths1), std::end(kWidths1))
                                 : std::vector<int>(std::begin(kWidths2), std::end(kWidths2));
  if (dh > 0 && mh != dh) {
    // Rounds to the nearest whole width. For example, 35 with mh 3 and dh 2 gives (105 + 1) / 2 =
    // 53. The widths stay unscaled when dh is 0 or less, or equals mh.
    for (int& x : w) x = static_cast<int>((static_cast<long long>(x) * mh + dh / 2) / dh);
  }
  return w;
}

QStringList RacerRowCells(const TSkiRacerRecord& racer, const TRowContext& ctx) {
  GL_ASSERT(racer.srRunTime != nullptr);
  // The texts the reports and the result comparisons read too, then the race points cell.
  QStringList c = RacerRowTexts(racer, ctx.raceType, !IsUSSALevel(ctx.raceLevel), ctx.raceRun);
  // An empty cell is appended for race points, to be filled later by FillRacePoints.
  c << QString();
  return c;
}

TDateTime RacerGridRaceTime(const TSkiRacerRecord& racer, TRaceType raceType) {
  if (!racer.srRunTime) return NoTime;
  return RacerRaceTime(*racer.srRunTime, RaceTypeRuns(raceType));
}

QString RacePointsText(int fValue, TRaceType raceType, TDateTime raceTime, TDateTime bestTime) {
  // The negated comparisons treat any time that is not positive as no time.
  if (fValue <= 0 || raceType == Jump || !(raceTime > 0) || !(bestTime > 0)) return QString();
  return CalcRacePoints(fValue, TimeToSecondsCurrency(bestTime), raceTime).ToText(2);
}

TBestTime::TChange TBestTime::Update(int startNumber, TDateTime t) {
  // A positive time no slower than the best takes the holder. An equal time only moves the holder
  // and reports None.
  if (t > 0 && (fTime <= 0 || t <= fTime)) {
    const bool better = fTime <= 0 || t < fTime;
    fRacer = startNumber;
    if (!better) return TChange::None;
    fTime = t;
    return TChange::NewBest;
  }
  // With best 60.0 held by racer 5, Update(5, 62.0) reports BestSlowed, while Update(7, 62.0)
  // reports None.
  if (fTime > 0 && startNumber == fRacer && (t > fTime || !(t > 0))) return TChange::BestSlowed;
  return TChange::None;
}

TRacerGridLoad::TRacerGridLoad(const TRowContext& ctx, int expectedRacers) : fCtx(ctx) {
  fRows.reserve(expectedRacers);
  fRaceTimes.reserve(expectedRacers);
}

void TRacerGridLoad::Add(const TSkiRacerRecord& racer) {
  // A deleted racer gets no row and does not count toward the best time.
  if (racer.srIsDeleted) return;
  const QStringList cells = RacerRowCells(racer, fCtx);
  // fRows and fRaceTimes grow together, so index i in both refers to the same racer;
  // FillRacePoints relies on this.
  fRows.emplace_back(cells.begin(), cells.end());
  fRaceTimes.push_back(RacerGridRaceTime(racer, fCtx.raceType));
  // The change is ignored, because points are written only after every racer has been read.
  fBest.Update(racer.srStartNumber, fRaceTimes.back());
}

void TRacerGridLoad::FillRacePoints(int fValue) {
  const int col = RacePointsCol(RaceTypeRuns(fCtx.raceType));
  // Every row is measured against the same best time, as it stands after all Adds.
  for (size_t row = 0; row < fRows.size(); ++row)
    fRows[row][col] = RacePointsText(fValue, fCtx.raceType, fRaceTimes[row], fBest.Time());
}

QString RunDisplayText(TRaceState state) {
  // Outside a load state the prefix is empty, so only the run number shows.
  const QString prefix = IsLoadState(state) ? MsgText(TMsg::MwRunDisplayBefore) : QString();
  return FormatMsg(TMsg::MwRunDisplay, {prefix, RaceStateRun(state)});
}

QStringList RaceSelectorItems(const QStringList& raceDescriptions) {
  QStringList items;
  items.reserve(raceDescriptions.size() + 1);
  for (int i = 0; i < raceDescriptions.size(); ++i)
    items << FormatMsg(TMsg::MwRaceEntry, {i + 1, raceDescriptions.at(i)});
  items << MsgText(TMsg::MwAddNewRace);
  return items;
}
