#include "app/logic/ExportCells.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Messages.h"
#include "eventdata/TimeClass.h"

namespace {

// A UTF-16 code unit moved so that comparing units compares code points: the surrogates
// (D800-DFFF) of characters above FFFF go after the units E000-FFFF.
int CodePointRank(char16_t u) {
  if (u >= 0xE000) return u - 0x800;
  if (u >= 0xD800) return u + 0x2000;
  return u;
}

int CompareCodePoints(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
    if (x != y) return CodePointRank(x) < CodePointRank(y) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareNumbers(const TExportValue& a, const TExportValue& b) {
  if (a.type == TExportValue::Integer && b.type == TExportValue::Integer)
    return a.integer == b.integer ? 0 : (a.integer < b.integer ? -1 : 1);
  const double x = a.Number(), y = b.Number();
  return x == y ? 0 : (x < y ? -1 : 1);
}

// The class SQLite orders by before the value: NULL, numbers, texts.
int TypeClass(TExportValue::TType t) {
  switch (t) {
    case TExportValue::Null:
      return 0;
    case TExportValue::Integer:
    case TExportValue::Real:
      return 1;
    case TExportValue::Text:
      break;
  }
  return 2;
}

TExportCell TextCell(const QString& text) {
  if (text.isEmpty()) return {};
  return {TExportCell::Text, text, 0};
}

TExportCell NumberCell(double value) {
  return {TExportCell::Number, QString(), value};
}

// A value as stored: text stays text, a number stays a number.
TExportCell StoredCell(const TExportValue& v) {
  switch (v.type) {
    case TExportValue::Null:
      return {};
    case TExportValue::Integer:
      return NumberCell(v.Number());
    case TExportValue::Real:
      // No spreadsheet number is infinite.
      return std::isfinite(v.real) ? NumberCell(v.real) : TextCell(QString::number(v.real));
    case TExportValue::Text:
      break;
  }
  return TextCell(v.text);
}

// Larger values are no time (their microseconds would not fit in 64 bits): they stay numbers.
constexpr double kLargestTime = 1e8;

bool NetSplits(const TExportRow& row, int run) {
  const TExportValue& flag =
      row[static_cast<size_t>(run == 1 ? ExportCol::IsNetSplit1 : ExportCol::IsNetSplit2)];
  return flag.IsNumber() && flag.Number() != 0;
}

}  // namespace

QString ExportValueText(const TExportValue& v) {
  switch (v.type) {
    case TExportValue::Null:
      return QString();
    case TExportValue::Integer:
      return QString::number(v.integer);
    case TExportValue::Real:
      return ExportNumberText(v.real);
    case TExportValue::Text:
      break;
  }
  return v.text;
}

int CompareExportValues(const TExportValue& a, const TExportValue& b) {
  const int ca = TypeClass(a.type), cb = TypeClass(b.type);
  if (ca != cb) return ca < cb ? -1 : 1;
  if (ca == 0) return 0;
  if (ca == 1) return CompareNumbers(a, b);
  return CompareCodePoints(a.text, b.text);
}

TExportCell ExportCell(const TExportRow& row, int column) {
  const TExportColumn& def = ExportColumns()[static_cast<size_t>(column)];
  const TExportValue& v = row[static_cast<size_t>(column)];
  switch (def.kind) {
    case TExportKind::Text:
    case TExportKind::LastName:
    case TExportKind::FirstName:
      // A number stored in a text column reads as its text.
      return TextCell(ExportValueText(v));
    case TExportKind::Number:
      return StoredCell(v);
    case TExportKind::Gender:
      if (v.IsNumber() && v.Number() == 0) return TextCell(MsgText(TMsg::XlsWomen));
      if (v.IsNumber() && v.Number() == 1) return TextCell(MsgText(TMsg::XlsMen));
      return StoredCell(v);
    case TExportKind::TimeOfDay:
    case TExportKind::RunTime:
    case TExportKind::SplitTime:
      break;
  }
  if (!v.IsNumber() || !(v.Number() > 0 && v.Number() < kLargestTime)) return StoredCell(v);
  const bool hundredths =
      def.kind == TExportKind::RunTime || (def.kind == TExportKind::SplitTime && NetSplits(row, def.run));
  return TextCell(hundredths ? RunTimeToHundredths(v.Number())
                             : RunTimeToStrMicroDigits(v.Number(), kExportMicroDigits));
}

QString ExportNumberText(double value) {
  // The file holds the value written with 16 significant digits.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16G", value);
  const double held = std::strtod(buf, nullptr);
  if (held == std::trunc(held) && std::fabs(held) < 1e15) return QString::number(static_cast<qint64>(held));
  return QString::number(held, 'g', QLocale::FloatingPointShortest);
}

QString ExportCellText(const TExportCell& cell) {
  switch (cell.kind) {
    case TExportCell::None:
      return QString();
    case TExportCell::Number:
      return ExportNumberText(cell.number);
    case TExportCell::Text:
      break;
  }
  return cell.text;
}
