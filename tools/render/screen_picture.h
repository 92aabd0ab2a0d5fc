#pragma once
// The screen as a viewer sees it: the DAC's 6-bit levels as 8-bit colours, the 320x200
// picture scaled sharply into a 4:3 rectangle, and PNG files of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/virtual_platform.h"

inline constexpr int ScreenWidth = 320, ScreenHeight = 200;

struct FrameSize {
  int width = 0, height = 0;
};

// What is on display, with a number that changes whenever the screen or the DAC does.
struct ShownScreen {
  const std::uint8_t* screen = nullptr;  // ScreenWidth * ScreenHeight indices
  const std::uint8_t* dac = nullptr;     // 256 x red, green, blue levels
  std::uint64_t version = 0;
};

// Compares what is on display with what was before; one comparison serves every writer.
class DisplayWatch {
 public:
  ShownScreen Look(const VirtualPlatform& machine);

 private:
  std::array<std::uint8_t, ScreenWidth * ScreenHeight + 768> last_{};
  std::uint64_t version_ = 0;
};

using Colours = std::array<std::array<std::uint8_t, 3>, 256>;
Colours DacColours(const std::uint8_t* dac);

// Nearest-neighbour upscale by whole factors, then an area-weighted reduction to the size:
// the same as weighting every screen pixel by how much of an output pixel it covers.
// With whole factors that fit, every output pixel is one screen pixel.
class SharpScaler {
 public:
  explicit SharpScaler(FrameSize size);
  FrameSize Size() const { return size_; }
  // Red, green, blue bytes, row by row; black around a picture narrower than the frame.
  // The same version is scaled once.
  const std::vector<std::uint8_t>& Scale(const ShownScreen& shown);

 private:
  struct Taps {
    std::vector<int> first, count, offset;  // per output pixel, into `weights`
    std::vector<std::uint16_t> weights;     // sum to WeightOne per output pixel
  };
  static constexpr int WeightOne = 256;
  static Taps Footprints(int screenSide, int pictureSide);

  FrameSize size_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // the 4:3 picture inside the frame
  Taps across_, down_;
  std::vector<std::uint16_t> rows_;  // the screen's rows scaled across, weighted by WeightOne
  std::vector<std::uint32_t> sum_;
  std::vector<std::uint8_t> rgb_;
  std::optional<std::uint64_t> version_;  // of the screen in rgb_
};

// 320x200 with the DAC as palette, or scaled (scaler not null) in RGB. Returns an error
// message, empty on success.
std::string WriteScreenPng(const std::string& path, const ShownScreen& shown, SharpScaler* scaler);
