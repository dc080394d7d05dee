#pragma once
// The layout of a report line: "%-027.27s", "%06.2f", "%2d/(%2d)". These follow the rules the
// printed lists were designed with, which are not C's:
// - "0" after "%" is a digit of the width, never a zero flag: "%06.2f" of 33.67 is " 33.67",
//   "%08s" pads with blanks;
// - "-" left-justifies; a width never cuts;
// - for "s" the precision is the most characters taken ("%-029.29s" cuts at 29);
// - for "d", "u" and "x" it is the least digits, zero-filled after the sign ("%3.3d" of -5
//   is "-005");
// - for "f" it is the decimals, 2 when none is given. "f" takes a Currency and rounds its
//   exact decimal value half away from zero (12.345 gives "12.35"); no double is involved.
// Widths and precisions count characters, not bytes or UTF-16 units. "%%" is a "%".
//
// A placeholder without an argument, an argument of the wrong kind or one left over is a
// programming error (EAssertionFailed). Messages to the operator use FormatText
// (common/Format.h), which follows C.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "eventdata/Currency.h"

class TLayoutArg {
 public:
  TLayoutArg(const QString& s) : fValue(s) {}
  TLayoutArg(const char* s) : fValue(QString::fromUtf8(s)) {}
  TLayoutArg(int v) : fValue(static_cast<int64_t>(v)) {}
  TLayoutArg(long v) : fValue(static_cast<int64_t>(v)) {}
  TLayoutArg(long long v) : fValue(static_cast<int64_t>(v)) {}
  TLayoutArg(Currency v) : fValue(v) {}
  // Amounts are Currency: a double would round twice.
  TLayoutArg(double) = delete;

  const QString* Text() const { return std::get_if<QString>(&fValue); }
  const int64_t* Integer() const { return std::get_if<int64_t>(&fValue); }
  const Currency* Amount() const { return std::get_if<Currency>(&fValue); }

 private:
  std::variant<QString, int64_t, Currency> fValue;
};

QString FormatLayout(const QString& layout, std::initializer_list<TLayoutArg> args);

// Characters (Unicode code points) of a text: what the widths above count.
int LayoutLength(const QString& s);
// The first n characters of a text.
QString LayoutLeft(const QString& s, int n);
