/*
 * Turns integers and seeds into repeatable pseudo-random values and smooths them into noise. Mix64
 * is the shared mixer: FixedRandom advances its state by a fixed odd step and mixes it, and
 * LatticeValue folds x, y and z into the seed one after another, mixing after each. ValueNoise
 * blends the eight lattice values around a point with eased weights, and FractalNoise sums
 * ValueNoise at doubling frequencies, giving each octave its own seed.
 */
#include "tools/data/noise.h"

#include <cmath>

namespace {
std::uint64_t Mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The eased weight has zero slope and curvature at 0 and 1, so neighbouring cells join without
// creases; the midpoint stays put, Fade(0.5) = 0.5.
double Fade(double t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}
}  // namespace

std::uint64_t FixedRandom::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  return Mix64(state_);
}

double LatticeValue(std::int64_t x, std::int64_t y, std::int64_t z, std::uint64_t seed) {
  std::uint64_t h = Mix64(seed ^ static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull);
  h = Mix64(h ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full);
  h = Mix64(h ^ static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull);
  // The top 53 bits scaled by 2^-53 fill a double's mantissa exactly, so 1.0 itself can never come
  // out.
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

double ValueNoise(Vec3 p, std::uint64_t seed) {
  // Floor rather than truncation sends negative coordinates to the cell below: -0.3 lies in cell
  // -1 at fraction 0.7.
  const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy),
             iz = static_cast<std::int64_t>(fz);
  const double tx = Fade(p.x - fx), ty = Fade(p.y - fy), tz = Fade(p.z - fz);
  double plane[2];
  for (int dz = 0; dz < 2; ++dz) {
    const double a =
        Mix(LatticeValue(ix, iy, iz + dz, seed), LatticeValue(ix + 1, iy, iz + dz, seed), tx);
    const double b = Mix(LatticeValue(ix, iy + 1, iz + dz, seed),
                         LatticeValue(ix + 1, iy + 1, iz + dz, seed), tx);
    plane[dz] = Mix(a, b, ty);
  }
  return Mix(plane[0], plane[1], tz);
}

double FractalNoise(Vec3 p, int octaves, std::uint64_t seed) {
  double sum = 0, weight = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(p, seed + static_cast<std::uint64_t>(i)) * weight;
    total += weight;
    p = p * 2.0;
    weight *= 0.5;
  }
  // With three octaves the weights 0.5, 0.25 and 0.125 total 0.875, and dividing by it keeps the
  // sum within the single-octave range.
  return sum / total;
}
