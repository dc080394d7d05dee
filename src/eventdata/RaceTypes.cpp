/*
 * Maps the gender, race type, race level and race state enumerations to their letters, names and
 * per-type properties. Race type lookups index kRaceTypeTable directly by ordinal, which the
 * static_assert below keeps valid. Most lookups assert on an ordinal outside the enumeration,
 * while GetPointsType, RaceTypeFValue and RaceLevelName fall back to a default instead.
 */
#include "eventdata/RaceTypes.h"

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"

namespace {

// Indexed by TGender ordinal; StrToGender compares only the first character of each entry.
constexpr std::array<const char*, 3> kGenderLetters{"F", "M", "B"};
constexpr std::array<const char*, 3> kGenderNames{"Ladies", "Men", "Both"};
constexpr std::array<const char*, kRaceLevelCount> kRaceLevelNames{
    "USSA", "World Cup", "Nor Am", "National Champs", "University", "Juniors", "Entry Level"};

bool IsRaceType(TRaceType type) {
  // Checks only the upper bound against the table size.
  return static_cast<int>(type) < kRaceTypeCount;
}

const TRaceTypeInfo& RaceTypeRow(TRaceType type) {
  GL_ASSERT(IsRaceType(type));
  return kRaceTypeTable[type];
}

}  // namespace

// Guarantees that kRaceTypeTable[type] is the row of type, so every lookup can index by ordinal;
// reordering either the enumeration or the table without the other fails the build.
static_assert(
    [] {
      for (int i = 0; i < kRaceTypeCount; ++i)
        if (kRaceTypeTable[i].Type != i) return false;
      return true;
    }(),
    "race type table rows must follow the enumeration");

QString GenderLetter(TGender gender) {
  GL_ASSERT(gender <= Both);
  return QString::fromLatin1(kGenderLetters[gender]);
}

QString GenderName(TGender gender) {
  GL_ASSERT(gender <= Both);
  return QString::fromLatin1(kGenderNames[gender]);
}

TGender StrToGender(QStringView text) {
  if (text.isEmpty()) throw EGenderFailed(TMsg::GenderBlank);
  for (int g = Women; g <= Both; ++g)
    if (text.front() == QLatin1Char(kGenderLetters[g][0])) return static_cast<TGender>(g);
  throw EGenderFailed(TMsg::GenderFailed, {text.toString()});
}

QString RaceTypeCode(TRaceType type) {
  return QString::fromLatin1(RaceTypeRow(type).Code);
}

int RaceTypeRuns(TRaceType type) {
  return RaceTypeRow(type).Runs;
}

TRacePoints GetPointsType(TRaceType type, bool reportUnknown) {
  if (IsRaceType(type)) return kRaceTypeTable[type].PointsType;
  if (reportUnknown) Prompt().Show(TMsgType::Error, MsgText(TMsg::UnknownRaceType));
  return rpGiantSlalom;
}

int RaceTypeFValue(TRaceType type) {
  if (!IsRaceType(type)) return -1;
  return kRaceTypeTable[type].FValue;
}

bool IsSpeedEvent(TRaceType type) {
  return RaceTypeRow(type).SpeedEvent;
}

QString RaceTypeDisciplineName(TRaceType type) {
  return QString::fromLatin1(RaceTypeRow(type).DisciplineName);
}

QString RaceLevelName(TRaceLevel level) {
  if (static_cast<int>(level) >= kRaceLevelCount) level = rlUSSA;
  return QString::fromLatin1(kRaceLevelNames[level]);
}

TRaceLevel StrToRaceLevel(QStringView name) {
  for (int l = 0; l < kRaceLevelCount; ++l)
    if (name.compare(QLatin1String(kRaceLevelNames[l]), Qt::CaseInsensitive) == 0)
      return static_cast<TRaceLevel>(l);
  return rlUSSA;
}

int RaceStateRun(TRaceState state) {
  // The switch has no default, so a compiler can warn when a state is added to the enumeration but
  // not handled here.
  switch (state) {
    case rsLoadRun1:
    case rsRun1:
      return 1;
    case rsLoadRun2:
    case rsRun2:
      return 2;
  }
  GL_ASSERT(!"race state outside the enumeration");
  return 1;
}

TRaceState RunRaceState(TRaceState state, int startedRacers) {
  GL_ASSERT(startedRacers >= 0);
  // Example: rsRun2 with 0 started racers gives rsLoadRun2; rsLoadRun1 with 3 started gives
  // rsRun1.
  if (RaceStateRun(state) == 1) return startedRacers == 0 ? rsLoadRun1 : rsRun1;
  return startedRacers == 0 ? rsLoadRun2 : rsRun2;
}
