#pragma once
// The pictures' only source of randomness: integer hashing with fixed seeds, so every build
// writes the same bytes.

#include <cstdint>

#include "tools/data/vec3.h"

// A stream of numbers from a seed (SplitMix64).
class FixedRandom {
 public:
  explicit FixedRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// Uniform in [0, 1), a pure function of the lattice point and the seed.
double LatticeValue(std::int64_t x, std::int64_t y, std::int64_t z, std::uint64_t seed);
// Smooth value noise in [0, 1).
double ValueNoise(Vec3 p, std::uint64_t seed);
// Sum of octaves of value noise, each twice the frequency and half the weight; in [0, 1).
double FractalNoise(Vec3 p, int octaves, std::uint64_t seed);
