#pragma once
// The value records every subsystem passes around: a racer in a race, the race information,
// officials, course data per run, forerunners, a logged timer impulse, the live-results
// registration and the file information.
//
// Records are plain blocks: fixed-length texts held inline, no heap, freely copied. The only
// reference inside them is a racer's run times (TRunTime), which the record does not own.
// A default-made record has every field empty, false or zero, except the fields that have a
// "none" marker (no points, no fee, no temperature, ...), which start as that marker.

#include <QString>

#include <array>
#include <cstdint>
#include <type_traits>

#include "eventdata/Currency.h"
#include "eventdata/DateTime.h"
#include "eventdata/Enums.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiStr.h"

class TRunTime;

// Integer ranges of the record fields, each stored in the smallest integer that holds it.
// The limits are enforced where records are written to the event file and in the dialogs.
struct TIntRange {
  int Low;
  int High;
  constexpr bool Contains(long long v) const { return v >= Low && v <= High; }
};

using SkierRange = uint16_t;      // start numbers, counts of racers
using TopSeedRange = uint8_t;     // size of the top seed, bibbo seed
using BirthYearRange = uint16_t;  // year of birth
using ForerunnerRange = uint8_t;  // forerunner slot
using SeedPtRange = uint16_t;     // maximum seed points
using TemperatureRange = int8_t;  // degrees Celsius
using CrsLengthRange = uint16_t;  // course length in metres

inline constexpr TIntRange kSkierRange{0, 9999};
inline constexpr TIntRange kTopSeedRange{1, 99};
inline constexpr TIntRange kBirthYearRange{1899, 2050};
inline constexpr TIntRange kForerunnerRange{0, 9};
inline constexpr TIntRange kSeedPtRange{0, 990};
inline constexpr TIntRange kTemperatureRange{-99, 99};
inline constexpr TIntRange kCrsLengthRange{0, 9999};

inline constexpr BirthYearRange kUnknownBirthYear = 1899;
inline constexpr TemperatureRange kNoTemperature = -100;
inline constexpr double kNoPoints = 999.99;
inline constexpr double kMaxSeedPoints = 990.0;  // list points above this seed as no points
inline constexpr Currency kNoAmount = Currency::FromRaw(-1 * Currency::kScale);      // srAmtPaid
inline constexpr Currency kNoApplied = Currency::FromRaw(-1000 * Currency::kScale);  // friApplied
inline constexpr int kForerunnerCount = 10;
inline constexpr int kRecordRuns = 2;

// Start position per run: index 0 is run 1, index 1 run 2; 0 = none.
using TStartNumbers = std::array<SkierRange, kRecordRuns>;
// Points per discipline, indexed by TRacePoints.
using TPointsArray = std::array<double, kRacePointsCount>;

inline constexpr TPointsArray kNoPointsArray{kNoPoints, kNoPoints, kNoPoints, kNoPoints,
                                             kNoPoints, kNoPoints, kNoPoints};

// One racer in one race.
struct TSkiRacerRecord {
  SkierRange srStartNumber = 0;  // start position in the current run; 0 = none
  TSkiStrArray5 srBib;           // digits 1..99999; the racer's key within the race
  TSkiStrArray31 srName;
  TSkiStrArray5 srTeam;
  TSkiStrArray3 srAgeClass;
  TGender srGender = Women;
  TRunTime* srRunTime = nullptr;  // times and states of both runs; not owned
  bool srIsDeleted = false;
  bool srIsHidden = false;  // left out of lists, reports and the timing console
  TStartNumbers srStartNums{};
  TSkiStrArray7 srFISNum;
  TSkiStrArray8 srUSSANum;
  BirthYearRange srYearOfBirth = kUnknownBirthYear;
  TSkiStrArray5 srNation;
  Currency srAmtPaid = kNoAmount;
  TSkiStrArray50 srNote;
  TSkiStrArray3 srDSQGate;   // gate of the disqualification (1..99), of the DSQ run
  TSkiStrArray14 srDSQRule;  // rule of the disqualification, of the DSQ run
  bool srSnowSeed = false;
  bool srDisabled = false;
  TPointsArray srFISPoints = kNoPointsArray;
  TPointsArray srUSSAPoints = kNoPointsArray;

