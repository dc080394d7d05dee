#pragma once
// Racer rows built for the ranking tests: the texts the racer grid shows, written by hand.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

#include "eventdata/TimeClass.h"
#include "scoring/RacerRows.h"

namespace ranking_test {

// One racer row. total nullptr: the sum of two run times with two decimals, else empty
// (a Jump race: the longer of two distances).
struct TRowSpec {
  const char* bib;
  const char* run1 = "";
  const char* run2 = "";
  const char* total = nullptr;
  const char* ageClass = "U16";
  const char* gender = "F";
};

inline QString DefaultTotal(TRaceType raceType, const QString& run1, const QString& run2) {
  if (!IsValidRunTime(run1) || !IsValidRunTime(run2)) {
    if (raceType == Jump && (IsValidRunTime(run1) || IsValidRunTime(run2)))
      return IsValidRunTime(run1) ? run1 : run2;
    return QString();
  }
  const int64_t a = TimeToMicros(StrToRunTime(run1)), b = TimeToMicros(StrToRunTime(run2));
  if (raceType == Jump) return a >= b ? run1 : run2;
  return RunTimeToHundredths(MicrosToTime(a + b));
}

inline int AddRow(TRacerRowTable& table, const TRowSpec& s) {
  const int runs = table.Runs();
  const QString run1 = QString::fromUtf8(s.run1), run2 = QString::fromUtf8(s.run2);
  QStringList cells = {QString::number(table.RowCount() + 1),
                       QString::fromUtf8(s.bib),
                       QString(),
                       QStringLiteral("2008"),
                       QString::fromUtf8(s.ageClass),
                       QString::fromUtf8(s.gender),
                       QStringLiteral("USA"),
                       QStringLiteral("TEAM"),
                       QStringLiteral("RACER, ") + QString::fromUtf8(s.bib),
                       QStringLiteral("999.99"),
                       run1};
  if (runs == 2) {
    cells << run2 << (s.total ? QString::fromUtf8(s.total) : DefaultTotal(table.RaceType(), run1, run2));
  }
  return table.AddRow(cells);
}

inline TRacerRowTable MakeTable(TRaceType raceType, std::initializer_list<TRowSpec> rows) {
  TRacerRowTable table(raceType);
  for (const TRowSpec& s : rows) AddRow(table, s);
  return table;
}

// The bibs of the rows in this order, separated by blanks: "3 1 2".
inline QString Bibs(const IRacerRows& rows, const std::vector<int>& order) {
  QStringList bibs;
  for (int r : order) bibs << rows.Cell(RacerCol::Bib, r);
  return bibs.join(u' ');
}

}  // namespace ranking_test
