#pragma once
// Sorting row positions by a three-way comparison that need not be a strict weak ordering:
// result texts within the tie tolerance compare equal, so "equal" is not transitive
// (1:05.120 = 1:05.122 = 1:05.124, yet 1:05.120 < 1:05.124), and std::sort may then read
// outside its range.
//
// The sort is a natural merge sort: the runs of rows already in order are merged pairwise.
// It is stable and every index is bounded by the run limits, whatever the comparison
// answers. Two rows that end up next to each other were either next to each other in a run
// or compared directly by a merge, so every row comes before its successor by the comparison
// (whenever it gives opposite signs for (a, b) and (b, a)). A sorted list is then a single
// run: sorting it again changes nothing.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

// The integer in front of the first blank of a cell ("12 x" gives 12); 0 when that part is
// not a number. The key of the grids' integer sort.
int64_t IntegerSortKey(QStringView cell);

// The text order of the grids' plain sort.
int CompareCellText(const QString& a, const QString& b, bool caseSensitive);

// Sorts rows (positions in a table) ascending by compare(a, b) (negative: a first), negated
// for descending; rows that compare 0 keep the order of their positions in both directions.
// compare must give opposite signs for (a, b) and (b, a).
template <class Compare>
void SortRowPositions(std::vector<int>& rows, Compare compare, bool descending = false) {
  const size_t n = rows.size();
  if (n < 2) return;
  auto before = [&](int a, int b) {
    int c = compare(a, b);
    if (descending) c = -c;
    if (c != 0) return c < 0;
    return a < b;
  };

  // Runs already in order, merged pairwise until one is left.
  std::vector<size_t> bounds{0};
  for (size_t i = 1; i < n; ++i)
    if (before(rows[i], rows[i - 1])) bounds.push_back(i);
  bounds.push_back(n);
  std::vector<int> buffer(n);
  while (bounds.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t k = 0; k + 1 < bounds.size(); k += 2) {
      const size_t lo = bounds[k], mid = bounds[k + 1];
      const size_t hi = k + 2 < bounds.size() ? bounds[k + 2] : mid;
      size_t i = lo, j = mid, out = lo;
      while (i < mid && j < hi) buffer[out++] = before(rows[j], rows[i]) ? rows[j++] : rows[i++];
      while (i < mid) buffer[out++] = rows[i++];
      while (j < hi) buffer[out++] = rows[j++];
      merged.push_back(hi);
    }
    rows.swap(buffer);
    bounds.swap(merged);
  }
}

// Puts an order of rows (positions in any sequence) in ascending order of key(row), rows with
// equal keys keeping their sequence in the order (not their positions). Each key is read once.
template <class Key>
void StableOrderBy(std::vector<int>& order, Key key) {
  using K = decltype(key(0));
  std::vector<K> keys;
  keys.reserve(order.size());
  for (int row : order) keys.push_back(key(row));
  std::vector<int> sequence(order.size());
  for (size_t i = 0; i < sequence.size(); ++i) sequence[i] = static_cast<int>(i);
  SortRowPositions(sequence, [&](int a, int b) {
    const K& ka = keys[static_cast<size_t>(a)];
    const K& kb = keys[static_cast<size_t>(b)];
    return ka < kb ? -1 : kb < ka ? 1 : 0;
  });
  std::vector<int> sorted(order.size());
  for (size_t i = 0; i < sequence.size(); ++i) sorted[i] = order[static_cast<size_t>(sequence[i])];
  order.swap(sorted);
}
