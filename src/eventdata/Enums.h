#pragma once
// The enumerations of the event data. Their ordinals are what the event file and the
// federation files store: never reorder or insert members.

#include <cstdint>

enum TGender : uint8_t { Women = 0, Men = 1, Both = 2 };

enum TRaceType : uint8_t {
  OneRunDownhill = 0,
  TwoRunGS = 1,
  TwoRunSL = 2,
  OneRunSG = 3,
  TwoRunDownhill = 4,
  OneRunGS = 5,
  OneRunSL = 6,
  AlpineCombined = 7,
  OneRunKinderK = 8,
  TwoRunKinderK = 9,
  CrossCountry = 10,
  Jump = 11,
};

enum TRacePoints : uint8_t {
  rpDownhill = 0,
  rpGiantSlalom = 1,
  rpSlalom = 2,
  rpSuperG = 3,
  rpAlpineCombined = 4,
  rpKinderKombi = 5,
  rpCrossCountry = 6,
};

enum TRaceLevel : uint8_t {
  rlUSSA = 0,
  rlWorldCup = 1,
  rlNorAm = 2,
  rlNatChamps = 3,
  rlUniversity = 4,
  rlJuniors = 5,
  rlEntryLevel = 6,
};

enum TRunOrder : uint8_t { roAsDisplayed = 0, roReverse = 1, roReverseByClass = 2, roBibbo = 3 };

enum TRaceState : uint8_t { rsLoadRun1 = 0, rsRun1 = 1, rsLoadRun2 = 2, rsRun2 = 3 };

enum TTimerDataEvent : uint8_t {
  tdeStart = 0,
  tdeFinish = 1,
  tdeSplit1 = 2,
  tdeSplit2 = 3,
  tdeSplit3 = 4,
  tdeSplit4 = 5,
  tdeSplit5 = 6,
  tdeAll = 7,
  tdeNone = 8,
};

enum TSkiFileVersion : uint8_t {
  sfvInvalid = 0,
  sfvCreate = 1,
  sfv0s10 = 2,
  sfv1s00 = 3,
  sfv2s00 = 4,
  sfv2s10 = 5,
  sfv2s20 = 6,
  sfv2s30 = 7,
  sfv2s31 = 8,
  sfv2s40 = 9,
  sfv2s80 = 10,
  sfv3s00 = 11,
  sfv3s20 = 12,
};

// The state of one run of one racer. One byte; the ordinal is stored in the event file.
enum class TRacerState : uint8_t {
  DNS = 0,
  OnCourse = 1,
  DNF = 2,
  DSQ = 3,
  Timed = 4,
  HandEntry = 5,
  DNQ = 6,
  NPS = 7,
};

constexpr int kRacePointsCount = 7;
constexpr int kRaceTypeCount = 12;
constexpr int kRaceLevelCount = 7;
