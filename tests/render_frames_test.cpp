#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/render/screen_picture.h"

namespace {

// The top five rows white; below them the left half white, the right half pure red.
struct TestScreen {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(ScreenWidth * ScreenHeight, 2);
  std::array<std::uint8_t, 768> dac{};  // 0: black
  TestScreen() {
    dac[3] = dac[4] = dac[5] = 63;  // 1: white
    dac[6] = 63;                    // 2: red
    std::fill_n(pixels.begin(), 5 * ScreenWidth, 1);
    for (int y = 5; y < ScreenHeight; ++y) {
      std::fill_n(pixels.begin() + y * ScreenWidth, ScreenWidth / 2, 1);
    }
  }
  ShownScreen Shown() const { return {pixels.data(), dac.data(), 1}; }
};

TEST(RenderFramesTest, PicturesKeepTheChannelOrder) {
  TestScreen screen;
  ScaledScreen scaled({1600, 1200});
  const std::vector<std::uint8_t>& rgb = scaled.Rgb(screen.Shown());
  ASSERT_EQ(rgb.size(), 1600u * 1200 * 3);
  const auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 1600 + x) * 3;
    return std::array<int, 3>{rgb[at], rgb[at + 1], rgb[at + 2]};
  };
  EXPECT_EQ(pixel(799, 600), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(pixel(800, 600), (std::array<int, 3>{255, 0, 0}));
}

// 16:9 holds the 4:3 picture in its middle; the bars are video black, colours in video
// range, and each colour difference sample is the mean of its four pixels.
TEST(RenderFramesTest, VideoFramesAreBt709InVideoRangeWithBlackBars) {
  TestScreen screen;
  screen.pixels[0] = 0;  // black: the top-left 4.5 x 5.4 pixels of the picture
  ScaledScreen scaled({1920, 1080});
  std::vector<std::uint8_t> yuv;
  scaled.Yuv420(screen.Shown(), yuv);
  const std::size_t luma = 1920 * 1080, chroma = luma / 4;
  ASSERT_EQ(yuv.size(), luma + 2 * chroma);
  const auto y = [&](int x, int row) { return yuv[static_cast<std::size_t>(row) * 1920 + x]; };
  const auto cb = [&](int x, int row) { return yuv[luma + row * 960 + x]; };
  const auto cr = [&](int x, int row) { return yuv[luma + chroma + row * 960 + x]; };
  for (int x : {0, 239, 1680, 1919}) {
    EXPECT_EQ(y(x, 500), 16) << x;
    EXPECT_EQ(cb(x / 2, 250), 128) << x;
    EXPECT_EQ(cr(x / 2, 250), 128) << x;
  }
  EXPECT_EQ(y(240, 0), 16);     // black
  EXPECT_EQ(y(900, 500), 235);  // white
  EXPECT_EQ(cb(450, 250), 128);
  EXPECT_EQ(y(1000, 500), 63);  // red: 16 + 219 * 0.2126
  EXPECT_EQ(cb(500, 250), 102);
  EXPECT_EQ(cr(500, 250), 240);
  // Screen row 5 begins at output row 27: chroma row 13 is half white, half red.
  EXPECT_EQ(y(1000, 26), 235);
  EXPECT_EQ(y(1000, 27), 63);
  EXPECT_EQ(cb(500, 13), (128 + 102 + 1) / 2);
  EXPECT_EQ(cr(500, 13), (128 + 240) / 2);
}

// Rows that repeat the one above are copied: every sample still matches the RGB picture's
// colours, worked out pixel by pixel (up to rounding), at sizes that scale by whole and
// by broken factors, with and without bars.
TEST(RenderFramesTest, VideoFramesMatchThePictureSampleBySample) {
  std::vector<std::uint8_t> pixels(ScreenWidth * ScreenHeight);
  std::array<std::uint8_t, 768> dac;
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (auto& p : pixels) p = static_cast<std::uint8_t>(next());
  for (auto& level : dac) level = static_cast<std::uint8_t>(next() % 64);
  const ShownScreen shown{pixels.data(), dac.data(), 1};
  for (const FrameSize size :
       {FrameSize{1440, 1080}, FrameSize{1600, 1200}, FrameSize{1920, 1080}, FrameSize{800, 640}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ScaledScreen scaled(size);
    std::vector<std::uint8_t> yuv;
    scaled.Yuv420(shown, yuv);
    const std::vector<std::uint8_t>& rgb = scaled.Rgb(shown);
    const std::size_t w = size.width, h = size.height;
    const auto colour = [&](std::size_t x, std::size_t y, int c) {
      const std::uint8_t* p = &rgb[(y * w + x) * 3];
      const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
      const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      return c == 0 ? 16 + 219 * luma
                    : 128 + 224 * (c == 1 ? (b - luma) / 1.8556 : (r - luma) / 1.5748);
    };
    int worst = 0;
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        worst = std::max(worst, static_cast<int>(std::abs(yuv[y * w + x] - colour(x, y, 0))));
      }
    }
    for (int c : {1, 2}) {
      const std::uint8_t* plane = yuv.data() + w * h + (c - 1) * w * h / 4;
      for (std::size_t y = 0; y < h / 2; ++y) {
        for (std::size_t x = 0; x < w / 2; ++x) {
          const double mean = (colour(2 * x, 2 * y, c) + colour(2 * x + 1, 2 * y, c) +
                               colour(2 * x, 2 * y + 1, c) + colour(2 * x + 1, 2 * y + 1, c)) /
                              4;
          worst = std::max(worst, static_cast<int>(std::abs(plane[y * w / 2 + x] - mean)));
        }
      }
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