  QString GetBib() const { return srBib.Get(); }
  void SetBib(const QString& v) { srBib.Set(v); }
  QString GetName() const { return srName.Get(); }
  void SetName(const QString& v) { srName.Set(v); }
  QString GetTeam() const { return srTeam.Get(); }
  void SetTeam(const QString& v) { srTeam.Set(v); }
  QString GetAgeClass() const { return srAgeClass.Get(); }
  void SetAgeClass(const QString& v) { srAgeClass.Set(v); }
  QString GetFISNum() const { return srFISNum.Get(); }
  void SetFISNum(const QString& v) { srFISNum.Set(v); }
  QString GetUSSANum() const { return srUSSANum.Get(); }
  void SetUSSANum(const QString& v) { srUSSANum.Set(v); }
  QString GetNation() const { return srNation.Get(); }
  void SetNation(const QString& v) { srNation.Set(v); }
  QString GetNote() const { return srNote.Get(); }
  void SetNote(const QString& v) { srNote.Set(v); }
  QString GetDSQGate() const { return srDSQGate.Get(); }
  void SetDSQGate(const QString& v) { srDSQGate.Set(v); }
  QString GetDSQRule() const { return srDSQRule.Get(); }
  void SetDSQRule(const QString& v) { srDSQRule.Set(v); }

  bool operator==(const TSkiRacerRecord&) const = default;
};
using PSkiRacerRecord = TSkiRacerRecord*;

// Sets all fourteen points of the racer to no points (999.99).
void InitPoints(TSkiRacerRecord& racer);
// The racer's list points for the race type's points type, from srFISPoints (isFIS) or
// srUSSAPoints; a value below 0 or above 990 gives 999.99.
double RacerSeedPoints(const TSkiRacerRecord& racer, bool isFIS, TRaceType raceType);

// One race.
struct TSkiRaceInfoRecord {
  TSkiStrArray40 riGoverningBody;
  TSkiStrArray6 riGoverningAbbr;
  TSkiStrArray3 riCountry;
  TSkiStrArray2 riState;
  TSkiStrArray30 riDivision;
  TSkiStrArray50 riClub;
  TSkiStrArray50 riSkiArea;
  TSkiStrArray18 riTimer;  // timer device in use
  TSkiStrArray40 riRaceName;
  TSkiStrArray16 riRaceLevel;  // level name, see RaceLevelName
  bool riScored = false;
  TRunOrder riRunOrder = roAsDisplayed;
  TopSeedRange riBibboSeed = 0;
  TRaceType riRaceType = OneRunDownhill;
  TDateTime riRaceDate = 0;
  Currency riRaceFee;
  TGender riRaceGender = Women;
  TSkiStrArray6 riUSSACode;
  TSkiStrArray6 riUSSAOverride;  // applied national penalty, two decimals; empty = none
  TSkiStrArray4 riFISCode;
  TSkiStrArray6 riFISOverride;  // applied FIS penalty, two decimals; empty = none
  TSkiStrArray40 riCourseName;
  TSkiStrArray14 riCourseHomologation;
  int32_t riStartElevation = -1;   // metres; -1 = none
  int32_t riFinishElevation = -1;  // metres; -1 = none
  TRaceState riRaceState = rsLoadRun1;
  SkierRange riRun2Count = 0;

  QString GetGoverningBody() const { return riGoverningBody.Get(); }
  void SetGoverningBody(const QString& v) { riGoverningBody.Set(v); }
  QString GetGoverningAbbr() const { return riGoverningAbbr.Get(); }
  void SetGoverningAbbr(const QString& v) { riGoverningAbbr.Set(v); }
  QString GetCountry() const { return riCountry.Get(); }
  void SetCountry(const QString& v) { riCountry.Set(v); }
  QString GetState() const { return riState.Get(); }
  void SetState(const QString& v) { riState.Set(v); }
  QString GetDivision() const { return riDivision.Get(); }
  void SetDivision(const QString& v) { riDivision.Set(v); }
  QString GetClub() const { return riClub.Get(); }
  void SetClub(const QString& v) { riClub.Set(v); }
  QString GetSkiArea() const { return riSkiArea.Get(); }
  void SetSkiArea(const QString& v) { riSkiArea.Set(v); }
  QString GetTimer() const { return riTimer.Get(); }
  void SetTimer(const QString& v) { riTimer.Set(v); }
  QString GetRaceName() const { return riRaceName.Get(); }
  void SetRaceName(const QString& v) { riRaceName.Set(v); }
  QString GetRaceLevel() const { return riRaceLevel.Get(); }
  void SetRaceLevel(const QString& v) { riRaceLevel.Set(v); }
  QString GetUSSACode() const { return riUSSACode.Get(); }
  void SetUSSACode(const QString& v) { riUSSACode.Set(v); }
  QString GetUSSAOverride() const { return riUSSAOverride.Get(); }
  void SetUSSAOverride(const QString& v) { riUSSAOverride.Set(v); }
  QString GetFISCode() const { return riFISCode.Get(); }
  void SetFISCode(const QString& v) { riFISCode.Set(v); }
  QString GetFISOverride() const { return riFISOverride.Get(); }
  void SetFISOverride(const QString& v) { riFISOverride.Set(v); }
  QString GetCourseName() const { return riCourseName.Get(); }
  void SetCourseName(const QString& v) { riCourseName.Set(v); }
  QString GetCourseHomologation() const { return riCourseHomologation.Get(); }
  void SetCourseHomologation(const QString& v) { riCourseHomologation.Set(v); }
  void SetRaceState(TRaceState v) { riRaceState = v; }
  void SetRunOrder(TRunOrder v) { riRunOrder = v; }

