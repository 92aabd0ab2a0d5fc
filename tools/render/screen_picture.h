#pragma once
// The screen as a viewer sees it: the DAC's 6-bit levels as 8-bit colours, the 320x200
// picture scaled sharply into a 4:3 box, and PNG files of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/native/sharp_scaler.h"
#include "platform/native/virtual_platform.h"

inline constexpr int ScreenWidth = 320, ScreenHeight = 200;

struct FrameSize {
  int width = 0, height = 0;
};

// What is on display, with a number that changes whenever the screen or the DAC does.
struct ShownScreen {
  const std::uint8_t* screen = nullptr;  // ScreenWidth * ScreenHeight indices
  const std::uint8_t* dac = nullptr;     // 256 x red, green, blue levels
  std::uint64_t version = 0;
  // Or, when the picture is filtered, its red, green and blue bytes instead of the two.
  const std::uint8_t* rgb = nullptr;
};

// The picture's red, green and blue bytes, ScreenWidth * ScreenHeight * 3.
void ScreenRgb(const ShownScreen& shown, std::uint8_t* rgb);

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

// A pixel's luma in a 4:2:0 frame: its own, or fitted to the colour its block shares
// (luma_fit.h): slower, and closer to the picture.
enum class LumaFit { Own, ToBlockChroma };

// The screen in a frame of any size, through the machines' sharp scaler: the largest 4:3
// picture that fits, centred, black around it.
class ScaledScreen {
 public:
  explicit ScaledScreen(FrameSize size);
  FrameSize Size() const { return size_; }
  // Red, green, blue bytes, row by row; made once for each version of the screen.
  const std::vector<std::uint8_t>& Rgb(const ShownScreen& shown);
  // Planar 4:2:0, BT.709 colours in video range: the form an H.264 encoder takes. Into a
  // buffer of the caller's, since frames wait in a queue to be written.
  void Yuv420(const ShownScreen& shown, std::vector<std::uint8_t>& yuv, LumaFit fit);

 private:
  // The scaler mixes each 8-bit channel of a packed pixel alike, whatever the channels mean:
  // `colour` gives a palette entry's or a filtered pixel's packed form.
  template <class Colour>
  void Draw(const ShownScreen& shown, Colour&& colour);
  template <class Colour>
  void DrawRows(const ShownScreen& shown, Colour&& colour, const SharpScaler::RowSink& row);

  FrameSize size_;
  SharpScaler scaler_;
  std::vector<std::uint32_t> packed_;
  std::vector<std::uint8_t> rgb_;
  std::vector<std::uint32_t> rowRoom_;
  std::vector<std::uint32_t> pixels_;  // a filtered picture's, packed
  std::optional<std::uint64_t> rgbVersion_;
};

// 320x200 with the DAC as palette, or scaled (not null) in RGB. Returns an error message,
// empty on success.
std::string WriteScreenPng(const std::string& path, const ShownScreen& shown, ScaledScreen* scaled);
