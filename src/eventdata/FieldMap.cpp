/*
 * Ties the columns of each event table (race info, racers, race data, run data, the racer view and
 * forerunners) to members of in-memory row structs, and uses those ties to read, check, compare
 * and write rows. Each column is a TFieldMapRecord: a name, an accessor from row buffer to member,
 * a field type, an optional null marker and an optional check. The Make*Map builders run once
 * each, into function-local statics. TBoundMap matches a map to a statement's result columns so
 * ReadField can fill a row. FieldValue turns a member into the value that would be stored, which
 * CheckValue tests, ChangedColumns compares and BindValue binds.
 */
#include "eventdata/FieldMap.h"

#include <sqlite3.h>

#include <cmath>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/EventFile.h"
#include "eventdata/Sqlite.h"

namespace {

// Comparisons of floats with their bounds allow for the last bits of a computed value.
constexpr double kTimeTolerance = 0.5 / 86400000000.0;  // half a microsecond in days
// Slack for plain float bounds, so a computed 999.9900000001 still passes a 999.99 limit.
constexpr double kFloatTolerance = 1e-9;

// For an enumeration, its underlying integer type; for anything else, T itself. IntField casts
// through this one integral type in both directions.
template <class T>
using TUnderlying =
    typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;

// Fills what every column has; fmrValPtr turns a row buffer into the member's address. Accessors,
// null markers and checks are added by the callers.
TFieldMapRecord Base(const char* name, void* (*ptr)(void*), TFieldType type, int length) {
  TFieldMapRecord f;
  f.fmrName = name;
  f.fmrValPtr = ptr;
  f.fmrType = type;
  f.fmrLength = length;
  return f;
}

template <class T>
TFieldMapRecord TextField(const char* name, void* (*ptr)(void*)) {
  // The length is 2 * (Capacity + 1), e.g. 8 for a capacity of 3. Reads and writes go through the
  // text type's own Get and Set.
  TFieldMapRecord f = Base(name, ptr, TFieldType::ftString, static_cast<int>(2 * (T::Capacity + 1)));
  f.fGetText = [](const void* p) { return static_cast<const T*>(p)->Get(); };
  f.fSetText = [](void* p, QStringView s) { static_cast<T*>(p)->Set(s); };
  return f;
}

// Integers and enumerations. The null marker is kept as the field holds it, so that a
// marker outside the field's type (-1 in an unsigned field) reads back as the marker.
template <class T>
TFieldMapRecord IntField(const char* name, void* (*ptr)(void*), std::optional<int64_t> nullMarker = {}) {
  using U = TUnderlying<T>;
  // Integer and enumeration columns are only for integral storage; floats need FloatField.
  static_assert(std::is_integral_v<U>);
  TFieldMapRecord f = Base(name, ptr, std::is_enum_v<T> ? TFieldType::ftTypedBinary : TFieldType::ftInteger,
                           static_cast<int>(sizeof(T)));
  f.fGetInt = [](const void* p) { return static_cast<int64_t>(static_cast<U>(*static_cast<const T*>(p))); };
  f.fSetInt = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(static_cast<U>(v)); };
  if (nullMarker) {
    f.fmrHasNull = true;
    // The marker is narrowed to the field's type and widened back, exactly as fGetInt reads it. In
    // a 16-bit unsigned field, -1 becomes 65535, so FieldValue's comparison with fGetInt matches
    // and the value is written as NULL.
    f.fmrIntegerNull = static_cast<int64_t>(static_cast<U>(*nullMarker));
    // A NULL in an enumeration column reads as the marker. EnumRange replaces this default with
    // its low bound when it runs afterwards.
    f.fmrTypedDflt = static_cast<int>(f.fmrIntegerNull);
  }
  return f;
}

// One byte; ReadField reads any nonzero integer as true, and FieldValue writes 0 or 1.
TFieldMapRecord BoolField(const char* name, void* (*ptr)(void*)) {
  return Base(name, ptr, TFieldType::ftBoolean, 1);
}

// Without a marker, NULL reads as 0.0 and every value is written as a number. With one, NULL reads
// as the marker and the marker is written back as NULL.
TFieldMapRecord FloatField(const char* name, void* (*ptr)(void*), std::optional<double> nullMarker = {}) {
  TFieldMapRecord f = Base(name, ptr, TFieldType::ftFloat, 8);
  if (nullMarker) {
    f.fmrHasNull = true;
    f.fmrFloatNull = *nullMarker;
  }
  return f;
}

// Every time column has the NoTime marker. NULL reads as NoTime, and FieldValue writes any
// negative time as NULL, not only NoTime.
TFieldMapRecord TimeField(const char* name, void* (*ptr)(void*)) {
  TFieldMapRecord f = Base(name, ptr, TFieldType::ftTime, 8);
  f.fmrHasNull = true;
  f.fmrTimeNull = NoTime;
  return f;
}

// Like FloatField, but for Currency: NULL reads as the marker, or Currency() when there is none.
TFieldMapRecord CurrencyField(const char* name, void* (*ptr)(void*),
                              std::optional<Currency> nullMarker = {}) {
  TFieldMapRecord f = Base(name, ptr, TFieldType::ftCurrency, 8);
  if (nullMarker) {
    f.fmrHasNull = true;
    f.fmrCurrencyNull = *nullMarker;
  }
  return f;
}

// No null marker: ReadField turns a NULL or unreadable date into today's date.
TFieldMapRecord DateField(const char* name, void* (*ptr)(void*)) {
  return Base(name, ptr, TFieldType::ftDate, 8);
}

// ---- the checks

TFieldMapRecord Check(TFieldMapRecord f, TMsg msg, bool allowNull) {
  // Makes CheckValue test the column. allowNull decides whether a stored NULL (an empty text, or a
  // member equal to its marker) passes.
  f.fmrConstrain = true;
  f.fmrErrorMsg = msg;
  f.fmrAllowNull = allowNull;
  return f;
}

