#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/render/luma_fit.h"
#include "tools/render/screen_picture.h"

namespace {

// A screen of random indices in a random palette: every column and row edge mixes.
struct BusyScreen {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(ScreenWidth * ScreenHeight);
  std::array<std::uint8_t, 768> dac{};
  explicit BusyScreen(std::uint32_t seed) {
    const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (auto& p : pixels) p = static_cast<std::uint8_t>(next());
    for (auto& level : dac) level = static_cast<std::uint8_t>(next() % 64);
  }
  ShownScreen Shown(std::uint64_t version) const { return {pixels.data(), dac.data(), version}; }
};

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
  scaled.Yuv420(screen.Shown(), yuv, LumaFit::ToBlockChroma);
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
  // Screen row 5 begins at output row 27: chroma row 13 is half white, half red. The red
  // pixel's luma takes up the colour it shares; white's would clip its red, and stays.
  EXPECT_EQ(y(1000, 26), 235);
  EXPECT_EQ(y(1000, 27), 76);
  EXPECT_EQ(cb(500, 13), (128 + 102 + 1) / 2);
  EXPECT_EQ(cr(500, 13), (128 + 240) / 2);
}

// Every colour difference sample is the mean of its 2x2 pixels' (up to rounding), and each
// pixel decoded with it is as close to the RGB picture as with its own luma, up to a unit of
// luma, and closer over the picture; at sizes that scale by whole and by broken factors,
// with and without bars.
TEST(RenderFramesTest, VideoFramesMatchThePictureSampleBySample) {
  const BusyScreen screen(12345);
  const ShownScreen shown = screen.Shown(1);
  for (const FrameSize size :
       {FrameSize{1440, 1080}, FrameSize{1600, 1200}, FrameSize{1920, 1080}, FrameSize{800, 640}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ScaledScreen scaled(size);
    std::vector<std::uint8_t> yuv;
    scaled.Yuv420(shown, yuv, LumaFit::ToBlockChroma);
    const std::vector<std::uint8_t>& rgb = scaled.Rgb(shown);
    const std::size_t w = size.width, h = size.height;
    const auto colour = [&](std::size_t x, std::size_t y, int c) {
      const std::uint8_t* p = &rgb[(y * w + x) * 3];
      const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
      const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      return c == 0 ? 16 + 219 * luma
                    : 128 + 224 * (c == 1 ? (b - luma) / 1.8556 : (r - luma) / 1.5748);
    };
    const std::uint8_t* cb = yuv.data() + w * h;
    const std::uint8_t* cr = cb + w * h / 4;
    int worst = 0;
    for (int c : {1, 2}) {
      const std::uint8_t* plane = c == 1 ? cb : cr;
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
    // Squared error over R, G and B of a pixel decoded with its block's Cb and Cr, clipped.
    const auto error = [&](std::size_t x, std::size_t y, double luma) {
      const std::size_t block = y / 2 * (w / 2) + x / 2;
      const double b = cb[block] - 128.0, r = cr[block] - 128.0, l = (luma - 16) * 255 / 219;
      const double decoded[] = {l + 1.792741 * r, l - 0.213249 * b - 0.532909 * r,
                                l + 2.112402 * b};
      double sum = 0;
      for (int c = 0; c < 3; ++c) {
        const double d = std::clamp(decoded[c], 0.0, 255.0) - rgb[(y * w + x) * 3 + c];
        sum += d * d;
      }
      return sum;
    };
    double total = 0, totalOwn = 0;
    int further = 0;
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        const double made = error(x, y, yuv[y * w + x]), own = error(x, y, colour(x, y, 0));
        total += made;
        totalOwn += own;
        further += made > 1.05 * own + 60;  // more than a unit of luma off the fit
      }
    }
    // The picture's colours are not the packed video colours the frame is made from; near a
    // clip that may tip a rare pixel.
    EXPECT_LE(further, static_cast<int>(w * h / 100000));
    EXPECT_LT(total, 0.9 * totalOwn);
  }
}

