// Speed of the flash counter and the gentle filter on the busiest picture: every pixel
// changes at every refresh (bands moving across the screen, bright and dark), as in the
// rotozoomer. Counters give the frames done per second of work; the display needs 70.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/flash_count.h"
#include "platform/gentle_filter.h"

namespace {

std::vector<std::uint8_t> Bands(std::int64_t frame) {
  std::vector<std::uint8_t> rgb(flash::Pixels * 3);
  for (int p = 0; p < flash::Pixels; ++p) {
    const int x = p % flash::Width, y = p / flash::Width;
    const auto level =
        static_cast<std::uint8_t>(((x + y + 7 * frame) / 40) % 2 * 200 + (x ^ y) % 50);
    rgb[3 * p] = rgb[3 * p + 1] = rgb[3 * p + 2] = level;
  }
  return rgb;
}

template <class Step>
void Frames(benchmark::State& state, Step&& step) {
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int f = 0; f < 70; ++f) pictures.push_back(Bands(f));
  std::int64_t frame = 0;
  for (auto _ : state) {
    step(pictures[frame % pictures.size()].data(), frame);
    ++frame;
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
}

void BM_FlashCounterSample(benchmark::State& state) {
  flash::Counter counter;
  Frames(state, [&](const std::uint8_t* rgb, std::int64_t f) { counter.Sample(rgb, f); });
}
BENCHMARK(BM_FlashCounterSample)->Unit(benchmark::kMillisecond);

void BM_GentleFilter(benchmark::State& state) {
  GentleFilter filter;
  Frames(state, [&](const std::uint8_t* rgb, std::int64_t f) {
    benchmark::DoNotOptimize(filter.Filter(rgb, f));
  });
}
BENCHMARK(BM_GentleFilter)->Unit(benchmark::kMillisecond);

}  // namespace
