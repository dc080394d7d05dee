#pragma once
// Random start orders: an even shuffle of rows drawn from one random source.
//
// The program draws from one source seeded once per process from the system's entropy, so
// two draws in quick succession never repeat a permutation. A source made with a seed gives
// the same sequence, and so the same permutations, on every build and platform: the
// generator is the standard's 64-bit Mersenne Twister and the bounded draws are our own (the
// standard library's distributions differ between implementations).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// Where random numbers come from: 64 uniformly distributed bits per call.
class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  virtual uint64_t Next() = 0;
};

// The Mersenne Twister source.
class TRandomSource : public IRandomSource {
 public:
  explicit TRandomSource(uint64_t seed) : fEngine(seed) {}
  // Seeded from the system's entropy.
  static std::unique_ptr<TRandomSource> FromEntropy();
  uint64_t Next() override { return fEngine(); }

 private:
  std::mt19937_64 fEngine;
};

// The program's source: seeded from the system's entropy at its first use, unless one was
// installed (tests, a seed given on the command line).
IRandomSource& ProgramRandomSource();

// Installs a source as the program's for the lifetime of this object, then puts the
// previous one back.
class TScopedRandomSource {
 public:
  explicit TScopedRandomSource(IRandomSource& source);
  ~TScopedRandomSource();
  TScopedRandomSource(const TScopedRandomSource&) = delete;
  TScopedRandomSource& operator=(const TScopedRandomSource&) = delete;

 private:
  IRandomSource* fPrevious;
};

// A number from 0 to bound - 1, every one equally likely (draws from the short tail of the
// 64-bit range are thrown away). bound must be positive.
uint64_t UniformBelow(IRandomSource& source, uint64_t bound);

// The items in a random order, every permutation equally likely (Fisher-Yates).
void Shuffle(std::vector<int>& items, IRandomSource& source);

// The positions (rows of a table) in a random order: the order to put them in. Fewer than two
// positions stay as they are.
std::vector<int> RandomOrder(std::vector<int> positions, IRandomSource& source = ProgramRandomSource());
