#pragma once
// The content of the main window's racer grid: the columns of a one-run and a two-run race,
// the text of a racer's row, the race points column and the best time it is measured
// against, the run display of the status bar and the entries of the race selector.

#include <QString>
#include <QStringList>

#include <vector>

#include "eventdata/DateTime.h"
#include "eventdata/Enums.h"
#include "eventdata/Records.h"
#include "scoring/RacerRows.h"

// Columns of the racer grid: the scoring's racer rows.
enum TRacerGridCol {
  rgcStartNum = RacerCol::StartNum,
  rgcBib = RacerCol::Bib,
  rgcID = RacerCol::IDNum,
  rgcYOB = RacerCol::YOB,
  rgcClass = RacerCol::AgeClass,
  rgcGender = RacerCol::Gender,
  rgcNation = RacerCol::Nation,
  rgcTeam = RacerCol::Team,
  rgcName = RacerCol::Name,
  rgcSeedPts = RacerCol::SeedPts,
  rgcRun1 = RacerCol::Run1,
  rgcRun2 = RacerCol::Run2,  // race points in a one-run race
  rgcComb = RacerCol::Total,
};

// 14 columns for two runs (race points in 13), 12 for one run (race points in 11).
int RacerGridColCount(int runs);
int RacePointsCol(int runs);
// Headers; "Best" over column 12 of a two-run Jump race.
QStringList RacerGridHeaders(int runs, bool jump);
// Column widths at the design text size, multiplied by mh / dh when the screen is scaled.
std::vector<int> RacerGridWidths(int runs, int mh = 1, int dh = 1);

// What a row shows besides the racer.
struct TRowContext {
  TRaceLevel raceLevel = rlUSSA;  // FIS levels show the FIS number and FIS seed points
  TRaceType raceType = TwoRunGS;
  int raceRun = 1;  // run whose start numbers the "St #" column shows
};

// The cells of a racer's row (the racer grid texts of the scoring, which the reports and the
// result comparisons read too); the race points cell is blank (see RacePointsText). The
// racer's run times must be set.
QStringList RacerRowCells(const TSkiRacerRecord& racer, const TRowContext& ctx);
// The time race points are computed from: the run-1 time of a one-run race run 1 of which is
// Timed or HandEntry, the total of a two-run race; NoTime otherwise or without run times.
TDateTime RacerGridRaceTime(const TSkiRacerRecord& racer, TRaceType raceType);
// The race points cell: blank unless fValue > 0, the race is not a Jump, and both the race
// time and the best time are positive; otherwise the scoring's race points with two decimals.
QString RacePointsText(int fValue, TRaceType raceType, TDateTime raceTime, TDateTime bestTime);

// The best race time among the shown racers and the start number of its holder.
class TBestTime {
 public:
  enum class TChange {
    None,
    NewBest,     // the best time improved (or there was none): race points are out of date
    BestSlowed,  // the holder's time got worse or was lost: the best time must be recomputed
  };

  TDateTime Time() const { return fTime; }  // 0 or less: none
  int Racer() const { return fRacer; }
  void Reset() {
    fTime = 0;
    fRacer = 0;
  }
  // One racer's race time (NoTime: none). An equal time moves the holder to this racer and
  // keeps the time.
  TChange Update(int startNumber, TDateTime t);
  // The holder's start number changed (a new start order).
  void SetRacer(int startNumber) { fRacer = startNumber; }

 private:
  TDateTime fTime = 0;
  int fRacer = 0;
};

// The racer grid of a race read racer by racer, as the window opens it and gatelog-cli racers
// lists it: a row for every racer not deleted, in the order read, and race points once all
// are read, against the best race time among them.
class TRacerGridLoad {
 public:
  using TRow = std::vector<QString>;

  explicit TRacerGridLoad(const TRowContext& ctx, int expectedRacers = 0);
  // Adds the racer's row unless the racer is deleted; its run times must be set.
  void Add(const TSkiRacerRecord& racer);
  // Writes every row's race points cell (blank for an F-value of 0).
  void FillRacePoints(int fValue);

  std::vector<TRow>& Rows() { return fRows; }
  const TBestTime& Best() const { return fBest; }

 private:
  TRowContext fCtx;
  std::vector<TRow> fRows;
  std::vector<TDateTime> fRaceTimes;
  TBestTime fBest;
};

// Status bar panel 1: "Run %d", with "Before " while the race waits for the run; the run of
// the state.
QString RunDisplayText(TRaceState state);
// The race selector: "Race %d: %s" per race description, then "-- Add New Race --".
QStringList RaceSelectorItems(const QStringList& raceDescriptions);
