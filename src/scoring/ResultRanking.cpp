/*
 * Ranks the rows of the racer grid by their result texts. A TRankRule fixes the ranked result
 * type, the key column and whether distances or runs decide. MakeKey and MakeClassKey read each
 * row's texts once into keys, so the comparisons work on keys alone. ResultOrder and
 * ClassGenderOrder fill the keys of every position before SortRowPositions moves anything. For
 * printed lists, ResultSectionOf and SectionsEntered decide the headings, and NumberPlaces gives
 * the places with their tie marks.
 */
#include "scoring/ResultRanking.h"

#include "common/Assert.h"
#include "common/Messages.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"
#include "scoring/RacerRows.h"
#include "common/RowSort.h"
#include "scoring/startorder/ClassOrder.h"

namespace {

// Differences within kTieToleranceMicros either way count as equal. So a equal to b and b equal to
// c does not make a equal to c.
int CompareMicros(int64_t a, int64_t b) {
  const int64_t d = a - b;
  if (d < -kTieToleranceMicros) return -1;
  if (d > kTieToleranceMicros) return 1;
  return 0;
}

// A distance for the sum of a jump: 0 when the text is not one.
int64_t DistanceMicros(const QString& text) {
  // Only a rank-1 text is parsed. If a parsed text still fails, the exception is caught and the
  // distance counts as 0 in the sum, so the sum itself never throws.
  if (RunTimeStrRank(text) != 1) return 0;
  try {
    return TimeToMicros(StrToRunTime(text));
  } catch (const ETimeConversion&) {
    return 0;
  }
}

// How a result type of a race is ranked.
struct TRankRule {
  TResultType type;  // after RankedResultType
  int keyCol;
  bool distances;  // Jump race: the longer distance first
  bool byRuns;     // rows without a total go by their runs (combined and best-jump lists)

