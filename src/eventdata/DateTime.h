#pragma once
// Time values are days as a double: one second is 1/86 400. Times of day are fractions of a
// day (0 <= t < 1), run times and net splits are durations in the same unit.

using TDateTime = double;

// No time at all (absent start, finish, split or run time). Any negative value reads as absent.
constexpr TDateTime NoTime = -1.0;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
