// demo-bench: speed figures of the show's kernels, as ratios to a plain frame copy.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>

#include "fx/blur.h"
#include "fx/rotozoom.h"
#include "fx/tables.h"
#include "fx/warp.h"
#include "fx/wide_kernels.h"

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

// Argument wide: 1 for the AVX2 kernels where the processor has them, 0 for the plain ones.
void UseKernels(const benchmark::State& state) {
  AllowWideKernels(state.range(0) != 0);
}

// The blur of a picture that dissolves frame after frame, as in the greetings.
void BM_BlurBuffer(benchmark::State& state) {
  static Block picture = RandomBlock(1);
  UseKernels(state);
  for (auto _ : state) {
    BlurBuffer(picture.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlurBuffer)->ArgName("wide")->Arg(1)->Arg(0);

// The tables, with the texture in a block of the bench's own.
void BuildTablesOnce() {
  static Block texture{};
  if (Buffer4 == texture.data()) return;
  Buffer4 = texture.data();
  BuildTables();
}

// One frame of the rotozoomer scene: the xor texture onto the even rows.
void BM_Rotozoom(benchmark::State& state) {
  static Block frame{};
  BuildTablesOnce();
  PivotColumn = 40;
  PivotRow = 50;
  int angle = 0;
  for (auto _ : state) {
    Rotozoom(0x1234, 0x5678, 600, angle++, 2, XorTexture, frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Rotozoom);

// A whole frame bent by the separable warp, as in the picture animation.
void BM_WarpBuffer(benchmark::State& state) {
  static Block source = RandomBlock(2), destination{};
  BuildTablesOnce();
  UseKernels(state);
  unsigned k = 194;
  for (auto _ : state) {
    WarpBuffer(source.data(), destination.data(), 0, 319, 0, 199, WarpTable2, WarpTable1,
               WarpForm::Separable, k);
    k = (k + 10) % 3000;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WarpBuffer)->ArgName("wide")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