// The bounds are kept as 64-bit values for CheckValue and as int for ReadField, which uses the int
// pair to catch bad enumeration ordinals.
TFieldMapRecord IntRange(TFieldMapRecord f, int64_t low, int64_t high, TMsg msg, bool allowNull) {
  f.fmrIntMinValue = low;
  f.fmrIntMaxValue = high;
  f.fmrMinType = static_cast<int>(low);
  f.fmrMaxType = static_cast<int>(high);
  return Check(f, msg, allowNull);
}

// An enumeration's range, also used on reading: an ordinal outside it reads as the first.
TFieldMapRecord EnumRange(TFieldMapRecord f, int low, int high, TMsg msg) {
  // Enumeration columns never allow NULL.
  f.fmrTypedDflt = low;
  return IntRange(f, low, high, msg, false);
}

// Float bounds always allow NULL, so a member equal to its marker passes.
TFieldMapRecord FloatRange(TFieldMapRecord f, double low, double high, TMsg msg) {
  f.fmrFloatMin = low;
  f.fmrFloatMax = high;
  return Check(f, msg, true);
}

TFieldMapRecord CurrencyRange(TFieldMapRecord f, Currency low, Currency high, TMsg msg, bool allowNull) {
  f.fmrCurrencyMin = low;
  f.fmrCurrencyMax = high;
  return Check(f, msg, allowNull);
}

// The function sees the text form of the value. An empty text is NULL and passes without reaching
// it.
TFieldMapRecord TextCheck(TFieldMapRecord f, TStrCheckFunc func, TMsg msg) {
  f.fmrStrCheckFunc = func;
  return Check(f, msg, true);
}

// Parses a fixed bound written as a literal, such as "99.99", into a Currency.
Currency Money(const char* text) {
  return *Currency::FromText(QString::fromLatin1(text));
}

// Accessors into a row buffer.
#define FM_AT(Row, member) [](void* r) -> void* { return &static_cast<Row*>(r)->member; }
// The member's declared type without const or reference, so TextField and IntField pick the text
// class or integer type from the member itself.
#define FM_TYPE(Row, member) std::remove_cvref_t<decltype(std::declval<Row&>().member)>
#define FM_TEXT(Row, name, member) TextField<FM_TYPE(Row, member)>(name, FM_AT(Row, member))
// The ## before __VA_ARGS__ drops the trailing comma when no null marker is given.
#define FM_INT(Row, name, member, ...) IntField<FM_TYPE(Row, member)>(name, FM_AT(Row, member), ##__VA_ARGS__)
#define FM_BOOL(Row, name, member) BoolField(name, FM_AT(Row, member))
#define FM_FLOAT(Row, name, member, ...) FloatField(name, FM_AT(Row, member), ##__VA_ARGS__)
#define FM_TIME(Row, name, member) TimeField(name, FM_AT(Row, member))
#define FM_MONEY(Row, name, member, ...) CurrencyField(name, FM_AT(Row, member), ##__VA_ARGS__)

// Upper bound of the RaceID and RacerID checks.
constexpr int64_t kMaxID = 2147483646;
// Run times are fractions of a day, so the bounds are 0.001 s and 1800 s (30 minutes) divided by
// kSecondsPerDay.
constexpr double kMinRunTime = 0.001 / kSecondsPerDay;
constexpr double kMaxRunTime = 1800.0 / kSecondsPerDay;

// The run columns of RunData (names without suffix) or of RacerView (suffix 1/2, splits
// "SplitTime<n>R<run>"): the same checks in both.
template <class Access>
void AddRunColumns(TFieldMap& m, const char* const (&names)[13], int run) {
  using Run = TRunRow;
  // The messages differ by run so that a failure says which run's column it was.
  const TMsg startMsg = run == 1 ? TMsg::CvStartNum1 : TMsg::CvStartNum2;
  const TMsg netMsg = run == 1 ? TMsg::CvIsNetSplit1 : TMsg::CvIsNetSplit2;
  // A start number of 0 is written as NULL, and NULL reads back as 0. Any other value must be
  // 1..9999.
  m.push_back(IntRange(IntField<SkierRange>(names[0], Access::template Ptr<&Run::startNum>, 0), 1, 9999,
                       startMsg, true));
  // A disqualification gate must be the text of a number 1..99. An empty gate is NULL and passes.
  m.push_back(TextCheck(TextField<TSkiStrArray3>(names[1], Access::template Ptr<&Run::dsqGate>),
                        IsValidGateText, TMsg::CvDSQGate));
  m.push_back(TextField<TSkiStrArray14>(names[2], Access::template Ptr<&Run::dsqRule>));
  // RacerState ordinals 0..7. A stored ordinal outside this range reads as 0.
  m.push_back(EnumRange(IntField<TRacerState>(names[3], Access::template Ptr<&Run::state>), 0, 7,
                        TMsg::CvRacerState));
  m.push_back(TimeField(names[4], Access::template Ptr<&Run::startTime>));
  m.push_back(TimeField(names[5], Access::template Ptr<&Run::finishTime>));
  // Only the run time has bounds among the time columns. The start, finish and split times are
  // never checked.
  TFieldMapRecord runTime = TimeField(names[6], Access::template Ptr<&Run::runTime>);
  runTime.fmrFloatMin = kMinRunTime;
  runTime.fmrFloatMax = kMaxRunTime;
  m.push_back(Check(runTime, TMsg::CvRunTime, true));
  // FieldValue always writes a bool as 0 or 1, so this check can fail only for values handed to
  // CheckConstraint.
  m.push_back(Check(BoolField(names[7], Access::template Ptr<&Run::isNetSplit>), netMsg, false));
  // Splits are array elements, not members, so they are reached through SplitPtr rather than a
  // pointer to member.
  m.push_back(TimeField(names[8], Access::template SplitPtr<0>));
  m.push_back(TimeField(names[9], Access::template SplitPtr<1>));
  m.push_back(TimeField(names[10], Access::template SplitPtr<2>));
  m.push_back(TimeField(names[11], Access::template SplitPtr<3>));
  m.push_back(TimeField(names[12], Access::template SplitPtr<4>));
}