  // The race's level, from its stored name.
  TRaceLevel RaceLevel() const { return StrToRaceLevel(GetRaceLevel()); }
  // A USSA race is scored under the national rules; every other level is a FIS race.
  bool IsUSSARace() const { return IsUSSALevel(RaceLevel()); }

  bool operator==(const TSkiRaceInfoRecord&) const = default;
};

// One race official.
struct TOfficialInfoRecord {
  TSkiStrArray4 oiFISNum;
  TSkiStrArray8 oiUSSANum;
  TSkiStrArray31 oiName;
  TSkiStrArray5 oiNation;

  QString GetFISNum() const { return oiFISNum.Get(); }
  void SetFISNum(const QString& v) { oiFISNum.Set(v); }
  QString GetUSSANum() const { return oiUSSANum.Get(); }
  void SetUSSANum(const QString& v) { oiUSSANum.Set(v); }
  QString GetName() const { return oiName.Get(); }
  void SetName(const QString& v) { oiName.Set(v); }
  QString GetNation() const { return oiNation.Get(); }
  void SetNation(const QString& v) { oiNation.Set(v); }

  bool operator==(const TOfficialInfoRecord&) const = default;
};

// Course data of one run.
struct TRaceRunDataRecord {
  TDateTime rrdStartTime = NoTime;  // planned start time
  int32_t rrdGates = -1;            // 1..99; -1 = none
  int32_t rrdTurns = -1;            // 1..99; -1 = none

  bool operator==(const TRaceRunDataRecord&) const = default;
};
// Index 0 is run 1.
using TRaceRunDataArray = std::array<TRaceRunDataRecord, kRecordRuns>;

// The complete information of one race, as the event file keeps it.
struct TFISRaceInfoRecord {
  TSkiRaceInfoRecord friRaceInfo;
  TopSeedRange friTopSeed = 0;
  TSkiStrArray7 friFISList;
  TSkiStrArray7 friUSSAList;
  Currency friApplied = kNoApplied;  // applied penalty of the race's federation
  SeedPtRange friMaxSeedPts = 0;
  int32_t friFValue = 0;      // 1..10000
  Currency friZValue;         // -99.99..99.99
  int32_t friCatAdder = 0;    // 0..20
  TSkiStrArray255 friSSLink;  // NatFIS race file of the race
  TOfficialInfoRecord friTD;
  TOfficialInfoRecord friAsstTD;
  TOfficialInfoRecord friChiefOfRace;
  TOfficialInfoRecord friRef;
  TOfficialInfoRecord friAsstRef;
  TOfficialInfoRecord friChiefOfCourse;
  TOfficialInfoRecord friStartRef;
  TOfficialInfoRecord friFinishRef;
  TOfficialInfoRecord friCourseSetter1;
  TOfficialInfoRecord friCourseSetter2;
  TOfficialInfoRecord friRaceAdmin;
  TOfficialInfoRecord friChiefOfTandC;
  TOfficialInfoRecord friDataMgr;
  TOfficialInfoRecord friPacketMgr;
  TSkiStrArray14 friPacketPhone;
  TRaceRunDataArray friRunData{};
  TSkiStrArray20 friWeather;
  TSkiStrArray20 friSnow;
  TemperatureRange friTempStart = kNoTemperature;
  TemperatureRange friTempFinish = kNoTemperature;
  CrsLengthRange friCrsLength = 0;
  bool friAutoUSSAExport = false;  // write the NatFIS race file automatically

  QString GetFISList() const { return friFISList.Get(); }
  void SetFISList(const QString& v) { friFISList.Set(v); }
  QString GetUSSAList() const { return friUSSAList.Get(); }
  void SetUSSAList(const QString& v) { friUSSAList.Set(v); }
  QString GetPacketPhone() const { return friPacketPhone.Get(); }
  void SetPacketPhone(const QString& v) { friPacketPhone.Set(v); }
  QString GetSnow() const { return friSnow.Get(); }
  void SetSnow(const QString& v) { friSnow.Set(v); }
  QString GetSSLink() const { return friSSLink.Get(); }
  void SetSSLink(const QString& v) { friSSLink.Set(v); }
  QString GetWeather() const { return friWeather.Get(); }
  void SetWeather(const QString& v) { friWeather.Set(v); }
  void SetAutoExport(bool v) { friAutoUSSAExport = v; }

  bool operator==(const TFISRaceInfoRecord&) const = default;
};

// Forerunner slots 0..9 of one run.
using TForerunnerArray = std::array<TSkiRacerRecord, kForerunnerCount>;

