#include "timing/protocols/TimeText.h"

#include <cstdint>

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The value of a digit group, capped so that long groups cannot overflow.
int64_t GroupValue(QStringView digits) {
  int64_t v = 0;
  for (QChar c : digits) {
    v = v * 10 + (c.unicode() - '0');
    if (v > 1000000000) return v;
  }
  return v;
}

}  // namespace

bool IsValidTimeText(QStringView text) {
  // Blanks and control characters around the text do not count.
  qsizetype first = 0, last = text.size();
  while (first < last && text[first].unicode() <= ' ') ++first;
  while (last > first && text[last - 1].unicode() <= ' ') --last;
  QStringView s = text.mid(first, last - first);

  // States while scanning from the end: 0 nothing, 1 digits of the last group, 2 decimal
  // point, 3 seconds, 4 separator before the seconds, 5 minutes, 6 hours.
  int state = 0;
  if (!s.isEmpty() && s.back() == QLatin1Char('.')) {
    s.chop(1);
    state = 2;
  }
  if (s.isEmpty() || !IsDigit(s.front())) return false;

  // The groups as they are read: seconds (with the last group when it ends the text), then
  // minutes, then hours.
  qsizetype groupEnd = s.size();
  QStringView groups[3];
  int groupCount = 0;
  for (qsizetype i = s.size() - 1; i >= 0; --i) {
    const QChar c = s[i];
    if (IsDigit(c)) {
      if (state == 0) state = 1;
      else if (state == 2) state = 3;
      else if (state == 4) state = 5;
      continue;
    }
    if (c == QLatin1Char('.') && state == 1) {
      state = 2;  // the digits read so far were the fraction
      groupEnd = i;
      continue;
    }
    if (c == QLatin1Char(':') && (state == 1 || state == 3 || state == 5)) {
      groups[groupCount++] = s.mid(i + 1, groupEnd - i - 1);
      groupEnd = i;
      state = state == 5 ? 6 : 4;
      continue;
    }
    return false;
  }
  if (state < 2) return false;
  if (state == 2 || state == 3) return true;  // seconds only: any number of seconds
  groups[groupCount++] = s.left(groupEnd);
  // groups[0] seconds, groups[1] minutes, groups[2] hours.
  if (GroupValue(groups[0]) >= 60 || GroupValue(groups[1]) >= 60) return false;
  return groupCount < 3 || GroupValue(groups[2]) < 24;
}
