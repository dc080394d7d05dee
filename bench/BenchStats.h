#pragma once
// What the timing benchmarks share: a microsecond clock and percentiles of measured delays.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

inline int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The value below which the share p (0..1] of the values lie (nearest rank).
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}
