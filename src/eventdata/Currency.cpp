/*
 * Converts doubles and decimal text into Currency's count of 1/10 000, writes it back as
 * fixed-point text, and checks its arithmetic for overflow. Both parsers reduce their input to a
 * digit string plus a power-of-ten exponent, let ScaledMagnitude round and bound it, and let
 * Signed apply the sign. Formatting rounds the magnitude to the requested decimals and writes the
 * digits backwards.
 */
#include "eventdata/Currency.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/Assert.h"
#include "common/Format.h"

namespace {

constexpr uint64_t kMaxMagnitude = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// The count of 1/10 000 of the decimal number digits × 10^exp10 (digits: ASCII '0'..'9'),
// rounded half away from zero; none when it exceeds the 64-bit range.
std::optional<uint64_t> ScaledMagnitude(std::string_view digits, int exp10) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  // Example: 12.345 arrives as digits "12345" with exp10 -3, so shift is 1: the digits give 12345
  // and one appended 0 gives 123450.
  const long long shift = static_cast<long long>(exp10) + 4;  // exponent after scaling by 10 000
  size_t keep = digits.size();
  bool roundUp = false;
  // A negative shift drops that many trailing digits and rounds on the first dropped one: "123456"
  // with exp10 -6 keeps 1234 and rounds up on the '5' to 1235.
  if (shift < 0) {
    const unsigned long long dropped = static_cast<unsigned long long>(-shift);
    if (dropped > digits.size()) return 0;  // below 1/20 000: the first dropped digit is a 0
    keep = digits.size() - dropped;
    roundUp = digits[keep] >= '5';
  }
  uint64_t acc = 0;
  auto push = [&acc](unsigned d) {
    // Each step multiplies by 10 and adds a digit, failing on 64-bit overflow or once the value
    // passes kMaxMagnitude.
    return !__builtin_mul_overflow(acc, uint64_t{10}, &acc) && !__builtin_add_overflow(acc, d, &acc) &&
           acc <= kMaxMagnitude;
  };
  for (size_t i = 0; i < keep; ++i)
    if (!push(static_cast<unsigned>(digits[i] - '0'))) return std::nullopt;
  for (long long i = 0; i < shift; ++i)
    if (!push(0)) return std::nullopt;
  if (roundUp && ++acc > kMaxMagnitude) return std::nullopt;
  return acc;
}

// Magnitudes come only from ScaledMagnitude, which caps them at INT64_MAX, so the negation cannot
// overflow.
Currency Signed(uint64_t magnitude, bool negative) {
  const auto raw = static_cast<int64_t>(magnitude);  // magnitude <= INT64_MAX
  return Currency::FromRaw(negative ? -raw : raw);
}

}  // namespace

Currency Currency::FromInt(int64_t units) {
  int64_t raw = 0;
  GL_ASSERT(!__builtin_mul_overflow(units, kScale, &raw));
  return Currency(raw);
}

std::optional<Currency> Currency::TryFromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Shortest scientific text that reads back as the same double: "d.ddde±x".
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  GL_ASSERT(res.ec == std::errc());
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = text.find('e');
  GL_ASSERT(e != std::string_view::npos);
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  const auto expText = text.substr(e + 1);
  const char* first = expText.data() + (expText.front() == '+' ? 1 : 0);
  GL_ASSERT(std::from_chars(first, expText.data() + expText.size(), exponent).ec == std::errc());
  // The printed exponent belongs to the first digit; subtracting the count of digits after the
  // point gives the exponent of the whole digit string: 999.99 prints as "9.9999e+02", so 2 − 4 =
  // −2 and the result is 9 999 900.
  const auto magnitude = ScaledMagnitude(digits, exponent - static_cast<int>(digits.size() - 1));
  if (!magnitude) return std::nullopt;
  return Signed(*magnitude, std::signbit(value));
}

Currency Currency::FromDouble(double value) {
  const auto c = TryFromDouble(value);
  if (!c) throw ECurrencyError(TMsg::CurrencyOutOfRange, {FormatText("%g", {value})});
  return *c;
}

std::optional<Currency> Currency::FromText(QStringView text) {
  text = text.trimmed();
  bool negative = false;
  if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text = text.mid(1);
  }
  std::string digits;
  int decimals = 0;
  bool point = false;
  for (QChar c : text) {
    // Only the first '.' counts as the point; a second one reaches the else branch and rejects the
    // text.
    if (c == u'.' && !point) {
      point = true;
    } else if (c >= u'0' && c <= u'9') {
      digits += static_cast<char>(c.unicode());
      if (point) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty()) return std::nullopt;
  const auto magnitude = ScaledMagnitude(digits, -decimals);
  if (!magnitude) return std::nullopt;
  return Signed(*magnitude, negative);
}

QString Currency::ToText(int decimals) const {
  GL_ASSERT(decimals >= 0 && decimals <= 4);
  static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000};
  const uint64_t magnitude =
      fRaw < 0 ? uint64_t{0} - static_cast<uint64_t>(fRaw) : static_cast<uint64_t>(fRaw);
  const uint64_t div = kPow10[4 - decimals];
  uint64_t q = magnitude / div;
  if ((magnitude % div) * 2 >= div) ++q;  // half away from zero
  // The minus sign appears only when a non-zero value remains: with 2 decimals, raw −49 gives
  // "0.00" and raw −50 rounds to "-0.01".
  const bool minus = fRaw < 0 && q != 0;
  // Written backwards into a buffer that holds any int64 with sign and point.
  char buf[32];
  char* p = buf + sizeof buf;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q != 0);
  if (minus) *--p = '-';
  return QString::fromLatin1(p, buf + sizeof buf - p);
}

Currency Currency::operator-() const {
  GL_ASSERT(fRaw != std::numeric_limits<int64_t>::min());
  return Currency(-fRaw);
}

Currency operator+(Currency a, Currency b) {
  int64_t r = 0;
  GL_ASSERT(!__builtin_add_overflow(a.fRaw, b.fRaw, &r));
  return Currency(r);
}

Currency operator-(Currency a, Currency b) {
  int64_t r = 0;
  GL_ASSERT(!__builtin_sub_overflow(a.fRaw, b.fRaw, &r));
  return Currency(r);
}

Currency operator*(Currency a, int64_t n) {
  int64_t r = 0;
  GL_ASSERT(!__builtin_mul_overflow(a.fRaw, n, &r));
  return Currency(r);
}
