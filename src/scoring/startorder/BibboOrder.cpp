/*
 * Orders the rows for a Bibbo start. Rows are sorted by their run-1 result, and the first n rows
 * are reversed. The count n is the requested seed count, adjusted to the results and reported to
 * the operator through Prompt.
 */
#include "scoring/startorder/BibboOrder.h"

#include <algorithm>

#include "common/Format.h"
#include "common/Prompt.h"
#include "common/RowSort.h"
#include "scoring/RacerRows.h"
#include "scoring/ResultRanking.h"

TBibboOrder BibboOrder(const IRacerRows& rows, int requestedSeeds) {
  const int count = rows.RowCount();
  std::vector<TResultTextKey> run1(count);
  std::vector<int64_t> startNumber(count);
  for (int r = 0; r < count; ++r) {
    run1[r] = ResultTextKey(rows.Cell(RacerCol::Run1, r));
    startNumber[r] = IntegerSortKey(rows.Cell(RacerCol::StartNum, r));
  }
  TBibboOrder result;
  result.order = AllRows(count);
  SortRowPositions(result.order, [&](int a, int b) {
    const int c = CompareResultTextKeys(run1[a], run1[b]);
    if (c != 0) return c;
    // Equal results put the higher run-1 start number first.
    return startNumber[a] > startNumber[b] ? -1 : startNumber[a] < startNumber[b] ? 1 : 0;
  });

  // Places count from 1.
  const auto timeAt = [&](int place) { return run1[result.order[place - 1]]; };
  int n = std::clamp(requestedSeeds, 0, count);
  bool skipped = false;
  // Shrinks n while the key at place n has a rank other than 1. Clamping to the row count also
  // counts as fewer seeds: asking for 30 with 25 rows gives the warning.
  while (n > 0 && timeAt(n).rank != 1) {
    --n;
    skipped = true;
  }
  if (skipped || n < requestedSeeds) {
    Prompt().Show(TMsgType::Warning, FormatMsg(TMsg::BibboFewerSeeds, {requestedSeeds}));
  } else if (n > 0) {
    const int requested = n;
    while (n < count && CompareResultTextKeys(timeAt(n + 1), timeAt(n)) == 0) ++n;
    if (n > requested)
      Prompt().Show(TMsgType::Information, FormatMsg(TMsg::BibboPlaceTied, {requestedSeeds, n}));
  }
  // Example: order a, b, c, d with n = 3 becomes c, b, a, d.
  std::reverse(result.order.begin(), result.order.begin() + n);
  result.seeds = n;
  return result;
}
