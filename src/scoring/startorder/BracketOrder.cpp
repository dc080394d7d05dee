/*
 * Places 4, 8 or 16 seeds into fixed bracket positions, using one position table per size. Any
 * other count raises EStartOrder.
 */
#include "scoring/startorder/BracketOrder.h"

#include <array>

#include "common/Assert.h"

namespace {

// The position of each seed (seed 1 first), from 1.
constexpr std::array<int, 4> kBracket4 = {1, 3, 4, 2};
// Seed s goes to position kBracket8[s - 1]. This fills positions 1 to 8 with seeds 1, 8, 4, 5, 3,
// 6, 2, 7.
constexpr std::array<int, 8> kBracket8 = {1, 7, 5, 3, 4, 6, 8, 2};
constexpr std::array<int, 16> kBracket16 = {1, 15, 13, 3, 5, 11, 9, 7, 8, 10, 12, 6, 4, 14, 16, 2};

template <size_t N>
std::vector<int> Place(const std::vector<int>& seeds, const std::array<int, N>& positions) {
  GL_ASSERT(seeds.size() == N);
  std::vector<int> order(N);
  // Positions count from 1, so 1 is subtracted to index order.
  for (size_t seed = 0; seed < N; ++seed) order[positions[seed] - 1] = seeds[seed];
  return order;
}

}  // namespace

bool IsBracketSize(int seeds) {
  return seeds == 4 || seeds == 8 || seeds == 16;
}

std::vector<int> BracketOrder(const std::vector<int>& seeds) {
  switch (seeds.size()) {
    case 4:
      return Place(seeds, kBracket4);
    case 8:
      return Place(seeds, kBracket8);
    case 16:
      return Place(seeds, kBracket16);
    default:
      throw EStartOrder(TMsg::BracketRowCount);
  }
}
