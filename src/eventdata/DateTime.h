#pragma once
// Time values are days as a double: one second is 1/86 400. Times of day are fractions of a
// day (0 <= t < 1), run times and net splits are durations in the same unit.

#include <QDate>

#include <cmath>

using TDateTime = double;

// No time at all (absent start, finish, split or run time). Any negative value reads as absent.
constexpr TDateTime NoTime = -1.0;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;

// Dates: TDateTime counts days from 30 Dec 1899, its day 0.
inline QDate DateTimeEpoch() {
  return QDate(1899, 12, 30);
}
inline TDateTime DateToDateTime(QDate date) {
  return static_cast<TDateTime>(DateTimeEpoch().daysTo(date));
}
inline QDate DateTimeToDate(TDateTime value) {
  return DateTimeEpoch().addDays(static_cast<qint64>(std::floor(value)));
}
