/*
 * Turns a field's text into a TCheckResult. Each check trims the text, returns valid at once on
 * blank when allowBlank is set, converts with the dialog's function or this file's default, and
 * compares the value with the bounds. FormatRangeMessage builds the range messages: it counts the
 * format's conversions and passes low and high as matching argument types. Currency values are
 * integers in 1/10 000 units; StrToCurr parses to that scale and CurrToStrSymbol rounds back to
 * cents. StrToTimeOfDay returns a fraction of a day, or NoTime.
 */
#include "ui/logic/CheckRules.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

#include "common/Format.h"

namespace {

// Units per currency unit: 1.25 is stored as 12500.
constexpr int64_t kCurrencyScale = 10000;

struct TPlaceholder {
  char conv;
};

// The conversions of a format text, in order (%% excluded).
std::vector<TPlaceholder> Placeholders(const QString& format) {
  std::vector<TPlaceholder> out;
  for (int i = 0; i < format.size(); ++i) {
    if (format[i] != QLatin1Char('%')) continue;
    int j = i + 1;
    while (j < format.size() && QStringLiteral("-+0123456789.").contains(format[j])) ++j;
    // A '%' at the end of the text ends the scan.
    if (j >= format.size()) break;
    const char c = format[j].toLatin1();
    if (c != '%') out.push_back({c});
    i = j;
  }
  return out;
}

TFmtArg RangeArg(char conv, double v, int decimals) {
  switch (conv) {
    case 'd':
    case 'u':
    // Whole-number conversions truncate toward zero: 2.9 becomes 2.
    case 'x': return TFmtArg(static_cast<long long>(std::trunc(v)));
    case 'f':
    case 'g': return TFmtArg(v);
    // Any other conversion, such as s, gets the value as text from FormatFixed with the given
    // decimals.
    default: return TFmtArg(FormatFixed(v, decimals));
  }
}

}  // namespace

QString FormatRangeMessage(const QString& errStr, double low, double high, int decimals) {
  const auto ph = Placeholders(errStr);
  switch (ph.size()) {
    case 0: return FormatText(errStr);
    case 1: return FormatText(errStr, {RangeArg(ph[0].conv, low, decimals)});
    case 2:
      return FormatText(errStr, {RangeArg(ph[0].conv, low, decimals), RangeArg(ph[1].conv, high, decimals)});
    default:
      // More placeholders than values: leave the text unformatted rather than fail.
      return errStr;
  }
}

TCheckResult CheckIntegerText(const QString& text, const QString& errStr, int64_t low, int64_t high,
                              bool allowBlank, const TStrToIntFunc& convert) {
  TCheckResult r;
  r.text = text.trimmed();
  if (r.text.isEmpty() && allowBlank) return r;
  int64_t v;
  if (convert) {
    v = convert(r.text);
  } else {
    const auto parsed = ParseInt(r.text);
    // A text that does not parse becomes low - 1. It then fails the range test and shows the range
    // message, not a conversion error.
    v = parsed ? *parsed : low - 1;
  }
  if (v < low || v > high) {
    r.state = csOutOfRange;
    r.message = FormatRangeMessage(errStr, static_cast<double>(low), static_cast<double>(high), 0);
  }
  return r;
}

TCheckResult CheckCurrencyText(const QString& text, const QString& errStr, int64_t low,
                               int64_t high, bool allowBlank, bool showSymbol,
                               const TStrToCurrFunc& convert) {
  TCheckResult r;
  r.text = text.trimmed();
  if (r.text.isEmpty() && allowBlank) return r;
  int64_t v;
  try {
    v = convert ? convert(r.text) : StrToCurr(r.text);
  } catch (const EGatelogError& e) {
    // A failed conversion skips the range test, and the message is the exception's own.
    r.state = csConversionError;
    r.message = e.Message();
    return r;
  }
  if (v < low || v > high) {
    r.state = csOutOfRange;
    // The bounds are shown in currency units with two decimals: a low of 50000 prints as 5.00.
    r.message = FormatRangeMessage(errStr, static_cast<double>(low) / kCurrencyScale,
                                   static_cast<double>(high) / kCurrencyScale, 2);
  } else if (showSymbol) {
    // Only a valid amount is rewritten with the symbol. An out-of-range amount keeps its trimmed
    // text.
    r.text = CurrToStrSymbol(v);
  }
  return r;
}

TCheckResult CheckTimeText(const QString& text, const QString& errStr, TDateTime low,
                           TDateTime high, bool allowBlank, const TStrToTimeFunc& convert) {
  TCheckResult r;
  r.text = text.trimmed();
  if (r.text.isEmpty() && allowBlank) return r;
  const TDateTime v = convert ? convert(r.text) : StrToTimeOfDay(r.text);
  // The range is half-open: with high at the time of 12:00, exactly 12:00 is rejected.
  if (!(v >= low && v < high)) {
    r.state = csOutOfRange;
    r.message = errStr;
  }
  return r;
}