// Reaches a TRunRow inside a buffer: the buffer itself (RunData) or one run of a TRacerRow.
struct TRunSelf {
  // The row buffer is the TRunRow itself, as in the RunData table.
  static TRunRow* Run(void* r) { return static_cast<TRunRow*>(r); }
  template <auto Member>
  static void* Ptr(void* r) {
    // Member is a pointer to a TRunRow member, so one AddRunColumns body serves both ways of
    // reaching a run.
    return &(Run(r)->*Member);
  }
  template <int N>
  static void* SplitPtr(void* r) {
    return &Run(r)->splits[N];
  }
};

// Index 0 gives the view's run-1 columns, and 1 gives its run-2 columns.
template <int Index>
struct TRunOfRacer {
  static TRunRow* Run(void* r) { return &static_cast<TRacerRow*>(r)->runs[Index]; }
  template <auto Member>
  static void* Ptr(void* r) {
    return &(Run(r)->*Member);
  }
  template <int N>
  static void* SplitPtr(void* r) {
    return &Run(r)->splits[N];
  }
};

// The order must match the indexes AddRunColumns uses: 0 start number through 12 fifth split.
constexpr const char* kRunDataNames[13] = {
    "StartNum",   "DSQGate",    "DSQRule",    "RacerState", "StartTime",  "FinishTime", "RunTime",
    "IsNetSplit", "SplitTime1", "SplitTime2", "SplitTime3", "SplitTime4", "SplitTime5"};
constexpr const char* kViewNames1[13] = {
    "StartNum1",   "DSQGate1",     "DSQRule1",     "RacerState1",  "StartTime1",   "FinishTime1", "RunTime1",
    "IsNetSplit1", "SplitTime1R1", "SplitTime2R1", "SplitTime3R1", "SplitTime4R1", "SplitTime5R1"};
constexpr const char* kViewNames2[13] = {
    "StartNum2",   "DSQGate2",     "DSQRule2",     "RacerState2",  "StartTime2",   "FinishTime2", "RunTime2",
    "IsNetSplit2", "SplitTime1R2", "SplitTime2R2", "SplitTime3R2", "SplitTime4R2", "SplitTime5R2"};