  // The member byRuns reads type, which is valid because type is declared, and so initialised,
  // before byRuns.
  TRankRule(TRaceType raceType, TResultType t)
      : type(RankedResultType(raceType, t)),
        keyCol(ResultKeyColumn(raceType, t)),
        distances(raceType == Jump),
        byRuns(type == rtCombined || type == rtJump) {}
};

// What the comparison reads of a row, read once.
struct TResultKey {
  TResultTextKey key;
  TResultTextKey run1, run2;  // rows without a total in a byRuns list
  int64_t sum = 0;      // rtJump: both distances
};

TResultKey MakeKey(const IRacerRows& rows, int row, const TRankRule& rule) {
  TResultKey k;
  k.key = ResultTextKey(rows.Cell(rule.keyCol, row));
  // Rank 4 is DNS or empty, which here means a row without a total; only such rows need their run
  // texts.
  if (rule.byRuns && k.key.rank == 4) {
    k.run1 = ResultTextKey(rows.Cell(RacerCol::Run1, row));
    k.run2 = ResultTextKey(rows.Cell(RacerCol::Run2, row));
  }
  // The sum is only read when an rtJump list has to break a tie between two equal best distances.
  if (rule.type == rtJump && k.key.rank == 1)
    k.sum = DistanceMicros(rows.Cell(RacerCol::Run1, row)) + DistanceMicros(rows.Cell(RacerCol::Run2, row));
  return k;
}

// The result comparison without the final look at the positions.
int CompareKeys(const TResultKey& a, const TResultKey& b, const TRankRule& rule) {
  // The comparison is negated so the longer distance comes first. With 45.5 against 44.0 the keys
  // give 1, which becomes -1, so the 45.5 jump is placed first.
  if (rule.distances && a.key.rank == 1 && b.key.rank == 1) {
    int r = -CompareResultTextKeys(a.key, b.key);
    if (r == 0 && rule.type == rtJump) r = -CompareMicros(a.sum, b.sum);
    return r;
  }
  int r = CompareResultTextKeys(a.key, b.key);
  // Both rows lack a total. Take A with a run-1 time (rank 1) and B with a run-1 DNF (rank 5): r
  // is -4, and it is flipped to 4, so B comes first. When both rows have run-1 times, r becomes 0
  // and the run-2 texts decide.
  if (r == 0 && rule.byRuns && a.key.rank == 4) {
    r = CompareResultTextKeys(a.run1, b.run1);
    const bool timeA = a.run1.rank == 1, timeB = b.run1.rank == 1;
    if (timeA != timeB)
      r = -r;  // the racer who failed in run 1 before the one who failed in run 2
    else if (timeA)
      r = 0;
    if (r == 0) r = CompareResultTextKeys(a.run2, b.run2);
  }
  return r;
}

int ComparePositions(int a, int b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// What the class/gender grouping reads of a row.
struct TClassKey {
  int priority = -1;
  TGender gender = Women;
  QString ageClass;
  TResultKey result;
};

TClassKey MakeClassKey(const IRacerRows& rows, int row, const TRankRule& rule) {
  return {RowClassPriority(rows, row), StrToGender(rows.Cell(RacerCol::Gender, row)),
          rows.Cell(RacerCol::AgeClass, row), MakeKey(rows, row, rule)};
}

int CompareClassKeys(const TClassKey& a, const TClassKey& b, const TRankRule& rule, bool classFirst) {
  // A difference of priorities or gender enum values, not a clamped sign. Only its sign is used.
  const int byPriority = a.priority - b.priority;
  const int byGender = static_cast<int>(a.gender) - static_cast<int>(b.gender);
  int r = classFirst ? (byPriority != 0 ? byPriority : byGender) : (byGender != 0 ? byGender : byPriority);
  // The result is negated, so age class texts go in descending order without regard to case: "U16"
  // comes before "U14".
  if (r == 0) r = -a.ageClass.compare(b.ageClass, Qt::CaseInsensitive);
  if (r == 0) r = CompareKeys(a.result, b.result, rule);
  return r;
}

// Rank 3 (DNQ) in run 1 falls into the run-1 DNS section. Rank 6 and any unknown rank fall into
// DSQ.
TResultState SectionOfRank(int rank, bool run2) {
  switch (rank) {
    case 1:
      return rsTimed;
    case 2:
      return run2 ? rsRun2NPS : rsRun1NPS;
    case 3:
      return run2 ? rsRun2DNQ : rsRun1DNS;  // run 1 has no DNQ section
    case 4:
      return run2 ? rsRun2DNS : rsRun1DNS;
    case 5:
      return run2 ? rsRun2DNF : rsRun1DNF;
    default:
      return run2 ? rsRun2DSQ : rsRun1DSQ;
  }
}

}  // namespace

// Micros is filled only for a time. An unreadable time lets StrToRunTime's exception through.
TResultTextKey ResultTextKey(const QString& text) {
  TResultTextKey k;
  k.rank = RunTimeStrRank(text);
  if (k.rank == 1) k.micros = TimeToMicros(StrToRunTime(text));
  return k;
}

int CompareResultTextKeys(const TResultTextKey& a, const TResultTextKey& b) {
  // If the ranks differ, or both keys are words, the rank difference decides: "DNF" (5) against a
  // time (1) gives 4, so the time comes first. Two times use the tolerance.
  if (a.rank != b.rank || a.rank != 1) return a.rank - b.rank;
  return CompareMicros(a.micros, b.micros);
}

TResultType RankedResultType(TRaceType raceType, TResultType type) {
  // A Jump race maps combined and penalty lists to rtJump. Any other race maps rtJump and
  // rtPenalty to rtCombined first, and then a one-run race maps rtCombined to rtOneRun.
  const int runs = RaceTypeRuns(raceType);
  if (raceType == Jump) {
    if (type == rtCombined || type == rtPenalty) return rtJump;
    return type;
  }
  if (type == rtJump || type == rtPenalty) type = rtCombined;
  if (runs == 1) {
    GL_ASSERT(type != rtRun2);
    if (type == rtCombined) return rtOneRun;
  }
  return type;
}

int ResultKeyColumn(TRaceType raceType, TResultType type) {
  switch (RankedResultType(raceType, type)) {
    case rtRun2:
      return RacerCol::Run2;
    case rtCombined:
    case rtJump:
      return RacerCol::Total;
    default:
      return RacerCol::Run1;
  }
}

// The rule and both keys are rebuilt on every call. Sorting many rows goes through ResultOrder,
// which reads each key once.
int CompareResultRows(const IRacerRows& rows, int a, int b, TResultType type) {
  const TRankRule rule(rows.RaceType(), type);
  const int r = CompareKeys(MakeKey(rows, a, rule), MakeKey(rows, b, rule), rule);
  return r != 0 ? r : ComparePositions(a, b);
}

int CompareClassGenderRows(const IRacerRows& rows, int a, int b, TResultType type, bool classFirst) {
  const TRankRule rule(rows.RaceType(), type);
  const int r = CompareClassKeys(MakeClassKey(rows, a, rule), MakeClassKey(rows, b, rule), rule, classFirst);
  return r != 0 ? r : ComparePositions(a, b);
}

std::vector<int> ResultOrder(const IRacerRows& rows, std::vector<int> positions, TResultType type,
                             bool descending) {
  const TRankRule rule(rows.RaceType(), type);
  // The keys are indexed by row position and sized to the whole table. Only the positions being
  // sorted are filled.
  std::vector<TResultKey> keys(rows.RowCount());
  for (int p : positions) {
    GL_ASSERT(p >= 0 && p < rows.RowCount());
    keys[p] = MakeKey(rows, p, rule);
  }
  // The positions are part of the comparison, so descending reverses equal results too.
  SortRowPositions(
      positions,
      [&](int a, int b) {
        const int r = CompareKeys(keys[a], keys[b], rule);
        return r != 0 ? r : ComparePositions(a, b);
      },
      descending);
  return positions;
}

std::vector<int> ClassGenderOrder(const IRacerRows& rows, std::vector<int> positions, TResultType type,
                                  bool classFirst) {
  const TRankRule rule(rows.RaceType(), type);
  std::vector<TClassKey> keys(rows.RowCount());
  for (int p : positions) {
    GL_ASSERT(p >= 0 && p < rows.RowCount());
    keys[p] = MakeClassKey(rows, p, rule);
  }
  SortRowPositions(positions,
                   [&](int a, int b) { return CompareClassKeys(keys[a], keys[b], rule, classFirst); });
  return positions;
}

TResultState ResultSectionOf(const IRacerRows& rows, int row, TResultType type) {
  const TResultType ranked = RankedResultType(rows.RaceType(), type);
  GL_ASSERT(ranked == rtOneRun || ranked == rtCombined);
  // A run-1 failure decides the section even in a combined list. A run-1 time followed by a run-2
  // DNF gives rsRun2DNF.
  const TResultState run1 = SectionOfRank(RunTimeStrRank(rows.Cell(RacerCol::Run1, row)), false);
  if (run1 != rsTimed || ranked == rtOneRun) return run1;
  return SectionOfRank(RunTimeStrRank(rows.Cell(RacerCol::Run2, row)), true);
}

QString ResultSectionHeading(TResultState section) {
  switch (section) {
    case rsRun1NPS:
      return MsgText(TMsg::RankHeadRun1NPS);
    case rsRun1DNS:
      return MsgText(TMsg::RankHeadRun1DNS);
    case rsRun1DNF:
      return MsgText(TMsg::RankHeadRun1DNF);
    case rsRun1DSQ:
      return MsgText(TMsg::RankHeadRun1DSQ);
    case rsRun2NPS:
      return MsgText(TMsg::RankHeadRun2NPS);
    case rsRun2DNQ:
      return MsgText(TMsg::RankHeadRun2DNQ);
    case rsRun2DNS:
      return MsgText(TMsg::RankHeadRun2DNS);
    case rsRun2DNF:
      return MsgText(TMsg::RankHeadRun2DNF);
    case rsRun2DSQ:
      return MsgText(TMsg::RankHeadRun2DSQ);
    default:
      return QString();
  }
}

std::vector<TResultState> SectionsEntered(TResultState current, TResultState next, TResultType type) {
  std::vector<TResultState> entered;
  // From rsTimed to rsRun1DNF, the list enters rsRun1NPS, rsRun1DNS and rsRun1DNF, even if some
  // are empty. From rsRun1DSQ to rsTD in a combined list, it enters every run-2 section except
  // rsRun2DNQ, then rsTD.
  for (int s = current + 1; s <= next; ++s) {
    const auto section = static_cast<TResultState>(s);
    if (section == rsRun2DNQ && section != next) continue;
    if (type == rtOneRun && section >= rsRun2NPS && section <= rsRun2DSQ) continue;
    entered.push_back(section);
  }
  return entered;
}

QString TPlace::Text() const {
  // Place 0 (no place) prints nothing, and a tied place 2 prints "2T".
  if (Place <= 0) return QString();
  return QString::number(Place) + (Tie ? QStringLiteral("T") : QString());
}

bool IsClassChange(const IRacerRows& rows, int a, int b) {
  // Age classes compare without regard to case, while genders compare as exact texts.
  return rows.Cell(RacerCol::AgeClass, a).compare(rows.Cell(RacerCol::AgeClass, b), Qt::CaseInsensitive) !=
             0 ||
         rows.Cell(RacerCol::Gender, a) != rows.Cell(RacerCol::Gender, b);
}

std::vector<TPlace> NumberPlaces(const IRacerRows& rows, const std::vector<int>& printed, TResultType type,
                                 bool byClass) {
  const TRankRule rule(rows.RaceType(), type);
  std::vector<TPlace> places(printed.size());
  TResultKey previous;
  // Take the keys 50.00, 50.00, 51.00 and DNF. They get places 1T, 1T, 3 and 0. The DNF row
  // differs from the previous key, so it gets a new place, but since it is not a time that place
  // is 0.
  int counter = 1;
  for (size_t i = 0; i < printed.size(); ++i) {
    if (byClass && i > 0 && IsClassChange(rows, printed[i - 1], printed[i])) counter = 1;
    const TResultKey key = MakeKey(rows, printed[i], rule);
    // The counter being 1 forces a new place, so the default previous key is never used for the
    // first row or the first row of a class.
    bool newPlace = counter == 1 || CompareResultTextKeys(key.key, previous.key) != 0;
    if (!newPlace && rule.type == rtJump && key.key.rank == 1)
      newPlace = CompareMicros(key.sum, previous.sum) != 0;
    if (newPlace) {
      places[i].Place = key.key.rank == 1 ? counter : 0;
    } else {
      places[i].Place = places[i - 1].Place;
      // Equal word keys share place 0 without the tie mark.
      if (previous.key.rank == 1) places[i].Tie = places[i - 1].Tie = true;
    }
    previous = key;
    ++counter;
  }
  return places;
}
