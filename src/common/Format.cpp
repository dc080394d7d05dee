/*
 * Implements locale-independent formatting and parsing. FormatText walks the format once, reading
 * each placeholder's flags, width, precision and conversion, taking the next TFmtArg and asking it
 * for a string, integer or double; Pad then applies the width. %f goes through FormatFixed, and
 * JsonString uses FormatText for its escapes. ParseInt and ParseDouble share SkipPlus and insist
 * that the whole trimmed text be consumed.
 */
#include "common/Format.h"

#include <QLocale>

#include <charconv>
#include <clocale>
#include <cmath>
#include <string>

#include "common/Assert.h"

// Doubles get 15 significant digits, enough to show most values as written without binary noise.
QString TFmtArg::ToString() const {
  if (auto s = std::get_if<QString>(&fValue)) return *s;
  if (auto i = std::get_if<int64_t>(&fValue)) return QString::number(*i);
  return QString::number(std::get<double>(fValue), 'g', 15);
}

// Only an integer argument yields a value, so %d given a double or a string fails its assertion.
std::optional<int64_t> TFmtArg::ToInt() const {
  if (auto i = std::get_if<int64_t>(&fValue)) return *i;
  return std::nullopt;
}

// Integers widen to double, so an int argument may fill a %f or %g.
std::optional<double> TFmtArg::ToDouble() const {
  if (auto d = std::get_if<double>(&fValue)) return *d;
  if (auto i = std::get_if<int64_t>(&fValue)) return static_cast<double>(*i);
  return std::nullopt;
}

namespace {

// With fill '0' a sign stays in front: "-42" padded to width 6 becomes "-00042", not "000-42".
QString Pad(QString body, int width, bool left, QChar fill) {
  if (width <= body.size()) return body;
  const QString padding(width - body.size(), fill);
  if (left) return body + padding;
  // Zero padding goes between the sign and the digits.
  if (fill == QLatin1Char('0') && !body.isEmpty() && (body[0] == '-' || body[0] == '+'))
    return body.left(1) + padding + body.mid(1);
  return padding + body;
}

}  // namespace

QString FormatText(const QString& format, std::initializer_list<TFmtArg> args) {
  QString out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  const int n = format.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    // A lone "%" at the end of the format is a programming error.
    GL_ASSERT(i + 1 < n);
    if (format[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // Flags may repeat and come in any order; the first other character ends them.
    int j = i + 1;
    bool left = false, zero = false, plus = false;
    for (; j < n; ++j) {
      if (format[j] == '-') left = true;
      else if (format[j] == '0') zero = true;
      else if (format[j] == '+') plus = true;
      else break;
    }
    int width = 0;
    while (j < n && format[j].isDigit()) width = width * 10 + format[j++].digitValue();
    int precision = -1;
    if (j < n && format[j] == '.') {
      precision = 0;
      ++j;
      while (j < n && format[j].isDigit()) precision = precision * 10 + format[j++].digitValue();
    }
    GL_ASSERT(j < n);
    GL_ASSERT(next != args.end());
    const TFmtArg& arg = *next++;
    const char conv = format[j].toLatin1();
    QString body;
    switch (conv) {
      case 's':
        body = arg.ToString();
        if (precision >= 0) body = body.left(precision);
        break;
      case 'd':
      case 'u':
      case 'x': {
        auto v = arg.ToInt();
        GL_ASSERT(v.has_value());
        // The digits are built from the magnitude and the sign added after precision padding, so
        // "%3.3d" with −7 gives "-007".
        const bool neg = *v < 0;
        body = QString::number(neg ? -*v : *v, conv == 'x' ? 16 : 10);
        if (precision > body.size()) body = QString(precision - body.size(), '0') + body;
        if (neg) body.prepend('-');
        else if (plus) body.prepend('+');
        break;
      }
      case 'f':
      case 'g': {
        auto v = arg.ToDouble();
        GL_ASSERT(v.has_value());
        body = conv == 'f' ? FormatFixed(*v, precision < 0 ? 6 : precision)
                           : QString::number(*v, 'g', precision < 0 ? 6 : precision);
        if (plus && *v >= 0) body.prepend('+');
        break;
      }
      default:
        GL_ASSERT(false && "unknown format conversion");
    }
    // Zero fill applies only without '-' and never to %s, so "%-05d" pads on the right with
    // blanks.
    out += Pad(body, width, left, zero && !left && conv != 's' ? QLatin1Char('0') : QLatin1Char(' '));
    // Leaves i on the conversion character; the loop's ++i moves past it.
    i = j;
  }
  // Every argument must be used; a surplus one is a programming error just like a missing one.
  GL_ASSERT(next == args.end());
  return out;
}

QString FormatMsg(TMsg id, std::initializer_list<TFmtArg> args) {
  return FormatText(MsgText(id), args);
}

QString JsonString(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += u'"';
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'"':
        out += QLatin1String("\\\"");
        break;
      case u'\\':
        out += QLatin1String("\\\\");
        break;
      case u'\n':
        out += QLatin1String("\\n");
        break;
      case u'\r':
        out += QLatin1String("\\r");
        break;
      case u'\t':
        out += QLatin1String("\\t");
        break;
      default:
        if (c.unicode() < 0x20)
          out += FormatText(QStringLiteral("\\u%4.4x"), {static_cast<int>(c.unicode())});
        else
          out += c;
    }
  }
  out += u'"';
  return out;
}

QString FormatFixed(double value, int decimals) {
  GL_ASSERT(decimals >= 0 && decimals <= 17);
  if (!std::isfinite(value)) return QString::number(value);
  // 400 bytes hold the largest double in fixed notation: 309 integer digits, sign, point and at
  // most 17 decimals.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  GL_ASSERT(res.ec == std::errc());
  QString s = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
  // "-0.00" reads badly in a list of points.
  if (s.startsWith('-') && s.mid(1).count('0') + s.mid(1).count('.') == s.size() - 1) s.remove(0, 1);
  return s;
}

namespace {

// Where the number of s starts: after a leading "+", which from_chars does not take; none
// when a second sign follows it ("+-7").
const char* SkipPlus(const std::string& s) {
  // Callers have already rejected the empty string, so front() is valid.
  if (s.front() != '+') return s.data();
  if (s.size() > 1 && (s[1] == '+' || s[1] == '-')) return nullptr;
  return s.data() + 1;
}

}  // namespace

std::optional<double> ParseDouble(QStringView text) {
  // toStdString yields UTF-8; any non-ASCII character then simply fails the parse.
  const std::string s = text.trimmed().toString().toStdString();
  if (s.empty()) return std::nullopt;
  const char* begin = SkipPlus(s);
  if (!begin) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(begin, s.data() + s.size(), v);
  // from_chars also reads "nan" and "inf", which no number of ours is.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseInt(QStringView text) {
  const std::string s = text.trimmed().toString().toStdString();
  if (s.empty()) return std::nullopt;
  const char* begin = SkipPlus(s);
  if (!begin) return std::nullopt;
  int64_t v = 0;
  auto res = std::from_chars(begin, s.data() + s.size(), v);
  // A value beyond int64 reports result_out_of_range and yields no number.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

void InitNumericLocale() {
  // setlocale governs C conversions such as printf, and QLocale::setDefault governs Qt's; both are
  // set so neither uses the user's separators.
  std::setlocale(LC_NUMERIC, "C");
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(c);
}
