#pragma once
// The line layout of the ALGE scoreboards (GAZ and D-Line).

#include <QString>

// "%3.3s     %11.11s0%2.2s" + CR: the bib's first three characters right-aligned in three
// columns, five blanks, the time's first eleven characters right-aligned in eleven columns,
// the digit 0, the rank's first two characters right-aligned in two columns. A type letter
// (split "A".."E", total "F") goes into column 12 when that column is blank.
QString AlgeScoreboardLine(const QString& time, const QString& bib, const QString& rank, const QString& type);
