#include "tools/render/screenshots.h"

#include <cstdio>
#include <filesystem>

#include "platform/dac_colour.h"
#include "tools/png/png_io.h"

Screenshots::Screenshots(std::string directory, std::vector<double> seconds, bool scale43)
    : directory_(std::move(directory)),
      seconds_(std::move(seconds)),
      taken_(seconds_.size(), false),
      scale43_(scale43) {
  std::error_code ignored;
  std::filesystem::create_directories(directory_, ignored);
}

void Screenshots::Shown(const VirtualPlatform& machine, Ticks from, Ticks to) {
  for (std::size_t i = 0; i < seconds_.size(); ++i) {
    const auto at = static_cast<Ticks>(seconds_[i] * TicksPerSecond + 0.5);
    if (!taken_[i] && at >= from && at < to) {
      Write(machine, seconds_[i]);
      taken_[i] = true;
    }
  }
}

std::vector<double> Screenshots::Missed() const {
  std::vector<double> missed;
  for (std::size_t i = 0; i < seconds_.size(); ++i) {
    if (!taken_[i]) missed.push_back(seconds_[i]);
  }
  return missed;
}

void Screenshots::Write(const VirtualPlatform& machine, double seconds) {
  const int sx = scale43_ ? 5 : 1, sy = scale43_ ? 6 : 1;
  png_io::IndexedImage image{.width = 320 * sx, .height = 200 * sy};
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const auto& screen = machine.ScreenFrame();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = screen[(y / sy) * 320 + x / sx];
    }
  }
  const auto& dac = machine.Dac();
  for (int e = 0; e < 256; ++e) {
    image.palette.push_back({DacLevelToByte(dac[3 * e]), DacLevelToByte(dac[3 * e + 1]),
                             DacLevelToByte(dac[3 * e + 2])});
  }
  char name[64];
  std::snprintf(name, sizeof name, "t%08.3f.png", seconds);
  const std::string problem = png_io::WriteIndexed(directory_ + "/" + name, image);
  if (!problem.empty() && error.empty()) error = problem;
}
