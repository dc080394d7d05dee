#pragma once
// Money, points, penalties and adders: a signed 64-bit count of 1/10 000. Exact in decimal,
// so 999.99 stays 999.99 and sums of points never drift.

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

#include "common/Exception.h"

GL_EXCEPTION(ECurrencyError, EGatelogError);

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;

  // The value whose count of 1/10 000 is raw.
  static constexpr Currency FromRaw(int64_t raw) { return Currency(raw); }
  // A whole number of units.
  static Currency FromInt(int64_t units);
  // The nearest 1/10 000 to the decimal value the double stands for (its shortest round-trip
  // text), half away from zero: 0.00005 gives 0.0001, -0.00005 gives -0.0001. NaN, infinity
  // and values beyond the range give none (Try…) or raise ECurrencyError.
  static std::optional<Currency> TryFromDouble(double value);
  static Currency FromDouble(double value);
  // Decimal text with "." ("999.99", "-1000", "+.5"), blanks around it allowed, no exponent,
  // no group separators. Decimals beyond the fourth round half away from zero.
  static std::optional<Currency> FromText(QStringView text);

  constexpr int64_t Raw() const { return fRaw; }
  // Exact for every value below 2^53 / 10 000 (the nearest double to the decimal).
  double ToDouble() const { return static_cast<double>(fRaw) / kScale; }
  // Fixed notation with 0..4 decimals, rounded half away from zero; never "-0.00".
  QString ToText(int decimals = 2) const;

  friend constexpr bool operator==(Currency, Currency) = default;
  friend constexpr std::strong_ordering operator<=>(Currency, Currency) = default;

  // Arithmetic that overflows the 64-bit range is a broken contract (assertion).
  Currency operator-() const;
  friend Currency operator+(Currency a, Currency b);
  friend Currency operator-(Currency a, Currency b);
  friend Currency operator*(Currency a, int64_t n);
  friend Currency operator*(int64_t n, Currency a) { return a * n; }
  Currency& operator+=(Currency b) { return *this = *this + b; }
  Currency& operator-=(Currency b) { return *this = *this - b; }

 private:
  constexpr explicit Currency(int64_t raw) : fRaw(raw) {}
  int64_t fRaw = 0;
};
