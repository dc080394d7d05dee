/*
 * Formats report layouts in one pass over the layout text. Plain characters are copied as they
 * are. Each "%" specification is read as left flag, width, precision and conversion letter; it
 * takes the next argument and builds the body, which is padded with blanks to the width.
 * LayoutLength and LayoutLeft count a surrogate pair as one character, so widths and cuts work on
 * code points.
 */
#include "scoring/reports/LayoutFormat.h"

#include <algorithm>

#include "common/Assert.h"

// Each low surrogate takes one off the UTF-16 size. For example, "a" followed by an emoji has size
// 3 and length 2.
int LayoutLength(const QString& s) {
  int n = s.size();
  for (QChar c : s)
    if (c.isLowSurrogate()) --n;
  return n;
}

QString LayoutLeft(const QString& s, int n) {
  if (n <= 0) return {};
  int units = 0;
  // A high surrogate advances two units only when a low surrogate follows it; an unpaired
  // surrogate counts as one character.
  for (int chars = 0; units < s.size() && chars < n; ++chars)
    units += s[units].isHighSurrogate() && units + 1 < s.size() && s[units + 1].isLowSurrogate() ? 2 : 1;
  // When n reaches the end of the text, the text is returned whole.
  return units >= s.size() ? s : s.left(units);
}

namespace {

QString Digits(uint64_t magnitude, int base, int minDigits) {
  QString body = QString::number(magnitude, base).toUpper();
  // A negative precision (none given) adds no zeros.
  if (minDigits > body.size()) body.prepend(QString(minDigits - body.size(), QLatin1Char('0')));
  return body;
}

QString Fixed(Currency value, int decimals) {
  if (decimals <= 4) return value.ToText(decimals);
  // Beyond four decimals, zeros are appended to the four-decimal text.
  return value.ToText(4) + QString(decimals - 4, QLatin1Char('0'));
}

}  // namespace

QString FormatLayout(const QString& layout, std::initializer_list<TLayoutArg> args) {
  QString out;
  out.reserve(layout.size() + 32);
  auto next = args.begin();
  const int n = layout.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = layout[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    // A lone "%" at the end of the layout is an assertion failure.
    GL_ASSERT(i + 1 < n);
    if (layout[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    int j = i + 1;
    bool left = false;
    while (j < n && layout[j] == QLatin1Char('-')) {
      left = true;
      ++j;
    }
    int width = 0;
    while (j < n && layout[j].isDigit()) width = width * 10 + layout[j++].digitValue();
    int precision = -1;
    if (j < n && layout[j] == QLatin1Char('.')) {
      precision = 0;
      ++j;
      while (j < n && layout[j].isDigit()) precision = precision * 10 + layout[j++].digitValue();
    }
    GL_ASSERT(j < n);
    GL_ASSERT(next != args.end());
    const TLayoutArg& arg = *next++;
    QString body;
    // The conversion letter is case-insensitive: "%S" is treated as "%s".
    switch (layout[j].toLower().toLatin1()) {
      case 's': {
        const QString* s = arg.Text();
        GL_ASSERT(s != nullptr);
        body = precision >= 0 ? LayoutLeft(*s, precision) : *s;
        break;
      }
      case 'd': {
        const int64_t* v = arg.Integer();
        GL_ASSERT(v != nullptr);
        const uint64_t magnitude =
            *v < 0 ? uint64_t{0} - static_cast<uint64_t>(*v) : static_cast<uint64_t>(*v);
        body = Digits(magnitude, 10, precision);
        if (*v < 0) body.prepend(QLatin1Char('-'));
        break;
      }
      case 'u':
      case 'x': {
        const int64_t* v = arg.Integer();
        GL_ASSERT(v != nullptr);
        // As the 32-bit word it is stored in, like a negative number written unsigned.
        body =
            Digits(static_cast<uint32_t>(*v), layout[j].toLower() == QLatin1Char('x') ? 16 : 10, precision);
        break;
      }
      case 'f': {
        const Currency* v = arg.Amount();
        GL_ASSERT(v != nullptr);
        // The precision is capped at 18 decimals.
        body = Fixed(*v, precision < 0 ? 2 : std::min(precision, 18));
        break;
      }
      default:
        GL_ASSERT(false && "unknown layout conversion");
    }
    const int length = LayoutLength(body);
    if (width > length) {
      const QString padding(width - length, QLatin1Char(' '));
      body = left ? body + padding : padding + body;
    }
    out += body;
    // The loop's ++i then resumes just past the conversion letter.
    i = j;
  }
  GL_ASSERT(next == args.end());
  return out;
}
