#pragma once
// Text formatting and number conversion that never follow the user's locale: numbers
// always use ".", times always ":".

#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <variant>

#include "common/Messages.h"

// One argument of a formatted message.
class TFmtArg {
 public:
  TFmtArg(const QString& s) : fValue(s) {}
  TFmtArg(const char* s) : fValue(QString::fromUtf8(s)) {}
  TFmtArg(int v) : fValue(static_cast<int64_t>(v)) {}
  TFmtArg(unsigned v) : fValue(static_cast<int64_t>(v)) {}
  TFmtArg(long v) : fValue(static_cast<int64_t>(v)) {}
  TFmtArg(long long v) : fValue(static_cast<int64_t>(v)) {}
  TFmtArg(unsigned long v) : fValue(static_cast<int64_t>(v)) {}
  TFmtArg(double v) : fValue(v) {}

  QString ToString() const;
  std::optional<int64_t> ToInt() const;
  std::optional<double> ToDouble() const;

 private:
  std::variant<QString, int64_t, double> fValue;
};

// printf-style formatting of %s, %d, %u, %x, %f, %g and %% with flags, width and precision
// ("%3.3d" pads to three digits, "%.2f" two decimals). A placeholder without a matching
// argument, or of the wrong kind, is a programming error.
QString FormatText(const QString& format, std::initializer_list<TFmtArg> args = {});

// A message of the table, formatted.
QString FormatMsg(TMsg id, std::initializer_list<TFmtArg> args = {});

// Fixed notation with the given number of decimals (the nearest text to the binary value),
// "." always, no group separators.
QString FormatFixed(double value, int decimals);

// The text as a JSON string literal, quotes included.
QString JsonString(const QString& text);

// Strict parsing: the whole text (blanks around it allowed) must be the number.
std::optional<double> ParseDouble(QStringView text);
std::optional<int64_t> ParseInt(QStringView text);

// Puts the C numeric locale in force for C and Qt conversions; called once at start-up by
// both programs.
void InitNumericLocale();
