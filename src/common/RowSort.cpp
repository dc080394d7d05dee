/*
 * Two sort helpers: an integer key parsed from a cell's text before its first blank, and text
 * comparison with selectable case sensitivity.
 */
#include "common/RowSort.h"

#include "common/Format.h"

int64_t IntegerSortKey(QStringView cell) {
  const qsizetype blank = cell.indexOf(QLatin1Char(' '));
  const auto value = ParseInt(blank < 0 ? cell : cell.left(blank));
  return value ? *value : 0;
}

int CompareCellText(const QString& a, const QString& b, bool caseSensitive) {
  return QString::compare(a, b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}
