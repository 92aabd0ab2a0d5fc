// demo-bench: speed figures of the show's kernels, as ratios to a plain frame copy.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

static void BM_Memcpy64000(benchmark::State& state) {
  static std::array<std::uint8_t, 65536> from{}, to{};
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), 64000);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy64000);

BENCHMARK_MAIN();
