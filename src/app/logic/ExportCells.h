#pragma once
// The values of one racer view row and the typed cells the spreadsheet export makes of them.
//
// A cell is text, a number or nothing. Text columns give their text as stored (a FIS number
// "0501234" stays text); Gender 0 and 1 give "Women" and "Men"; a time above zero gives its
// time text (run times and net splits in hundredths, times of day with the export's one
// sub-millisecond digit); other numbers, and times of zero or below, stay numbers; NULL and
// empty text give no cell. A text stored in a number column stays text: texts never become
// numbers.

#include <QString>

#include <array>
#include <cstdint>

#include "app/logic/ExportColumns.h"

// The sub-millisecond digits of the export's times of day.
inline constexpr int kExportMicroDigits = 1;

// A stored value, typed as SQLite holds it.
struct TExportValue {
  enum TType : uint8_t { Null, Integer, Real, Text };
  TType type = Null;
  union {
    int64_t integer = 0;
    double real;
  };
  QString text;

  bool IsNumber() const { return type == Integer || type == Real; }
  double Number() const { return type == Integer ? static_cast<double>(integer) : real; }
};

// A value as text, as SQLite converts it: empty for NULL, numbers in their shortest form.
QString ExportValueText(const TExportValue& v);

// SQLite's order of stored values: NULL, then numbers by value, then texts by their characters
// (code point order, as SQLite's BINARY collation compares UTF-8). Negative: a first.
int CompareExportValues(const TExportValue& a, const TExportValue& b);

// One racer view row: the values of the 56 columns in natural order (LastName and FirstName
// worked out from Name).
using TExportRow = std::array<TExportValue, kExportColumnCount>;

struct TExportCell {
  enum TKind : uint8_t { None, Text, Number };
  TKind kind = None;
  QString text;
  double number = 0;

  bool operator==(const TExportCell&) const = default;
};

TExportCell ExportCell(const TExportRow& row, int column);

// A number as the spreadsheet file holds it (the writer keeps 16 significant digits), in the
// shortest text that reads back as that value: "12", "999.99", "-0.5".
QString ExportNumberText(double value);
// What the grid and gatelog-cli excel --print show of a cell: its text, its number's text,
// or nothing.
QString ExportCellText(const TExportCell& cell);