// The forerunners of one run as a dialog works on them.
struct TForerunnersRecord {
  TRaceState frRaceState = rsLoadRun1;
  TRunOrder frRunOrder = roAsDisplayed;
  bool frScored = false;
  bool frIsFIS = false;  // not a USSA race
  SkierRange frRun2Count = 0;
  TopSeedRange frBibboSeed = 0;
  TopSeedRange frTopSeed = 0;
  TForerunnerArray frForerunners{};

  bool operator==(const TForerunnersRecord&) const = default;
};
using PForerunnersRecord = TForerunnersRecord*;

// The whole content of the race information dialog.
struct TFISWithForerunners {
  TFISRaceInfoRecord fwfFISRaceInfo;
  TForerunnerArray fwfForerunners1{};
  TForerunnerArray fwfForerunners2{};

  bool operator==(const TFISWithForerunners&) const = default;
};

// One timer impulse as logged.
struct TTimerDataRecord {
  int32_t tdrRaceID = 0;
  int32_t tdrRacerID = -1;   // the racer it was assigned to; below 1 = none
  int32_t tdrRunNumber = 0;  // 1..2
  TSkiStrArray<1> tdrTimer;  // "A" main timer, "B" backup timer
  TTimerDataEvent tdrTimerEvent = tdeNone;
  TDateTime tdrTimeOfDay = NoTime;
  TRunTime* tdrRunTime = nullptr;  // the racer's run times (tdeAll); not owned

  void Init(int32_t raceID, int32_t racerID, int32_t runNumber, const QString& timer, TTimerDataEvent event,
            TDateTime timeOfDay, TRunTime* runTime);
  // Run number 0 and no time of day.
  void Init(int32_t raceID, int32_t racerID, const QString& timer, TTimerDataEvent event, TRunTime* runTime);

  QString GetTimer() const { return tdrTimer.Get(); }
  void SetTimer(const QString& v) { tdrTimer.Set(v); }

  bool operator==(const TTimerDataRecord&) const = default;
};

// The event's registration with the live-results service.
struct TRacePodexRecord {
  TSkiStrArray50 rpRaceName;
  TSkiStrArray2 rpState;
  TSkiStrArray3 rpCountry;
  TSkiStrArray50 rpDivision;
  TSkiStrArray50 rpSkiArea;
  int32_t rpRacePodexID = -1;  // the service's event number; below 1 = not registered
  TSkiStrArray20 rpPassword;

  QString GetRaceName() const { return rpRaceName.Get(); }
  void SetRaceName(const QString& v) { rpRaceName.Set(v); }
  QString GetState() const { return rpState.Get(); }
  void SetState(const QString& v) { rpState.Set(v); }
  QString GetCountry() const { return rpCountry.Get(); }
  void SetCountry(const QString& v) { rpCountry.Set(v); }
  QString GetDivision() const { return rpDivision.Get(); }
  void SetDivision(const QString& v) { rpDivision.Set(v); }
  QString GetSkiArea() const { return rpSkiArea.Get(); }
  void SetSkiArea(const QString& v) { rpSkiArea.Set(v); }
  QString GetPassword() const { return rpPassword.Get(); }
  void SetPassword(const QString& v) { rpPassword.Set(v); }

  bool operator==(const TRacePodexRecord&) const = default;
};

// File information of the open event file.
struct TFileInfoRecord {
  TSkiStrArray5 fiSignature;
  TSkiStrArray31 fiProgramName;  // "Gatelog"
  TSkiStrArray5 fiVersion;       // format version such as "3.20"
  TSkiStrArray255 fiFileName;    // relative to the default data folder, else the bare name
  SkierRange fiRecords = 0;      // number of racers
  bool fiLocked = false;

  QString GetSignature() const { return fiSignature.Get(); }
  void SetSignature(const QString& v) { fiSignature.Set(v); }
  QString GetProgramName() const { return fiProgramName.Get(); }
  void SetProgramName(const QString& v) { fiProgramName.Set(v); }
  QString GetVersion() const { return fiVersion.Get(); }
  void SetVersion(const QString& v) { fiVersion.Set(v); }
  QString GetFileName() const { return fiFileName.Get(); }
  void SetFileName(const QString& v) { fiFileName.Set(v); }

  bool operator==(const TFileInfoRecord&) const = default;
};

static_assert(std::is_trivially_copyable_v<TSkiRacerRecord>);
static_assert(std::is_trivially_copyable_v<TFISRaceInfoRecord>);
static_assert(std::is_trivially_copyable_v<TFISWithForerunners>);
static_assert(std::is_trivially_copyable_v<TTimerDataRecord>);
static_assert(std::is_trivially_copyable_v<TRacePodexRecord>);
static_assert(std::is_trivially_copyable_v<TFileInfoRecord>);
