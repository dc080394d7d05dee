/*
 * Draws unbiased permutations from the program's source, which is a TScopedRandomSource's
 * installed pointer or else a lazily made entropy-seeded generator; UniformBelow feeds
 * Fisher-Yates in Shuffle.
 */
#include "scoring/startorder/RandomOrder.h"

#include <utility>

#include "common/Assert.h"

namespace {

IRandomSource* gInstalled = nullptr;

}  // namespace

std::unique_ptr<TRandomSource> TRandomSource::FromEntropy() {
  std::random_device device;
  // Two draws are combined into one 64-bit seed, the first shifted into the upper half.
  const uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
  return std::make_unique<TRandomSource>(seed);
}

IRandomSource& ProgramRandomSource() {
  if (gInstalled) return *gInstalled;
  // Made only at the first call with nothing installed, then kept for the process.
  static const std::unique_ptr<TRandomSource> program = TRandomSource::FromEntropy();
  return *program;
}

TScopedRandomSource::TScopedRandomSource(IRandomSource& source) : fPrevious(gInstalled) {
  gInstalled = &source;
}

TScopedRandomSource::~TScopedRandomSource() {
  gInstalled = fPrevious;
}

uint64_t UniformBelow(IRandomSource& source, uint64_t bound) {
  GL_ASSERT(bound > 0);
  // 2^64 mod bound values at the bottom of the range would make the low results likelier.
  const uint64_t tail = (0 - bound) % bound;
  uint64_t x = source.Next();
  while (x < tail) x = source.Next();
  return x % bound;
}

void Shuffle(std::vector<int>& items, IRandomSource& source) {
  // i counts down from the size, so items[i - 1] swaps with a random one of the first i.
  for (size_t i = items.size(); i > 1; --i) {
    const size_t j = static_cast<size_t>(UniformBelow(source, i));
    std::swap(items[i - 1], items[j]);
  }
}

std::vector<int> RandomOrder(std::vector<int> positions, IRandomSource& source) {
  Shuffle(positions, source);
  return positions;
}
