#pragma once
// The vocabulary of the records: genders, race types and their table, race levels, race
// states. Stored ordinals are those of Enums.h.

#include <QString>
#include <QStringView>

#include <array>

#include "common/Exception.h"
#include "eventdata/Enums.h"

GL_EXCEPTION(EGenderFailed, EGatelogError);

// "F", "M", "B".
QString GenderLetter(TGender gender);
// "Ladies", "Men", "Both".
QString GenderName(TGender gender);
// The first character of the text, matched exactly against "F", "M", "B". Raises
// EGenderFailed for a blank text or any other first character.
TGender StrToGender(QStringView text);

// One row of the race type table. FValue is -1 where the race type has none.
struct TRaceTypeInfo {
  TRaceType Type;
  const char* Code;
  int Runs;
  TRacePoints PointsType;
  int FValue;
  bool SpeedEvent;  // course length is recorded and reported
  const char* DisciplineName;
};

inline constexpr std::array<TRaceTypeInfo, kRaceTypeCount> kRaceTypeTable{{
    {OneRunDownhill, "DH", 1, rpDownhill, 1250, true, "DOWNHILL"},
    {TwoRunGS, "GS", 2, rpGiantSlalom, 1010, false, "GIANT SLALOM"},
    {TwoRunSL, "SL", 2, rpSlalom, 730, false, "SLALOM"},
    {OneRunSG, "SG", 1, rpSuperG, 1190, true, "SUPER-G"},
    {TwoRunDownhill, "DH", 2, rpDownhill, 1250, true, "DOWNHILL"},
    {OneRunGS, "GS", 1, rpGiantSlalom, 1010, false, "GIANT SLALOM"},
    {OneRunSL, "SL", 1, rpSlalom, 730, false, "SLALOM"},
    {AlpineCombined, "AC", 2, rpAlpineCombined, 1360, true, "ALPINE COMBINED"},
    {OneRunKinderK, "KK", 1, rpKinderKombi, 1360, false, "KINDER KOMBI"},
    {TwoRunKinderK, "KK", 2, rpKinderKombi, 1360, false, "KINDER KOMBI"},
    {CrossCountry, "XC", 1, rpDownhill, -1, false, "CROSS COUNTRY"},
    {Jump, "JP", 2, rpGiantSlalom, -1, false, "JUMP"},
}};

// F value per points type.
inline constexpr std::array<int, kRacePointsCount> kPointsTypeFValue{1250, 1010, 730, 1190, 1360, 1360, 800};

// The lookups below take a race type of the enumeration; another ordinal is a broken
// contract (assertion), except where noted.
QString RaceTypeCode(TRaceType type);
int RaceTypeRuns(TRaceType type);
// A race type outside the enumeration gives rpGiantSlalom and, with reportUnknown, shows
// "Unknown race type in GetPointsType." to the operator.
TRacePoints GetPointsType(TRaceType type, bool reportUnknown = false);
// The F value of the race type's points type; -1 for CrossCountry, Jump and any race type
// outside the enumeration.
int RaceTypeFValue(TRaceType type);
bool IsSpeedEvent(TRaceType type);
// The decimals run times show: tenths for cross-country, hundredths for every other race.
inline int RaceTypeTimeDigits(TRaceType type) {
  return type == CrossCountry ? 1 : 2;
}
QString RaceTypeDisciplineName(TRaceType type);

// "USSA", "World Cup", "Nor Am", "National Champs", "University", "Juniors", "Entry Level";
// an ordinal outside the enumeration gives "USSA".
QString RaceLevelName(TRaceLevel level);
// Case-insensitive match of a level name; an unknown name gives rlUSSA.
TRaceLevel StrToRaceLevel(QStringView name);
// rlUSSA races are scored under the national rules, every other level under FIS rules.
constexpr bool IsUSSALevel(TRaceLevel level) {
  return level == rlUSSA;
}

// The run (1 or 2) a race state belongs to.
int RaceStateRun(TRaceState state);
// Whether the race is being loaded for a run (rsLoadRun1, rsLoadRun2), not yet timed.
inline bool IsLoadState(TRaceState state) {
  return state == rsLoadRun1 || state == rsLoadRun2;
}
// The state of the same run as state: its load state when no racer of the run has started
// (startedRacers == 0, counting racers neither DNS nor DNQ), its run state otherwise.
TRaceState RunRaceState(TRaceState state, int startedRacers);
