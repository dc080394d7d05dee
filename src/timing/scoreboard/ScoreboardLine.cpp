#include "timing/scoreboard/ScoreboardLine.h"

namespace {

// "%w.ws": at most w characters, right-aligned in w columns.
QString Field(const QString& s, int width) {
  return s.left(width).rightJustified(width, QLatin1Char(' '));
}

}  // namespace

QString AlgeScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                           const QString& type) {
  QString line = Field(bib, 3) + QStringLiteral("     ") + Field(time, 11) + QLatin1Char('0') +
                 Field(rank, 2) + QLatin1Char('\r');
  constexpr int kTypeColumn = 12;  // the fourth column of the time field
  if (line.size() >= kTypeColumn && !type.isEmpty() && line[kTypeColumn - 1] == QLatin1Char(' '))
    line[kTypeColumn - 1] = type[0];
  return line;
}