// Order matters to TBoundMap, which searches each name from after the last column it found.
// Listing columns in table order keeps that search short.
TFieldMap MakeRaceInfoMap() {
  using R = TRaceInfoRow;
  TFieldMap m;
  // The race ID can never be NULL: 1..kMaxID.
  m.push_back(IntRange(FM_INT(R, "RaceID", raceID), 1, kMaxID, TMsg::CvRaceIDBlank, false));
  m.push_back(FM_TEXT(R, "GovBody", info.friRaceInfo.riGoverningBody));
  m.push_back(FM_TEXT(R, "GovAbbr", info.friRaceInfo.riGoverningAbbr));
  m.push_back(FM_TEXT(R, "Country", info.friRaceInfo.riCountry));
  m.push_back(FM_TEXT(R, "State", info.friRaceInfo.riState));
  m.push_back(FM_TEXT(R, "Division", info.friRaceInfo.riDivision));
  m.push_back(FM_TEXT(R, "Club", info.friRaceInfo.riClub));
  m.push_back(FM_TEXT(R, "SkiArea", info.friRaceInfo.riSkiArea));
  m.push_back(FM_TEXT(R, "Timer", info.friRaceInfo.riTimer));
  m.push_back(FM_TEXT(R, "RaceName", info.friRaceInfo.riRaceName));
  // A text Check with no function rejects only an empty race level, which is written as NULL.
  m.push_back(Check(FM_TEXT(R, "RaceLevel", info.friRaceInfo.riRaceLevel), TMsg::CvRaceLevelBlank, false));
  m.push_back(Check(FM_BOOL(R, "Scored", info.friRaceInfo.riScored), TMsg::CvScored, false));
  m.push_back(EnumRange(FM_INT(R, "RunOrder", info.friRaceInfo.riRunOrder), 0, 3, TMsg::CvRunOrder));
  m.push_back(
      IntRange(FM_INT(R, "BibboSeed", info.friRaceInfo.riBibboSeed), 1, 99, TMsg::CvBibboSeed, false));
  m.push_back(EnumRange(FM_INT(R, "Event", info.friRaceInfo.riRaceType), 0, 11, TMsg::CvEvent));
  m.push_back(
      Check(DateField("RaceDate", FM_AT(R, info.friRaceInfo.riRaceDate)), TMsg::CvRaceDateBlank, false));
  // The default Currency value is the fee's marker and is written as NULL.
  m.push_back(FM_MONEY(R, "RaceFee", info.friRaceInfo.riRaceFee, Currency()));
  m.push_back(EnumRange(FM_INT(R, "RaceGender", info.friRaceInfo.riRaceGender), 0, 2, TMsg::CvRaceGender));
  m.push_back(FM_TEXT(R, "USSACode", info.friRaceInfo.riUSSACode));
  m.push_back(FM_MONEY(R, "USSAApplied", ussaApplied, kNoApplied));
  m.push_back(FM_TEXT(R, "FISCode", info.friRaceInfo.riFISCode));
  m.push_back(FM_MONEY(R, "FISApplied", fisApplied, kNoApplied));
  m.push_back(FM_TEXT(R, "CourseName", info.friRaceInfo.riCourseName));
  m.push_back(FM_TEXT(R, "Homologation", info.friRaceInfo.riCourseHomologation));
  // An elevation of -1 is NULL both ways. Any other value must be 0..9999.
  m.push_back(IntRange(FM_INT(R, "StartElev", info.friRaceInfo.riStartElevation, -1), 0, 9999,
                       TMsg::CvStartElev, true));
  m.push_back(IntRange(FM_INT(R, "FinishElev", info.friRaceInfo.riFinishElevation, -1), 0, 9999,
                       TMsg::CvFinishElev, true));
  m.push_back(EnumRange(FM_INT(R, "RaceState", info.friRaceInfo.riRaceState), 0, 3, TMsg::CvRaceState));
  // A second-run count of 0 is written as NULL. Otherwise it must be 1..9999.
  m.push_back(
      IntRange(FM_INT(R, "Run2Count", info.friRaceInfo.riRun2Count, 0), 1, 9999, TMsg::CvRun2Count, true));
  m.push_back(IntRange(FM_INT(R, "TopSeed", info.friTopSeed), 1, 99, TMsg::CvTopSeed, false));
  m.push_back(FM_TEXT(R, "FISList", info.friFISList));
  m.push_back(FM_TEXT(R, "USSAList", info.friUSSAList));
  m.push_back(IntRange(FM_INT(R, "MaxSeedPts", info.friMaxSeedPts), 0, 990, TMsg::CvMaxSeedPts, false));
  m.push_back(IntRange(FM_INT(R, "FValue", info.friFValue), 1, 10000, TMsg::CvFValue, false));
  // The Z value is a Currency with the bounds -99.99..99.99 and no NULL allowed.
  m.push_back(CurrencyRange(FM_MONEY(R, "ZValue", info.friZValue), Money("-99.99"), Money("99.99"),
                            TMsg::CvZValue, false));
  m.push_back(IntRange(FM_INT(R, "CatAdder", info.friCatAdder), 0, 20, TMsg::CvCatAdder, false));
  m.push_back(FM_TEXT(R, "SSLink", info.friSSLink));
  m.push_back(FM_TEXT(R, "TDName", info.friTD.oiName));
  m.push_back(FM_TEXT(R, "TDUSSANum", info.friTD.oiUSSANum));
  m.push_back(FM_TEXT(R, "TDFISNum", info.friTD.oiFISNum));
  m.push_back(FM_TEXT(R, "AstTDName", info.friAsstTD.oiName));
  m.push_back(FM_TEXT(R, "AstTDUSSANum", info.friAsstTD.oiUSSANum));
  m.push_back(FM_TEXT(R, "AstTDFISNum", info.friAsstTD.oiFISNum));
  m.push_back(FM_TEXT(R, "CORName", info.friChiefOfRace.oiName));
  m.push_back(FM_TEXT(R, "CORUSSANum", info.friChiefOfRace.oiUSSANum));
  m.push_back(FM_TEXT(R, "RefName", info.friRef.oiName));
  m.push_back(FM_TEXT(R, "RefUSSANum", info.friRef.oiUSSANum));
  m.push_back(FM_TEXT(R, "AstRefName", info.friAsstRef.oiName));
  m.push_back(FM_TEXT(R, "AstRefUSSANum", info.friAsstRef.oiUSSANum));
  m.push_back(FM_TEXT(R, "COCName", info.friChiefOfCourse.oiName));
  m.push_back(FM_TEXT(R, "COCUSSANum", info.friChiefOfCourse.oiUSSANum));
  m.push_back(FM_TEXT(R, "StrRefName", info.friStartRef.oiName));
  m.push_back(FM_TEXT(R, "StrRefUSSANum", info.friStartRef.oiUSSANum));
  m.push_back(FM_TEXT(R, "FinRefName", info.friFinishRef.oiName));
  m.push_back(FM_TEXT(R, "FinRefUSSANum", info.friFinishRef.oiUSSANum));
  m.push_back(FM_TEXT(R, "Crs1Name", info.friCourseSetter1.oiName));
  m.push_back(FM_TEXT(R, "Crs1USSANum", info.friCourseSetter1.oiUSSANum));
  m.push_back(FM_TEXT(R, "Crs2Name", info.friCourseSetter2.oiName));
  m.push_back(FM_TEXT(R, "Crs2USSANum", info.friCourseSetter2.oiUSSANum));
  m.push_back(FM_TEXT(R, "RAdName", info.friRaceAdmin.oiName));
  m.push_back(FM_TEXT(R, "RAdUSSANum", info.friRaceAdmin.oiUSSANum));
  m.push_back(FM_TEXT(R, "CTCName", info.friChiefOfTandC.oiName));
  m.push_back(FM_TEXT(R, "CTCUSSANum", info.friChiefOfTandC.oiUSSANum));
  m.push_back(FM_TEXT(R, "DMgName", info.friDataMgr.oiName));
  m.push_back(FM_TEXT(R, "DMgUSSANum", info.friDataMgr.oiUSSANum));
  m.push_back(FM_TEXT(R, "PMgName", info.friPacketMgr.oiName));
  m.push_back(FM_TEXT(R, "PMgUSSANum", info.friPacketMgr.oiUSSANum));
  m.push_back(FM_TEXT(R, "PMgPhone", info.friPacketPhone));
  m.push_back(FM_TIME(R, "Run1StartTime", info.friRunData[0].rrdStartTime));
  m.push_back(
      IntRange(FM_INT(R, "Run1Gates", info.friRunData[0].rrdGates, -1), 1, 99, TMsg::CvRun1Gates, true));
  m.push_back(
      IntRange(FM_INT(R, "Run1Turns", info.friRunData[0].rrdTurns, -1), 1, 99, TMsg::CvRun1Turns, true));
  m.push_back(FM_TIME(R, "Run2StartTime", info.friRunData[1].rrdStartTime));
  m.push_back(
      IntRange(FM_INT(R, "Run2Gates", info.friRunData[1].rrdGates, -1), 1, 99, TMsg::CvRun2Gates, true));
  m.push_back(
      IntRange(FM_INT(R, "Run2Turns", info.friRunData[1].rrdTurns, -1), 1, 99, TMsg::CvRun2Turns, true));
  m.push_back(FM_TEXT(R, "Weather", info.friWeather));
  m.push_back(FM_TEXT(R, "Snow", info.friSnow));
  // kNoTemperature is written as NULL. Any other temperature must be -99..99.
  m.push_back(
      IntRange(FM_INT(R, "TempStart", info.friTempStart, kNoTemperature), -99, 99, TMsg::CvTempStart, true));
  m.push_back(IntRange(FM_INT(R, "TempFinish", info.friTempFinish, kNoTemperature), -99, 99,
                       TMsg::CvTempFinish, true));
  m.push_back(
      IntRange(FM_INT(R, "CourseLength", info.friCrsLength, -1), 0, 9999, TMsg::CvCourseLength, true));
  m.push_back(Check(FM_BOOL(R, "AutoExport", info.friAutoUSSAExport), TMsg::CvAutoExport, false));
  return m;
}

