#pragma once
// Scoring of one race: every racer's race time, places with ties, race points from the
// winner's time and the race's F value, and the race penalty (A + B - C) / 10, where B sums
// the seed points of the five best-seeded starters and A and C the seed and race points of
// the five best-seeded racers among the top ten at the finish. Races under FIS rules add the
// category adder and subtract the correction value Z.
//
// Points and penalties are Currency. Race points are computed on whole microseconds (race
// times count hundredths), so an exact half hundredth of a point always rounds up.
//
// Main thread only (reading the racers' run-time texts may recompute a run).

#include <cstdint>
#include <vector>

#include "eventdata/Currency.h"
#include "eventdata/DateTime.h"
#include "eventdata/Enums.h"
#include "eventdata/Records.h"

class TRunTime;

using RunRange = int;  // 1..2
// The racers to score; the records and their run times belong to the caller.
using TRacerRefList = std::vector<PSkiRacerRecord>;

inline constexpr Currency kNoRacePoints = Currency::FromRaw(9'999'900);      // 999.99
inline constexpr Currency kMaxFISRacePoints = Currency::FromRaw(9'990'000);  // 999.00
inline constexpr Currency kNoFetchedPoints = Currency::FromRaw(-10'000);     // -1.00

// Trunc(x * 100 + 0.5) / 100, exactly: half up for x >= 0; for a negative x half a hundredth
// is added before cutting toward zero (-0.016 gives -0.01).
Currency RoundToHundredths(Currency x);

// The racer's race time, or NoTime: for one run the run-1 time text when run 1 is Timed or
// HandEntry, for two runs the total text. It has the precision of the displayed text (two
// decimals, one for cross-country), not of the stored time.
TDateTime RacerRaceTime(TRunTime& runTime, RunRange runs);

// A time value in seconds to 1/10 000 s, the form of the winner's time CalcRacePoints takes.
Currency TimeToSecondsCurrency(TDateTime t);

// Race points of a race time against the winner's time in seconds:
// RoundToHundredths((raceTime / bestTime - 1) * fValue), at most 999.99; 999.99 when
// bestTime <= 0. The quotient is taken exactly on whole microseconds, so the result is the
// rounding of the true value. The one race-points function of the program: reports, XML
// results and the racer grid all call it.
Currency CalcRacePoints(int fValue, Currency bestTime, TDateTime raceTime);

// One racer in a scored race.
struct TScoreEntry {
  PSkiRacerRecord Racer = nullptr;  // not owned
  TDateTime RaceTime = NoTime;
  uint16_t Place = 0;       // 1..9999; 0 = no race time (not classified)
  bool Tie = false;         // another entry has the same race time
  bool TopFinish = false;   // counted in A and C
  bool InBestFive = false;  // counted in B
  Currency SeedPoints;      // min(RacerPoints, MaxSeed); starters only
  Currency RacePoints;      // 0 when the entry got none
  Currency RacerPoints;     // list points of the race's points type, uncapped; starters only

  // Result-order keys, read from the racer once when the entry is made so that sorting never
  // goes back to the run-time texts.
  uint8_t RunRank[kRecordRuns] = {};  // rank of each run's result text, see CompareRunStatus
  bool Run2DNQ = false;               // not qualified for run 2
  SkierRange StartNumber = 0;

  // The entry of a racer for a race of the given number of runs (hidden racers get no time).
  static TScoreEntry Make(TSkiRacerRecord& racer, RunRange runs);
};

// Result order (negative: e1 first): race times first, the faster first; among equal race
// times or without one, CompareRunStatus of run 1, then of run 2. Marks nothing: ties are
// set after sorting.
int CompareScoreEntries(const TScoreEntry& e1, const TScoreEntry& e2);
// Run 1: a racer not qualified for run 2 first. Then the rank of the run's result text,
// smaller first: "NPS" 2, "DNQ" 3, "DNS" or empty 4, "DNF" 5, "DSQ" 6, a time 7. Run 2 only,
// when still equal: the smaller start number first.
int CompareRunStatus(const TScoreEntry& e1, const TScoreEntry& e2, RunRange run);
// Seed order: smaller RacerPoints first; equal RacerPoints: larger RacePoints first.
int CompareSeedEntries(const TScoreEntry& e1, const TScoreEntry& e2);

class TScoreRace {
 public:
  TScoreRace();
  TScoreRace(const TScoreRace&) = delete;
  TScoreRace& operator=(const TScoreRace&) = delete;

  // Category adder in whole points; a value outside 0..20 is stored as 0.
  int CatAdder() const { return fCatAdder; }
  void SetCatAdder(int value);
  int FValue() const { return fFValue; }
  void SetFValue(int value) { fFValue = value; }
  // Points above this count as this value in A and B. 0 until set (every seed value 0).
  Currency MaxSeed() const { return fMaxSeed; }
  void SetMaxSeed(Currency value) { fMaxSeed = value; }
  // Null: no racers (an empty result).
  const TRacerRefList* RacerList() const { return fRacerList; }
  void SetRacerList(const TRacerRefList* list) { fRacerList = list; }
  // Also sets RaceRuns to the runs of the race type.
  TRaceType RaceType() const { return fRaceType; }
  void SetRaceType(TRaceType type);
  // True: national rules and USSA points; false: FIS rules and FIS points.
  bool USSARace() const { return fUSSARace; }
  void SetUSSARace(bool value) { fUSSARace = value; }
  // Correction value; a value outside -99.99..99.99 is stored as 0.
  Currency ZValue() const { return fZValue; }
  void SetZValue(Currency value);

  int Best5Count() const { return static_cast<int>(fBestFive.size()); }
  // RoundToHundredths((A + B - C) / 10), without adder and Z.
  Currency CalcPenalty() const;
  // The race penalty to four decimals.
  Currency Penalty() const { return fPenalty; }
  Currency PenaltyA() const { return fPenaltyA; }
  Currency PenaltyB() const { return fPenaltyB; }
  Currency PenaltyC() const { return fPenaltyC; }
  RunRange RaceRuns() const { return fRaceRuns; }
  Currency RoundedPenalty() const { return RoundToHundredths(fPenalty); }
  int Top10Count() const { return fTop10Cnt; }
  // The fastest race time, NoTime when nobody has one.
  TDateTime BestTime() const { return fBestTime; }

  // Scores the race from RacerList; every call rebuilds everything.
  void CalculatePoints();

  // The entry at a 0-based position of the result order. Out of range: no racer, place 0,
  // no tie, no top finish, seed points 999.99, race points -1.00.
  void FetchPlace(int index, PSkiRacerRecord& racerData, int& place, bool& tie, bool& topFinish,
                  Currency& seedPoints, Currency& racePoints) const;
  // The 0-based entry-th racer counted in B, best first. Out of range: no racer, seed points
  // -1.00, place left as it was.
  void FetchTopSeed(int entry, PSkiRacerRecord& racerData, int& place, Currency& seedPoints) const;

  // The entries in result order (index 0..EntryCount() - 1).
  int EntryCount() const { return static_cast<int>(fScoreList.size()); }
  const TScoreEntry& Entry(int index) const;

 private:
  void BuildScoreList();
  void CalcAllRacePoints();
  void AssignPlaces();
  void SelectBestFive();
  void SelectTopTen();
  void CalcRacePenalty();
  Currency RacerListPoints(const TSkiRacerRecord& racer) const;

  std::vector<TScoreEntry*> fBestFive;  // entries counted in B, best first
  TDateTime fBestTime = NoTime;
  int fCatAdder = 0;
  int fFValue = 0;
  Currency fMaxSeed;
  Currency fPenalty;
  Currency fPenaltyA;
  Currency fPenaltyB;
  Currency fPenaltyC;
  const TRacerRefList* fRacerList = nullptr;
  RunRange fRaceRuns = 1;
  TRaceType fRaceType = TwoRunGS;
  std::vector<TScoreEntry> fEntries;     // the entries themselves, in racer-list order
  std::vector<TScoreEntry*> fScoreList;  // result order
  int fTop10Cnt = 0;
  bool fUSSARace = false;
  Currency fZValue;
};

// How the printed reports configure a scorer: rules of the given level (national for
// rlUSSA), F value, category adder and Z of the race, and the rules' table maximum at the
// race's points type. The racer list is the caller's.
void ConfigureForReport(TScoreRace& score, const TFISRaceInfoRecord& info, TRaceLevel level);
void ConfigureForReport(TScoreRace& score, const TFISRaceInfoRecord& info);

// The two penalties of the XML results file.
struct TXMLPenalties {
  Currency USSAPenalty;
  Currency FISPenalty;
};

// Scores the racer list for the XML results file in two passes. A national race gets its
// USSA penalty with the race's own maximum seed points (FIS penalty 0); a FIS race gets a
// USSA penalty with the USSA table maximum and its FIS penalty with the race's maximum. The
// scorer is left with the second pass, whose places and race points the file lists.
TXMLPenalties ScoreForXMLResults(TScoreRace& score, const TFISRaceInfoRecord& info);
