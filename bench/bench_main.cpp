// demo-bench: speed figures of the show's kernels, as ratios to a plain frame copy.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>

#include "fx/blur.h"

namespace {

using Block = std::array<std::uint8_t, 65536>;

Block RandomBlock(unsigned seed) {
  Block block{};
  std::mt19937 random(seed);
  for (int i = 0; i < 64000; ++i) block[i] = static_cast<std::uint8_t>(random());
  return block;
}

void BM_Memcpy64000(benchmark::State& state) {
  static Block from{}, to{};
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), 64000);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy64000);

// The blur of a picture that dissolves frame after frame, as in the greetings.
void BM_BlurBuffer(benchmark::State& state) {
  static Block picture = RandomBlock(1);
  for (auto _ : state) {
    BlurBuffer(picture.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlurBuffer);

}  // namespace

BENCHMARK_MAIN();
