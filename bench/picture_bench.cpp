// Decoding speed of the picture files, in bytes of pixels a second.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>

#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "platform/native/virtual_platform.h"
#include "tools/picture/encoder.h"

namespace {

constexpr int FrameBytes = 64000;

// Runs of 1 to 24 pixels in a handful of colours, and a palette where the format has one.
picture_codec::Picture ShortRuns(int format) {
  std::mt19937 random(7);
  picture_codec::Picture picture;
  for (int n = 0; n < FrameBytes;) {
    const auto value = static_cast<std::uint8_t>(random() % 40);
    for (int run = 1 + random() % 24; run > 0 && n < FrameBytes; --run) picture.pixels[n++] = value;
  }
  if (FormatHasPalette(format)) {
    picture.palette.emplace();
    picture.palette->fill(33);
  }
  return picture;
}

// The show's pass: 20 pictures from slot 1, then the file is closed and opened again.
void BM_DecodePicture(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  const auto folder = std::filesystem::temp_directory_path() /
                      ("demo-bench-pictures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::vector<std::uint8_t> picture = picture_codec::Encode(ShortRuns(format), format);
  std::ofstream file(folder / "data.000", std::ios::binary);
  for (int i = 0; i < 20; ++i) {
    file.write(reinterpret_cast<const char*>(picture.data()),
               static_cast<std::streamsize>(picture.size()));
  }
  file.close();
  VirtualPlatform machine({.dataDirectory = folder.string()});
  SetMachine(&machine);
  static std::array<std::uint8_t, 65536> buffer{};
  int decoded = 0;
  for (auto _ : state) {
    if (decoded % 20 == 0) OpenPictureFile("data.000", 1);
    DecodePicture(buffer.data(), 1);
    benchmark::ClobberMemory();
    if (++decoded % 20 == 0) ClosePictureFile(1);
  }
  CloseAllPictureFiles();
  SetMachine(nullptr);
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * FrameBytes);
  state.SetLabel("format " + std::to_string(format) + ", " + std::to_string(picture.size()) +
                 " bytes a picture");
}
BENCHMARK(BM_DecodePicture)->DenseRange(0, 9);

}  // namespace