// Unlike RaceData, the racer ID column here has no check.
TFieldMap MakeRacersMap() {
  using R = TRacerRow;
  TFieldMap m;
  m.push_back(FM_INT(R, "RacerID", racerID));
  m.push_back(FM_TEXT(R, "Name", racer.srName));
  m.push_back(FM_TEXT(R, "Team", racer.srTeam));
  m.push_back(FM_TEXT(R, "AgeClass", racer.srAgeClass));
  m.push_back(EnumRange(FM_INT(R, "Gender", racer.srGender), 0, 1, TMsg::CvGender));
  m.push_back(FM_TEXT(R, "FISNum", racer.srFISNum));
  m.push_back(FM_TEXT(R, "USSANum", racer.srUSSANum));
  // An unknown birth year is NULL. Otherwise the year must be 1900..2050.
  m.push_back(IntRange(FM_INT(R, "YOB", racer.srYearOfBirth, kUnknownBirthYear), 1900, 2050,
                       TMsg::CvYearOfBirth, true));
  m.push_back(FM_TEXT(R, "Nation", racer.srNation));
  m.push_back(Check(FM_BOOL(R, "Disabled", racer.srDisabled), TMsg::CvDisabled, false));
  m.push_back(FM_TEXT(R, "Note", racer.srNote));
  return m;
}

TFieldMap MakeRaceDataMap() {
  using R = TRacerRow;
  TFieldMap m;
  m.push_back(IntRange(FM_INT(R, "RaceID", raceID), 1, kMaxID, TMsg::CvRaceIDBlank, false));
  m.push_back(IntRange(FM_INT(R, "RacerID", racerID), 1, kMaxID, TMsg::CvRacerIDBlank, false));
  TFieldMapRecord bib = TextCheck(FM_TEXT(R, "Bib", racer.srBib), IsValidBibText, TMsg::CvBib);
  // The bib is stored as an integer when its text parses. The text "42" is bound as 42 and read
  // back by ReadText's digit loop as "42".
  bib.fmrIntegerText = true;
  m.push_back(bib);
  // kNoAmount is written as NULL. Any other amount must be 0..9999.99.
  m.push_back(CurrencyRange(FM_MONEY(R, "AmtPaid", racer.srAmtPaid, kNoAmount), Currency(), Money("9999.99"),
                            TMsg::CvAmtPaid, true));
  m.push_back(Check(FM_BOOL(R, "SnowSeed", racer.srSnowSeed), TMsg::CvSnowSeed, false));
  m.push_back(Check(FM_BOOL(R, "Deleted", racer.srIsDeleted), TMsg::CvDeleted, false));
  auto points = [&](const char* name, void* (*ptr)(void*), TMsg msg) {
    // Every points column uses -1000.0 as its NULL marker and 0..999.99 as its range, with
    // kFloatTolerance at both ends.
    m.push_back(FloatRange(FloatField(name, ptr, -1000.0), 0.0, 999.99, msg));
  };
  points("USSADownHill", FM_AT(R, racer.srUSSAPoints[rpDownhill]), TMsg::CvUSSADownhill);
  points("USSAGiantSlalom", FM_AT(R, racer.srUSSAPoints[rpGiantSlalom]), TMsg::CvUSSAGiantSlalom);
  points("USSASlalom", FM_AT(R, racer.srUSSAPoints[rpSlalom]), TMsg::CvUSSASlalom);
  points("USSASuperG", FM_AT(R, racer.srUSSAPoints[rpSuperG]), TMsg::CvUSSASuperG);
  points("USSASuperCombi", FM_AT(R, racer.srUSSAPoints[rpAlpineCombined]), TMsg::CvUSSACombined);
  points("USSAKinderKombi", FM_AT(R, racer.srUSSAPoints[rpKinderKombi]), TMsg::CvUSSAKinderKombi);
  points("FISDownHill", FM_AT(R, racer.srFISPoints[rpDownhill]), TMsg::CvFISDownhill);
  points("FISGiantSlalom", FM_AT(R, racer.srFISPoints[rpGiantSlalom]), TMsg::CvFISGiantSlalom);
  points("FISSlalom", FM_AT(R, racer.srFISPoints[rpSlalom]), TMsg::CvFISSlalom);
  points("FISSuperG", FM_AT(R, racer.srFISPoints[rpSuperG]), TMsg::CvFISSuperG);
  points("FISSuperCombi", FM_AT(R, racer.srFISPoints[rpAlpineCombined]), TMsg::CvFISCombined);
  points("FISKinderKombi", FM_AT(R, racer.srFISPoints[rpKinderKombi]), TMsg::CvFISKinderKombi);
  return m;
}

// run only chooses the messages for start number and net split. The columns are the same for both
// runs.
TFieldMap MakeRunDataMap(int run) {
  using R = TRunRow;
  TFieldMap m;
  m.push_back(IntRange(FM_INT(R, "RaceID", raceID), 1, kMaxID, TMsg::CvRaceIDBlank, false));
  m.push_back(IntRange(FM_INT(R, "RacerID", racerID), 1, kMaxID, TMsg::CvRacerIDBlank, false));
  m.push_back(IntRange(FM_INT(R, "RunNumber", runNumber), 1, 2, TMsg::CvRunNumber, false));
  AddRunColumns<TRunSelf>(m, kRunDataNames, run);
  return m;
}

