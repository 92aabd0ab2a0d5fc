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

// One channel of the screen (a value for each palette index) scaled into a rectangle of an
// image: a nearest-neighbour upscale by whole factors, then an area-weighted reduction,
// which is the same as weighting every screen pixel by how much of an output pixel it
// covers. With whole factors that fit, every output pixel is one screen pixel.
class ChannelScaler {
 public:
  // The rectangle is at least the screen's size: an output pixel covers at most two
  // screen pixels across and two down.
  ChannelScaler(int left, int top, int width, int height);
  // image: `stride` bytes a row, the channel's bytes `step` apart.
  void Scale(const std::uint8_t* screen, const std::array<std::uint8_t, 256>& value,
             std::uint8_t* image, std::size_t stride, int step);

 private:
  static constexpr unsigned WeightOne = 256;
  struct Footprint {
    int first, second;           // the screen pixels covered
    std::uint32_t secondWeight;  // out of WeightOne; 0: first alone
  };
  static std::vector<Footprint> Footprints(int screenSide, int pictureSide);

  int left_, top_, width_, height_;
  std::vector<Footprint> across_, down_;
  std::vector<std::uint16_t> rows_;    // the screen's rows scaled across, times WeightOne
  std::vector<std::uint8_t> rounded_;  // the same rounded
};

// The screen in a frame of any size: the largest 4:3 picture that fits, centred, black
// around it. Each form is made once for each version of the screen.
class SharpScaler {
 public:
  explicit SharpScaler(FrameSize size);
  FrameSize Size() const { return size_; }
  // Red, green, blue bytes, row by row.
  const std::vector<std::uint8_t>& Rgb(const ShownScreen& shown);
  // Planar 4:2:0, BT.709 colours in video range: the form an H.264 encoder takes.
  const std::vector<std::uint8_t>& Yuv420(const ShownScreen& shown);

 private:
  FrameSize size_;
  ChannelScaler full_, half_;
  std::vector<std::uint8_t> rgb_, yuv_;
  std::optional<std::uint64_t> rgbVersion_, yuvVersion_;
};

// 320x200 with the DAC as palette, or scaled (scaler not null) in RGB. Returns an error
// message, empty on success.
std::string WriteScreenPng(const std::string& path, const ShownScreen& shown, SharpScaler* scaler);
