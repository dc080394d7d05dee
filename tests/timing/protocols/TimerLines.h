#pragma once
// Builders of raw timer lines in the makers' layouts, for the tests: the line composer's
// layouts with any text in their fields.

#include <QString>

#include <initializer_list>

#include "timing/protocols/TimerFilter.h"
#include "timing/protocols/TimerLineComposer.h"

// ALGE Timy and TdC 8000/8001: flag, number in columns 2..5, the channel in columns 7..9
// ("C0 ", "C1M"; the TdC prints two characters and a blank), the time of day from column 11,
// then the group and rank fields.
inline QString AlgeLine(const QString& flag, const QString& number, const QString& channel,
                        const QString& time, const QString& tail = QStringLiteral("000001")) {
  return AlgeChannelRecord(flag, number, channel, time, tail);
}

// Microgate record: DLE "R", the number in columns 13..17, the channel in 27..29, the status
// in 30, the time "hhmmssffff" in 31..40; 50 characters (49 with a five-character field, whose
// pair of blanks then begins at column 24).
inline QString MicrogateLine(const QString& number, const QString& channel, QChar status, const QString& time,
                             const QString& tail = QStringLiteral(" 12 34 56 "),
                             const QString& field = QStringLiteral("123456")) {
  return MicrogateRecord(QStringLiteral("01 23 45 6"), number, QLatin1Char(' ') + field + QStringLiteral("  "),
                         channel, status, time, tail);
}

inline TTimerChannels Channels(int start, int finish, std::initializer_list<int> splits = {}) {
  TTimerChannels c;
  c.start = start;
  c.finish = finish;
  int n = 0;
  for (int s : splits) c.split[n++] = s;
  return c;
}

// An event line: tag, five-character bib field, blank, time.
inline QString EventLine(const char* tag, const QString& bib, const QString& time) {
  return QString::fromLatin1(tag) + (bib.isEmpty() ? QStringLiteral("     ") : bib) + QLatin1Char(' ') + time;
}