// Only run columns, in two sets: the run-1 names drive runs[0] and the run-2 names drive runs[1].
TFieldMap MakeRacerViewMap() {
  TFieldMap m;
  AddRunColumns<TRunOfRacer<0>>(m, kViewNames1, 1);
  AddRunColumns<TRunOfRacer<1>>(m, kViewNames2, 2);
  return m;
}

TFieldMap MakeForerunnerMap() {
  using R = TForerunnerRow;
  TFieldMap m;
  m.push_back(IntRange(FM_INT(R, "RaceID", raceID), 1, kMaxID, TMsg::CvRaceIDBlank, false));
  m.push_back(IntRange(FM_INT(R, "RunNumber", runNumber), 1, 2, TMsg::CvRunNumber, false));
  m.push_back(IntRange(FM_INT(R, "ForerunnerNum", forerunnerNum), 0, 9, TMsg::CvForerunnerNum, false));
  // The bib and name must not be empty; no other text check applies.
  m.push_back(Check(FM_TEXT(R, "ForerunnerBib", bib), TMsg::CvForerunnerBib, false));
  m.push_back(Check(FM_TEXT(R, "Name", name), TMsg::CvForerunnerName, false));
  m.push_back(FM_TEXT(R, "Nation", nation));
  m.push_back(EnumRange(FM_INT(R, "RacerState", state), 0, 7, TMsg::CvRacerState));
  m.push_back(FM_TIME(R, "StartTime", startTime));
  m.push_back(FM_TIME(R, "FinishTime", finishTime));
  TFieldMapRecord rt = FM_TIME(R, "RunTime", runTime);
  rt.fmrFloatMin = kMinRunTime;
  rt.fmrFloatMax = kMaxRunTime;
  m.push_back(Check(rt, TMsg::CvRunTime, true));
  m.push_back(Check(FM_BOOL(R, "IsNetSplit", isNetSplit), TMsg::CvIsNetSplitForerunner, false));
  m.push_back(FM_TIME(R, "SplitTime1", splits[0]));
  m.push_back(FM_TIME(R, "SplitTime2", splits[1]));
  m.push_back(FM_TIME(R, "SplitTime3", splits[2]));
  m.push_back(FM_TIME(R, "SplitTime4", splits[3]));
  m.push_back(FM_TIME(R, "SplitTime5", splits[4]));
  return m;
}

// Text of a column without a QString allocation for plain ASCII (nearly every value).
void ReadText(const TFieldMapRecord& f, const TSqliteStatement& st, int col, void* p) {
  sqlite3_stmt* h = st.Handle();
  // The integer path applies only to columns flagged as integer text, such as the bib, when they
  // hold an integer.
  if (f.fmrIntegerText && sqlite3_column_type(h, col) == SQLITE_INTEGER) {
    // The bib: stored as a number, read as its digits without SQLite's text conversion.
    char16_t digits[24];
    int64_t v = sqlite3_column_int64(h, col);
    const bool negative = v < 0;
    // Negating through unsigned also works for the most negative int64. 24 slots hold its 19
    // digits and sign.
    uint64_t u = negative ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    int at = 24;
    do {
      // Digits fill from the end: -305 puts '5' at 23, '0' at 22, '3' at 21, then '-' at 20,
      // giving a view of four characters.
      digits[--at] = static_cast<char16_t>(u'0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) digits[--at] = u'-';
    f.fSetText(p, QStringView(digits + at, 24 - at));
    return;
  }
  // The text is fetched before its byte count, the order SQLite needs so the count describes the
  // converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(h, col));
  const int n = sqlite3_column_bytes(h, col);
  // NULL and the empty string both set an empty text.
  if (!text || n == 0) {
    f.fSetText(p, QStringView());
    return;
  }
  // ASCII bytes equal their UTF-16 code units, so short values are copied directly. The first byte
  // of 0x80 or more ends the copy, and the value is decoded as UTF-8 instead. Values over 256
  // bytes are always decoded.
  constexpr int kShort = 256;
  char16_t buffer[kShort];
  if (n <= kShort) {
    bool ascii = true;
    for (int i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) {
        ascii = false;
        break;
      }
      buffer[i] = c;
    }
    if (ascii) {
      f.fSetText(p, QStringView(buffer, n));
      return;
    }
  }
  f.fSetText(p, QString::fromUtf8(text, n));
}

// A double counts only when it is finite and whole: 3.0 gives 3, but 3.5 gives nothing, so it
// fails an integer check.
std::optional<int64_t> AsInt(const TDbValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) {
    if (std::isfinite(*d) && *d == std::trunc(*d)) return static_cast<int64_t>(*d);
    return std::nullopt;
  }
  if (const auto* s = std::get_if<QString>(&v)) return ParseInt(*s);
  return std::nullopt;
}

std::optional<double> AsDouble(const TDbValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<QString>(&v)) return ParseDouble(*s);
  return std::nullopt;
}

