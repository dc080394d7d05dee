#pragma once
// Constant tables of scoring: the maximum seed points per points type under FIS and under
// national (USSA) rules, in whole points. The race type table with runs, points types and
// F values is in eventdata/RaceTypes.h.

#include <array>

#include "common/Assert.h"
#include "eventdata/Currency.h"
#include "eventdata/Enums.h"

// Indexed by TRacePoints: DH, GS, SL, SG, AC, KK, XC.
inline constexpr std::array<int, kRacePointsCount> MaxFISSeedPoints{330, 220, 165, 270, 270, 270, 176};
inline constexpr std::array<int, kRacePointsCount> MaxUSSASeedPoints{820, 530, 360, 660, 660, 660, 200};

// The maximum seed points of the rules (USSA table when ussa, else FIS) at a points type.
inline Currency MaxSeedPoints(bool ussa, TRacePoints pointsType) {
  GL_ASSERT(static_cast<int>(pointsType) < kRacePointsCount);
  return Currency::FromInt((ussa ? MaxUSSASeedPoints : MaxFISSeedPoints)[pointsType]);
}
