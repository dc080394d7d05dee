#pragma once
// The field checks of the checked dialogs as pure functions of the field's text: trim,
// convert, test the range, and say what message (if any) the field is to show.

#include <QString>

#include <cstdint>
#include <functional>

#include "common/Exception.h"
#include "eventdata/DateTime.h"

// An amount that is not a number ("abc" typed into a fee field).
GL_EXCEPTION(ECurrencyConversion, EGatelogError);

enum TCheckState { csValid, csOutOfRange, csConversionError };

struct TCheckResult {
  TCheckState state = csValid;
  QString text;     // the trimmed text, rewritten with the currency symbol when asked
  QString message;  // empty when valid
  bool Valid() const { return state == csValid; }
};

// Conversions a dialog may put in place of the defaults.
using TStrToIntFunc = std::function<int64_t(const QString&)>;
using TStrToCurrFunc = std::function<int64_t(const QString&)>;  // may throw
using TStrToTimeFunc = std::function<TDateTime(const QString&)>;

// Integer field: blank is valid with allowBlank; a text that is no integer counts as
// low - 1; valid when low <= v <= high. The message is errStr formatted with low and high.
TCheckResult CheckIntegerText(const QString& text, const QString& errStr, int64_t low, int64_t high,
                              bool allowBlank, const TStrToIntFunc& convert = {});

// Currency field (values count 1/10 000): valid when low <= v <= high; the message is
// errStr formatted with low and high. A text that is no amount gives csConversionError with
// the conversion's own message.
TCheckResult CheckCurrencyText(const QString& text, const QString& errStr, int64_t low,
                               int64_t high, bool allowBlank, bool showSymbol,
                               const TStrToCurrFunc& convert = {});

// Time-of-day field: a text that is no time counts as -1 (always out of range); valid when
// low <= v < high. The message is errStr as it is.
TCheckResult CheckTimeText(const QString& text, const QString& errStr, TDateTime low,
                           TDateTime high, bool allowBlank, const TStrToTimeFunc& convert = {});

// Amounts: optional sign and "$", digits, "." and up to four decimals (more are rounded).
// Throws ECurrencyConversion.
int64_t StrToCurr(const QString& text);
// "$12.50", "-$3.00": two decimals with the currency symbol.
QString CurrToStrSymbol(int64_t value);
// Times of day "h:mm", "h:mm:ss" or "h:mm:ss.fff" as a fraction of a day; -1 when not a time.
TDateTime StrToTimeOfDay(const QString& text);

// errStr with its placeholders filled from low and high in order (as many as it has:
// none, one or two; %d takes whole numbers, %f and %g decimals, %s text).
QString FormatRangeMessage(const QString& errStr, double low, double high, int decimals);
