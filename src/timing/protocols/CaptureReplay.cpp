/*
 * Splits capture bytes into lines and turns the times of day on those lines into replay offsets,
 * which grow by each forward step of the clock taken modulo a day.
 */
#include "timing/protocols/CaptureReplay.h"

#include "eventdata/TimeClass.h"

QStringList SplitCaptureLines(const QByteArray& data) {
  QStringList lines;
  qsizetype begin = 0;
  for (qsizetype i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c != '\r' && c != '\n') continue;
    lines.append(QString::fromLatin1(data.mid(begin, i - begin)));
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (begin < data.size()) lines.append(QString::fromLatin1(data.mid(begin)));
  return lines;
}

std::vector<int64_t> PaceByTimesOfDay(const std::vector<std::optional<int64_t>>& times) {
  constexpr int64_t kHalfDay = kMicrosPerDay / 2;
  std::vector<int64_t> offsets;
  offsets.reserve(times.size());
  std::optional<int64_t> clock;  // the time of day reached
  int64_t offset = 0;
  for (const std::optional<int64_t>& t : times) {
    if (t) {
      if (!clock) {
        clock = t;
      } else {
        // Forward distance modulo a day, kept non-negative. Clock 23:59:00 and t 00:00:30 give 90
        // s, so the offset grows by 90 s. A 5-minute step back gives a day less 5 minutes: nothing
        // changes and the later clock is kept.
        const int64_t ahead = ((*t - *clock) % kMicrosPerDay + kMicrosPerDay) % kMicrosPerDay;
        if (ahead < kHalfDay) {
          offset += ahead;
          clock = t;
        } else if (kMicrosPerDay - ahead > kReplayNewSessionMicros) {
          clock = t;
        }
      }
    }
    offsets.push_back(offset);
  }
  return offsets;
}
