#include "tools/icon/pear_icon.h"

#include <gtest/gtest.h>

namespace {

// A picture of 10x10 pixels on black: a 6x5 block of colour 1 whose middle pixel is
// black (a dark spot of the subject, not background).
png_io::IndexedImage Picture() {
  png_io::IndexedImage picture{.width = 10, .height = 10};
  picture.palette = {{0, 0, 0}, {200, 100, 50}};
  picture.pixels.assign(100, 0);
  for (int y = 3; y < 8; ++y) {
    for (int x = 2; x < 8; ++x) picture.pixels[y * 10 + x] = 1;
  }
  picture.pixels[5 * 10 + 5] = 0;
  return picture;
}

std::array<std::uint8_t, 4> At(const png_io::RgbaImage& icon, int x, int y) {
  const std::uint8_t* p = &icon.pixels[4 * (y * icon.width + x)];
  return {p[0], p[1], p[2], p[3]};
}

TEST(PearIconTest, OnlyTheBlackReachedFromTheBorderIsBackground) {
  const Cutout cutout = CutOut(Picture());
  EXPECT_EQ(cutout.pixels[0][3], 0);
  EXPECT_EQ(cutout.pixels[3 * 10 + 1][3], 0);
  EXPECT_EQ(cutout.pixels[3 * 10 + 2], (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
  EXPECT_EQ(cutout.pixels[5 * 10 + 5], (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST(PearIconTest, TheIconIsASquareAroundTheSubjectAveragedDown) {
  const Cutout cutout = CutOut(Picture());
  const png_io::RgbaImage big = IconOf(cutout, 64);
  ASSERT_EQ(big.pixels.size(), 64u * 64 * 4);
  EXPECT_EQ(At(big, 0, 32)[3], 0);  // the margin is transparent
  EXPECT_EQ(At(big, 32, 0)[3], 0);
  EXPECT_EQ(At(big, 10, 32), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
  EXPECT_EQ(At(big, 32, 32), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  // The subject, 6 wide and 5 high shown 1.2 times as high, fills the square's width
  // and height alike, but for the margin.
  int left = 64, right = -1, top = 64, bottom = -1;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (At(big, x, y)[3] < 128) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_NEAR(right - left, bottom - top, 1);
  EXPECT_GE(right - left, 56);
  // One pixel: the subject's 30 pixels (one of them black) averaged, over the share of
  // the square they cover (6 x 5 pixels and the margin on both sides).
  const auto one = At(IconOf(cutout, 1), 0, 0);
  EXPECT_EQ(one[0], 193);
  EXPECT_NEAR(one[3], 255 * 30 / (1.06 * 6 * 1.06 * 5), 1);
}

}  // namespace
