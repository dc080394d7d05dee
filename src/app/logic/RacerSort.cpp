/*
 * Maps sort keys to command-line names and grid columns, and orders row positions by a grid
 * column. RacerColumnOrder chooses a kind of key for the column, computes one key per row through
 * KeysOf or AgeKeys, and sorts the positions with SortRowPositions through a three-way comparison.
 * Run, run-2 and combined columns go to ResultOrder instead. Keys are indexed by row number, not
 * by place in positions.
 */
#include "app/logic/RacerSort.h"

#include <algorithm>
#include <array>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/RowSort.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/Records.h"
#include "scoring/RacerRows.h"
#include "scoring/ResultRanking.h"
#include "scoring/startorder/ClassOrder.h"

namespace {

// Pairs a key with its command-line name. kKeyNames is the table behind all three name functions,
// and its order is the order RacerSortKeyNames returns.
struct TKeyName {
  TRacerSortKey key;
  const char* name;
};

// Each of the 17 enumerators has exactly one entry.
constexpr std::array<TKeyName, 17> kKeyNames{{
    {TRacerSortKey::StartNumber, "start"},   {TRacerSortKey::Bib, "bib"},
    {TRacerSortKey::ID, "id"},               {TRacerSortKey::YearOfBirth, "yob"},
    {TRacerSortKey::AgeClass, "class"},      {TRacerSortKey::Gender, "gender"},
    {TRacerSortKey::Nation, "nation"},       {TRacerSortKey::Team, "team"},
    {TRacerSortKey::Name, "name"},           {TRacerSortKey::SeedPoints, "points"},
    {TRacerSortKey::Run1, "run1"},           {TRacerSortKey::Run2, "run2"},
    {TRacerSortKey::Combined, "combined"},   {TRacerSortKey::RacePoints, "race-points"},
    {TRacerSortKey::ClassGender, "class-gender"}, {TRacerSortKey::Bibbo, "bibbo"},
    {TRacerSortKey::Random, "random"},
}};

// Race points of a row without any: after every number.
constexpr double kNoRacePoints = 1000.99;

template <class Key, class MakeKey>
std::vector<Key> KeysOf(const IRacerRows& rows, const std::vector<int>& positions, MakeKey make) {
  // The vector is sized to every row so it can be indexed by row number; rows outside positions
  // keep a default key that is never read.
  std::vector<Key> keys(rows.RowCount());
  for (int p : positions) {
    GL_ASSERT(p >= 0 && p < rows.RowCount());
    keys[p] = make(p);
  }
  return keys;
}

template <class T>
int Compare3(const T& a, const T& b) {
  // Uses only operator<, so it serves double, int64_t and QString keys alike.
  return a < b ? -1 : b < a ? 1 : 0;
}

template <class Key>
void SortByKeys(std::vector<int>& positions, const std::vector<Key>& keys, bool descending) {
  // The comparator receives row numbers, which index the keys directly.
  SortRowPositions(positions, [&](int a, int b) { return Compare3(keys[a], keys[b]); }, descending);
}

// The age column's order (CompareAgeRows) as one number per row: the age after "U"; below 0,
// in the order of their texts without regard to case, the rows without an age.
std::vector<int64_t> AgeKeys(const IRacerRows& rows, const std::vector<int>& positions, int col) {
  // Rows with an age are keyed by that age, which is at least 0. The others get negative ranks in
  // the order of their folded texts, with equal texts sharing a rank.
  std::vector<int64_t> keys(rows.RowCount());
  std::vector<std::pair<QString, int>> texts;  // folded text, row
  for (int p : positions) {
    GL_ASSERT(p >= 0 && p < rows.RowCount());
    const QString cell = rows.Cell(col, p);
    const int age = AgeClassNumber(cell);
    if (age >= 0)
      keys[p] = age;
    else
      texts.emplace_back(cell.toCaseFolded(), p);
  }
  // Sorting the pairs puts equal folded texts next to each other.
  std::sort(texts.begin(), texts.end());
  // Starting at -size keeps every rank at or below -1, since it rises at most size - 1 times. For
  // example, folded "masters", "open", "open" get -3, -2, -2.
  int64_t rank = -static_cast<int64_t>(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0 && texts[i].first != texts[i - 1].first) ++rank;
    keys[texts[i].second] = rank;
  }
  return keys;
}

}  // namespace