// Doubles become text with two decimals through FormatFixed. NULL becomes an empty text.
QString AsText(const TDbValue& v) {
  if (const auto* s = std::get_if<QString>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return QString::number(*i);
  if (const auto* d = std::get_if<double>(&v)) return FormatFixed(*d, 2);
  return {};
}

// NaN and infinities fail. The tolerance widens both ends of the range.
bool InRange(double v, double low, double high, double tolerance) {
  return std::isfinite(v) && v >= low - tolerance && v <= high + tolerance;
}

// The check of a column for a value as it would be stored.
void CheckValue(const TFieldMapRecord& f, const TDbValue& v) {
  // A column that has no check accepts anything, NULL included.
  if (!f.fmrConstrain) return;
  const auto fail = [&] { throw EConstraintViolation(f.fmrErrorMsg); };
  // NULL is judged only by allowNull; the range is never tested for it.
  if (std::holds_alternative<std::monostate>(v)) {
    if (!f.fmrAllowNull) fail();
    return;
  }
  switch (f.fmrType) {
    case TFieldType::ftString:
      // A text column without a function accepts any non-empty text.
      if (f.fmrStrCheckFunc && !f.fmrStrCheckFunc(AsText(v))) fail();
      return;
    case TFieldType::ftInteger:
    case TFieldType::ftTypedBinary: {
      const auto i = AsInt(v);
      if (!i || *i < f.fmrIntMinValue || *i > f.fmrIntMaxValue) fail();
      return;
    }
    case TFieldType::ftBoolean: {
      const auto i = AsInt(v);
      // Only 0 and 1 pass; 2 or 0.5 fail.
      if (!i || (*i != 0 && *i != 1)) fail();
      return;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftTime: {
      const auto d = AsDouble(v);
      // Times use half a microsecond of slack, and plain floats use kFloatTolerance.
      const double tolerance = f.fmrType == TFieldType::ftTime ? kTimeTolerance : kFloatTolerance;
      if (!d || !InRange(*d, f.fmrFloatMin, f.fmrFloatMax, tolerance)) fail();
      return;
    }
    case TFieldType::ftCurrency: {
      const auto d = AsDouble(v);
      // A double that Currency cannot hold fails the same way as a value out of range.
      const auto c = d ? Currency::TryFromDouble(*d) : std::nullopt;
      if (!c || *c < f.fmrCurrencyMin || *c > f.fmrCurrencyMax) fail();
      return;
    }
    // Dates pass any check once they are not NULL.
    case TFieldType::ftDate:
      return;
  }
}

}  // namespace

// The text must parse as a number 1..99999.
bool IsValidBibText(QStringView text) {
  const auto n = ParseInt(text);
  return n && *n >= 1 && *n <= 99999;
}

bool IsValidGateText(QStringView text) {
  const auto n = ParseInt(text);
  return n && *n >= 1 && *n <= 99;
}

// Each map is built on its first use and then lives for the rest of the program, so the returned
// reference stays valid.
const TFieldMap& RaceInfoMap() {
  static const TFieldMap m = MakeRaceInfoMap();
  return m;
}

const TFieldMap& RacersMap() {
  static const TFieldMap m = MakeRacersMap();
  return m;
}

const TFieldMap& RaceDataMap() {
  static const TFieldMap m = MakeRaceDataMap();
  return m;
}

const TFieldMap& RunDataMap(int run) {
  // Both run maps are built on the first call, whichever run is asked for.
  GL_ASSERT(run == 1 || run == 2);
  static const TFieldMap m1 = MakeRunDataMap(1);
  static const TFieldMap m2 = MakeRunDataMap(2);
  return run == 1 ? m1 : m2;
}

const TFieldMap& RacerViewMap() {
  static const TFieldMap m = MakeRacerViewMap();
  return m;
}

const TFieldMap& ForerunnerMap() {
  static const TFieldMap m = MakeForerunnerMap();
  return m;
}

// Chooses the map whose checks apply to a data set. The racer view has no entry here.
const TFieldMap& ConstraintMap(TConstraintDS ds, int run) {
  switch (ds) {
    case cdsForerunner:
      return ForerunnerMap();
    case cdsRaceInfo:
      return RaceInfoMap();
    case cdsRacers:
      return RacersMap();
    case cdsRaceData:
      return RaceDataMap();
    case cdsRunData:
      return RunDataMap(run);
  }
  // Reached only by a value outside the enumeration. It answers with the race info map after the
  // assertion.
  GL_ASSERT(!"unknown constraint set");
  return RaceInfoMap();
}

// The first column whose name matches in any case is checked. A name found in no column of the set
// raises ESkiRaceDB instead.
void CheckConstraint(const QString& column, const TDbValue& value, TConstraintDS ds, int run) {
  for (const TFieldMapRecord& f : ConstraintMap(ds, run)) {
    if (column.compare(QLatin1String(f.fmrName), Qt::CaseInsensitive) == 0) {
      CheckValue(f, value);
      return;
    }
  }
  throw ESkiRaceDB(TMsg::DbConstraintNotFound);
}

TBoundMap::TBoundMap(const TFieldMap& map, const TSqliteStatement& st) : fMap(&map) {
  // Names compared as SQLite does (ASCII, any case), without making strings of them. The
  // search goes on after the last column found: maps list their columns in table order.
  sqlite3_stmt* h = st.Handle();
  const int count = sqlite3_column_count(h);
  fColumns.reserve(map.size());
  int from = 0;
  for (const TFieldMapRecord& f : map) {
    int found = -1;
    for (int k = 0; k < count && found < 0; ++k) {
      // The search wraps: with 5 columns and from at 3, it tries 3, 4, 0, 1, 2.
      const int c = (from + k) % count;
      const char* name = sqlite3_column_name(h, c);
      if (name && sqlite3_stricmp(name, f.fmrName) == 0) found = c;
    }
    // A column not found leaves the start point unchanged and is stored as -1.
    if (found >= 0) from = found + 1;
    fColumns.push_back(found);
  }
}

// Members whose columns the statement lacks keep whatever value the row had before.
void TBoundMap::Read(const TSqliteStatement& st, void* row) const {
  for (size_t i = 0; i < fColumns.size(); ++i) {
    if (fColumns[i] >= 0) ReadField((*fMap)[i], st, fColumns[i], row);
  }
}

void ReadField(const TFieldMapRecord& f, const TSqliteStatement& st, int col, void* row) {
  void* p = f.fmrValPtr(row);
  if (f.fmrType == TFieldType::ftString) {
    ReadText(f, st, col, p);  // NULL reads as no text
    return;
  }
  sqlite3_stmt* h = st.Handle();
  const bool isNull = sqlite3_column_type(h, col) == SQLITE_NULL;
  switch (f.fmrType) {
    case TFieldType::ftString:
      return;
    case TFieldType::ftInteger:
      // With a marker, NULL reads as the marker; without one, it reads as 0.
      f.fSetInt(p, isNull ? (f.fmrHasNull ? f.fmrIntegerNull : 0) : sqlite3_column_int64(h, col));
      return;
    case TFieldType::ftTypedBinary: {
      // A NULL enumeration reads as its default: the low bound for EnumRange columns.
      int64_t v = isNull ? f.fmrTypedDflt : sqlite3_column_int64(h, col);
      // An ordinal the enumeration does not have would be read as garbage later on.
      if (f.fmrConstrain && (v < f.fmrMinType || v > f.fmrMaxType)) v = f.fmrTypedDflt;
      f.fSetInt(p, v);
      return;
    }
    case TFieldType::ftBoolean:
      *static_cast<bool*>(p) = !isNull && sqlite3_column_int64(h, col) != 0;
      return;
    case TFieldType::ftFloat:
      *static_cast<double*>(p) =
          isNull ? (f.fmrHasNull ? f.fmrFloatNull : 0.0) : sqlite3_column_double(h, col);
      return;
    case TFieldType::ftTime:
      *static_cast<double*>(p) = isNull ? f.fmrTimeNull : sqlite3_column_double(h, col);
      return;
    case TFieldType::ftCurrency: {
      // NULL, or a stored number that does not fit a Currency, reads as the marker, or as
      // Currency() when there is none.
      const Currency none = f.fmrHasNull ? f.fmrCurrencyNull : Currency();
      *static_cast<Currency*>(p) =
          isNull ? none : Currency::TryFromDouble(sqlite3_column_double(h, col)).value_or(none);
      return;
    }
    case TFieldType::ftDate: {
      QDate d;
      const int type = sqlite3_column_type(h, col);
      // Text goes through the statement's date reader. A number is taken as a TDateTime day value.
      // Any other type, or a date that does not read, becomes today.
      if (type == SQLITE_TEXT) {
        d = st.ColumnDate(col);
      } else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        d = DateTimeToDate(sqlite3_column_double(h, col));
      }
      if (!d.isValid()) d = QDate::currentDate();
      *static_cast<TDateTime*>(p) = DateToDateTime(d);
      return;
    }
  }
}

