// Speed of demo-render's parts: the whole show on the virtual clock (a timeline run), and
// the scaling of one changed frame for the video. Counters give the show's seconds done
// per second of work.

#include <benchmark/benchmark.h>

#include <vector>

#include "show/show.h"
#include "tools/render/screen_picture.h"
#include "tools/render/timeline.h"

namespace {

// What `demo-render --timeline` does, without the printing.
void BM_WholeShowTimeline(benchmark::State& state) {
  double showSeconds = 0;
  for (auto _ : state) {
    VirtualPlatform machine({.dataDirectory = SHOW_DATA_DIR});
    Timeline timeline(machine);
    SetMachine(&machine);
    if (RunShow() != 0) state.SkipWithError("the show did not end by itself");
    SetMachine(nullptr);
    showSeconds += static_cast<double>(machine.Now()) / TicksPerSecond;
  }
  state.counters["show_s_per_s"] = benchmark::Counter(showSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeShowTimeline)->Unit(benchmark::kMillisecond)->UseRealTime();

// One changed frame in the video's form: a busy screen in a full palette, scaled to 4:2:0,
// with luma of its own (third argument 0) or fitted to the blocks' colours (1).
void BM_ScaleFrameForVideo(benchmark::State& state) {
  std::vector<std::uint8_t> screen(ScreenWidth * ScreenHeight);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 37);
  std::vector<std::uint8_t> dac(768);
  for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
  ScaledScreen scaled({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
  std::vector<std::uint8_t> yuv;
  for (auto _ : state) {
    scaled.Yuv420({screen.data(), dac.data()}, yuv,
                  state.range(2) == 0 ? LumaFit::Own : LumaFit::ToBlockChroma);
    benchmark::DoNotOptimize(yuv.data());
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScaleFrameForVideo)
    ->Args({1440, 1080, 0})
    ->Args({1440, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({2880, 2160, 0})
    ->Args({2880, 2160, 1});

}  // namespace