QString RacerSortKeyName(TRacerSortKey key) {
  for (const TKeyName& k : kKeyNames) {
    if (k.key == key) return QString::fromLatin1(k.name);
  }
  // A key missing from the table fails the assertion and gives an empty name.
  GL_ASSERT(false);
  return QString();
}

std::optional<TRacerSortKey> RacerSortKeyOfName(const QString& name) {
  for (const TKeyName& k : kKeyNames) {
    // The match is exact and case-sensitive; an unknown name gives nothing.
    if (name == QLatin1String(k.name)) return k.key;
  }
  return std::nullopt;
}

QStringList RacerSortKeyNames() {
  QStringList names;
  for (const TKeyName& k : kKeyNames) names << QString::fromLatin1(k.name);
  return names;
}

int RacerSortColumn(TRacerSortKey key, int runs) {
  switch (key) {
    case TRacerSortKey::StartNumber: return RacerCol::StartNum;
    case TRacerSortKey::Bib: return RacerCol::Bib;
    case TRacerSortKey::ID: return RacerCol::IDNum;
    case TRacerSortKey::YearOfBirth: return RacerCol::YOB;
    case TRacerSortKey::AgeClass: return RacerCol::AgeClass;
    case TRacerSortKey::Gender: return RacerCol::Gender;
    case TRacerSortKey::Nation: return RacerCol::Nation;
    case TRacerSortKey::Team: return RacerCol::Team;
    case TRacerSortKey::Name: return RacerCol::Name;
    case TRacerSortKey::SeedPoints: return RacerCol::SeedPts;
    case TRacerSortKey::Run1: return RacerCol::Run1;
    // A one-run race has no run-2 or combined column.
    case TRacerSortKey::Run2: return runs == 2 ? RacerCol::Run2 : -1;
    case TRacerSortKey::Combined: return runs == 2 ? RacerCol::Total : -1;
    case TRacerSortKey::RacePoints: return RacePtsColumn(runs);
    // ClassGender, Bibbo and Random have no column and give -1.
    default: return -1;
  }
}

std::vector<int> RacerColumnOrder(const IRacerRows& rows, std::vector<int> positions, int col, bool descending) {
  const TRaceType raceType = rows.RaceType();
  const int runs = RaceTypeRuns(raceType);
  const int racePtsCol = RacePtsColumn(runs);
  GL_ASSERT(col >= 0 && col <= racePtsCol);
  // Zero or one position is returned unchanged.
  if (positions.size() < 2) return positions;

  if (col == racePtsCol || col == RacerCol::SeedPts) {
    // Sentinels place cells that are not numbers after every number, with race points and seed
    // points using different values.
    const double none = col == racePtsCol ? kNoRacePoints : kNoPoints;
    const auto keys = KeysOf<double>(rows, positions, [&](int r) {
      const auto v = ParseDouble(rows.Cell(col, r));
      return v ? *v : none;
    });
    SortByKeys(positions, keys, descending);
  } else if (col == RacerCol::StartNum || col == RacerCol::Bib || col == RacerCol::YOB) {
    // IntegerSortKey turns the cell text into an integer key.
    const auto keys = KeysOf<int64_t>(rows, positions, [&](int r) { return IntegerSortKey(rows.Cell(col, r)); });
    SortByKeys(positions, keys, descending);
  } else if (col == RacerCol::AgeClass) {
    SortByKeys(positions, AgeKeys(rows, positions, col), descending);
  } else if (col >= RacerCol::Run1) {
    // In a one-run race, Run1 holds the whole result. Any column after Run2 is the combined
    // column, or the best jump in a Jump race. The one-run race points column never gets here,
    // because the first branch takes it.
    const TResultType type = col == RacerCol::Run1   ? (runs == 1 ? rtOneRun : rtRun1)
                             : col == RacerCol::Run2 ? rtRun2
                                                     : (raceType == Jump ? rtJump : rtCombined);
    // ResultOrder does the whole ordering, including direction, here.
    positions = ResultOrder(rows, std::move(positions), type, descending);
  } else {
    // The grid's text order without regard to case, each text folded once.
    const auto keys = KeysOf<QString>(rows, positions, [&](int r) { return rows.Cell(col, r).toCaseFolded(); });
    // QString::compare already gives a three-way result, so Compare3 is not needed.
    SortRowPositions(positions, [&](int a, int b) { return QString::compare(keys[a], keys[b]); }, descending);
  }
  return positions;
}