// The video frame as first made, the plain way: the whole picture drawn by the scaler in
// packed video colours, the bars black, each colour difference sample the rounded mean of
// its 2x2 pixels (an odd last row or column has none and keeps its luma as drawn), then each
// pixel's luma as drawn or fitted to its block's.
std::vector<std::uint8_t> PlainYuv420(const ShownScreen& shown, FrameSize size, LumaFit fit) {
  const Colours rgb = DacColours(shown.dac);
  std::array<std::uint32_t, 256> packed;
  for (int e = 0; e < 256; ++e) {
    const double r = rgb[e][0] / 255.0, g = rgb[e][1] / 255.0, b = rgb[e][2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    packed[e] = static_cast<std::uint32_t>(std::lround(16 + 219 * y)) << 16 |
                static_cast<std::uint32_t>(std::lround(128 + 224 * (b - y) / 1.8556)) << 8 |
                static_cast<std::uint32_t>(std::lround(128 + 224 * (r - y) / 1.5748));
  }
  const std::size_t w = size.width, h = size.height;
  std::vector<std::uint32_t> pixels(w * h);
  SharpScaler().Draw(shown.screen, packed, pixels.data(), size.width, size.width, size.height);
  const Box box = Letterbox(size.width, size.height);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const bool inBox = static_cast<int>(x) >= box.x && static_cast<int>(x) < box.x + box.width &&
                         static_cast<int>(y) >= box.y && static_cast<int>(y) < box.y + box.height;
      if (!inBox) pixels[y * w + x] = 16 << 16 | 128 << 8 | 128;
    }
  }
  std::vector<std::uint8_t> yuv(w * h * 3 / 2);
  for (const int plane : {0, 1}) {
    const int shift = plane == 0 ? 8 : 0;
    const auto at = [&](std::size_t x, std::size_t y) {
      return (pixels[y * w + x] >> shift) & 0xFF;
    };
    for (std::size_t y = 0; y < h / 2; ++y) {
      for (std::size_t x = 0; x < w / 2; ++x) {
        const std::uint32_t sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                  at(2 * x + 1, 2 * y + 1);
        yuv[w * h + plane * (w * h / 4) + y * (w / 2) + x] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t pixel = pixels[y * w + x];
      const std::size_t block = y / 2 * (w / 2) + x / 2;
      yuv[y * w + x] =
          fit == LumaFit::ToBlockChroma && y < h / 2 * 2 && x < w / 2 * 2
              ? LumaForBlockChroma(pixel, yuv[w * h + block], yuv[w * h * 5 / 4 + block])
              : static_cast<std::uint8_t>(pixel >> 16);
    }
  }
  return yuv;
}

// Whatever shortcuts the video frames take, they are the plain frames byte for byte: at the
// video sizes, with bars at the sides or above and below (at odd offsets too), at odd sizes
// and below the screen's own size; for a second screen on the same scaler as well.
TEST(RenderFramesTest, VideoFramesAreThePlainFramesByteForByte) {
  const BusyScreen screens[] = {BusyScreen(7), BusyScreen(99)};
  for (const FrameSize size :
       {FrameSize{1440, 1080}, FrameSize{1920, 1080}, FrameSize{2880, 2160}, FrameSize{1600, 1200},
        FrameSize{640, 480},   FrameSize{1922, 1080}, FrameSize{642, 482},   FrameSize{800, 640},
        FrameSize{1280, 1024}, FrameSize{321, 240},   FrameSize{641, 484},   FrameSize{320, 200},
        FrameSize{200, 150},   FrameSize{98, 80},     FrameSize{7, 4},       FrameSize{2, 2},
        FrameSize{641, 481},   FrameSize{1441, 1081}, FrameSize{333, 251},   FrameSize{7, 5},
        FrameSize{3, 3},       FrameSize{1, 1},       FrameSize{0, 0}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ScaledScreen scaled(size);
    std::vector<std::uint8_t> yuv;
    for (std::uint64_t version : {1, 2}) {
      const ShownScreen shown = screens[version - 1].Shown(version);
      for (const LumaFit fit : {LumaFit::Own, LumaFit::ToBlockChroma}) {
        scaled.Yuv420(shown, yuv, fit);
        const std::vector<std::uint8_t> plain = PlainYuv420(shown, size, fit);
        ASSERT_EQ(yuv.size(), plain.size());
        const auto differ = std::mismatch(yuv.begin(), yuv.end(), plain.begin());
        EXPECT_TRUE(differ.first == yuv.end())
            << "screen " << version << ": first differs at byte " << differ.first - yuv.begin()
            << " of " << yuv.size();
      }
    }
  }
}

// The fit runs eight blocks at a time where it can: it is the one-pixel formula for every
// luma with every block colour (the clipping edges and the extremes that no picture reaches
// included), with or without a second row, and for every count of blocks left over.
TEST(RenderFramesTest, FittedLumaIsTheOnePixelFormulaForAnyBytes) {
  std::uint32_t seed = 5;
  const auto next = [&seed] { return (seed = seed * 1664525 + 1013904223) >> 24; };
  std::vector<std::uint32_t> top(256), bottom(256);
  std::vector<std::uint8_t> topLuma(256), bottomLuma(256);
  for (std::uint32_t colour = 0; colour < 0x10000; ++colour) {
    const std::size_t blocks = colour % 8 == 0 ? 128 : colour % 31;
    const bool two = colour % 3 != 0;
    const std::vector<std::uint8_t> cb(blocks, colour >> 8), cr(blocks, colour & 0xFF);
    for (std::uint32_t luma = 0; luma < 2 * blocks; ++luma) {
      top[luma] = luma << 16 | next() << 8 | next();
      bottom[luma] = (255 - luma) << 16 | next() << 8 | next();
    }
    std::fill(bottomLuma.begin(), bottomLuma.end(), 7);
    FitLumaToBlockChroma(top.data(), two ? bottom.data() : nullptr, cb.data(), cr.data(), blocks,
                         topLuma.data(), bottomLuma.data());
    for (std::size_t x = 0; x < 2 * blocks; ++x) {
      ASSERT_EQ(topLuma[x], LumaForBlockChroma(top[x], cb[0], cr[0])) << colour << " " << x;
      ASSERT_EQ(bottomLuma[x], two ? LumaForBlockChroma(bottom[x], cb[0], cr[0]) : 7)
          << colour << " " << x;
    }
  }
}

}  // namespace