int64_t StrToCurr(const QString& text) {
  const QString t = text.trimmed();
  auto fail = [&]() -> int64_t { throw ECurrencyConversion(TMsg::UiInvalidCurrency, {t}); };
  int i = 0;
  bool negative = false;
  bool signSeen = false;
  // Only one sign is taken. In "-$-1" the second '-' is left in place and later fails the
  // end-of-text check.
  auto takeSign = [&]() {
    if (!signSeen && i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
      negative = t[i] == QLatin1Char('-');
      signSeen = true;
      ++i;
    }
  };
  // Sign and symbol in either order: "-$1.00", "$-1.00".
  takeSign();
  if (i < t.size() && t[i] == QLatin1Char('$')) ++i;
  takeSign();
  // whole is checked after every digit against kMax / kCurrencyScale. This keeps whole *
  // kCurrencyScale plus the fraction and round-up below the int64 maximum.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 10 - 10;
  int64_t whole = 0;
  int digits = 0;
  // The unicode() < 128 test limits this to ASCII digits, since isDigit also accepts digits of
  // other scripts.
  for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
    whole = whole * 10 + t[i].digitValue();
    if (whole > kMax / kCurrencyScale) fail();
  }
  int64_t frac = 0;
  int fracDigits = 0;
  bool roundUp = false;
  if (i < t.size() && t[i] == QLatin1Char('.')) {
    ++i;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++fracDigits) {
      // The first four decimals are kept, the fifth decides rounding, and later ones are dropped.
      // "1.23456" gives frac 2345 with round-up, so 12346.
      if (fracDigits < 4) frac = frac * 10 + t[i].digitValue();
      else if (fracDigits == 4) roundUp = t[i].digitValue() >= 5;
    }
  }
  // This rejects trailing characters and texts without any digit, such as "$", "." or "-". "5."
  // and ".5" pass.
  if (i != t.size() || digits + fracDigits == 0) fail();
  // The fraction is padded to four places: "1.5" gives frac 5, scaled to 5000.
  for (int k = std::min(fracDigits, 4); k < 4; ++k) frac *= 10;
  int64_t v = whole * kCurrencyScale + frac + (roundUp ? 1 : 0);
  return negative ? -v : v;
}

QString CurrToStrSymbol(int64_t value) {
  // Round half away from zero to cents, then print.
  const bool negative = value < 0;
  // The magnitude is taken as unsigned, so the most negative int64 is negated without overflow.
  const uint64_t abs = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Units of 1/10 000 are rounded half up to cents: 12345 gives 123 cents, and 12350 gives 124.
  const uint64_t cents = (abs + 50) / 100;
  QString s = QStringLiteral("$%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
  // An amount that rounds to zero gets no minus sign: -49 prints "$0.00". Otherwise the minus
  // comes before the "$".
  return negative && cents != 0 ? QLatin1Char('-') + s : s;
}

TDateTime StrToTimeOfDay(const QString& text) {
  const QString t = text.trimmed();
  const auto parts = t.split(QLatin1Char(':'));
  // Only "h:mm" or "h:mm:ss[.fff]" splits into two or three parts.
  if (parts.size() < 2 || parts.size() > 3) return NoTime;
  auto number = [](const QString& s, int maxDigits) -> int {
    // number accepts 1 to maxDigits ASCII digits and returns -1 for anything else.
    if (s.isEmpty() || s.size() > maxDigits) return -1;
    int v = 0;
    for (QChar c : s) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
      v = v * 10 + (c.unicode() - '0');
    }
    return v;
  };
  const int h = number(parts[0], 2);
  // Hours may have one or two digits, but minutes need exactly two: "7:05" passes and "7:5" does
  // not.
  const int m = parts[1].size() == 2 ? number(parts[1], 2) : -1;
  if (h < 0 || h > 23 || m < 0 || m > 59) return NoTime;
  double seconds = 0;
  if (parts.size() == 3) {
    const QString& sp = parts[2];
    const int dot = sp.indexOf(QLatin1Char('.'));
    const int s = number(dot < 0 ? sp : sp.left(dot), 2);
    // Seconds need exactly two digits, with or without a fraction after them.
    if (s < 0 || s > 59 || (dot >= 0 && sp.left(dot).size() != 2) || (dot < 0 && sp.size() != 2))
      return NoTime;
    seconds = s;
    if (dot >= 0) {
      const QString f = sp.mid(dot + 1);
      // One to three fraction digits, scaled by their count: ".5" adds 0.5 and ".05" adds 0.05. An
      // empty fraction ("12:00:00.") fails.
      const int fv = number(f, 3);
      if (fv < 0) return NoTime;
      seconds += fv / std::pow(10.0, f.size());
    }
  }
  // "12:30:15.5" gives 45015.5 seconds, which is then divided by the seconds in a day.
  return (h * 3600.0 + m * 60.0 + seconds) / kSecondsPerDay;
}