// The value a member would be stored as, the inverse of ReadField. Null markers, empty texts and
// negative times become NULL (std::monostate).
TDbValue FieldValue(const TFieldMapRecord& f, const void* row) {
  // fmrValPtr takes a non-const pointer; the member is only read here.
  const void* p = f.fmrValPtr(const_cast<void*>(row));
  switch (f.fmrType) {
    case TFieldType::ftString: {
      QString text = f.fGetText(p);
      // An empty text is always written as NULL, which is what a text Check rejects.
      if (text.isEmpty()) return std::monostate();
      if (f.fmrIntegerText) {
        // A bib that parses is written as an integer. Any other text is written as it stands.
        if (const auto n = ParseInt(text)) return *n;
      }
      return text;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftTypedBinary: {
      const int64_t v = f.fGetInt(p);
      if (f.fmrHasNull && v == f.fmrIntegerNull) return std::monostate();
      return v;
    }
    case TFieldType::ftBoolean:
      return static_cast<int64_t>(*static_cast<const bool*>(p) ? 1 : 0);
    case TFieldType::ftFloat: {
      const double v = *static_cast<const double*>(p);
      if (f.fmrHasNull && v == f.fmrFloatNull) return std::monostate();
      return v;
    }
    case TFieldType::ftTime: {
      // Every negative time is "no time".
      const double v = *static_cast<const double*>(p);
      // Written as a negated test so that NaN is also treated as no time.
      if (!(v >= 0)) return std::monostate();
      return v;
    }
    case TFieldType::ftCurrency: {
      const Currency v = *static_cast<const Currency*>(p);
      if (f.fmrHasNull && v == f.fmrCurrencyNull) return std::monostate();
      // A Currency is written as a double.
      return v.ToDouble();
    }
    case TFieldType::ftDate:
      // Dates are written as ISO text (yyyy-MM-dd).
      return DateTimeToDate(*static_cast<const TDateTime*>(p)).toString(Qt::ISODate);
  }
  return std::monostate();
}

void CheckField(const TFieldMapRecord& f, const void* row) {
  if (f.fmrConstrain) CheckValue(f, FieldValue(f, row));
}

// Checks the columns in map order and throws at the first that fails.
void CheckRow(const TFieldMap& map, const void* row) {
  for (const TFieldMapRecord& f : map) CheckField(f, row);
}

// Compares stored forms, not members, so run times of -1 and -5 both become NULL and count as
// unchanged. The name pointers point at the map's names.
std::vector<std::pair<const char*, TDbValue>> ChangedColumns(const TFieldMap& map, const void* oldRow,
                                                             const void* newRow) {
  std::vector<std::pair<const char*, TDbValue>> changed;
  for (const TFieldMapRecord& f : map) {
    TDbValue v = FieldValue(f, newRow);
    if (v != FieldValue(f, oldRow)) changed.emplace_back(f.fmrName, std::move(v));
  }
  return changed;
}

// The map's names in order, such as "StartNum, DSQGate, …", for building column lists.
QString ColumnList(const TFieldMap& map) {
  QString s;
  for (const TFieldMapRecord& f : map) {
    if (!s.isEmpty()) s += QStringLiteral(", ");
    s += QLatin1String(f.fmrName);
  }
  return s;
}

// NULL binds as NULL, and the 64-bit integer as long long. A double or text goes to the matching
// Bind overload.
void BindValue(TSqliteStatement& st, int index, const TDbValue& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          st.Bind(index, nullptr);
        } else if constexpr (std::is_same_v<V, int64_t>) {
          st.Bind(index, static_cast<long long>(v));
        } else {
          st.Bind(index, v);
        }
      },
      value);
}
