#include "platform/native/sharp_scaler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LetterboxTest, LargestCentredFourByThreeBox) {
  struct Case {
    int width, height;
    Box expected;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},
      {1200, 600, {200, 0, 800, 600}},
      {640, 800, {0, 160, 640, 480}},
      {1280, 1024, {0, 32, 1280, 960}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Letterbox(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

class SharpScalerTest : public ::testing::Test {
 protected:
  SharpScalerTest() : frame(64000) {
    for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i << 16 | i << 8 | i;
  }
  std::vector<std::uint32_t> Draw(int width, int height) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, 0x12345678u);
    scaler.Draw(frame.data(), colours, out.data(), width, width, height);
    return out;
  }
  std::vector<std::uint8_t> frame;
  std::array<std::uint32_t, 256> colours{};
  SharpScaler scaler;
};

TEST_F(SharpScalerTest, WholeFactorsRepeatEveryPixelExactly) {
  for (int i = 0; i < 64000; ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  const auto out = Draw(1600, 1200);  // 5 x 6 per pixel
  for (int y = 0; y < 1200; y += 7) {
    for (int x = 0; x < 1600; x += 3) {
      ASSERT_EQ(out[y * 1600 + x], colours[frame[(y / 6) * 320 + x / 5]]) << x << "," << y;
    }
  }
}

TEST_F(SharpScalerTest, OnlyEdgePixelsMixAndTheBarsAreBlack) {
  for (int i = 0; i < 64000; ++i) frame[i] = (i / 320) % 2 == 0 ? 0 : 200;  // striped rows
  const auto out = Draw(1200, 600);  // box 800x600 at x = 200: 2.5 x 3 per pixel
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[599 * 1200 + 1199], 0u);
  int mixed = 0;
  for (int y = 0; y < 600; ++y) {
    const std::uint32_t c = out[y * 1200 + 600];
    EXPECT_EQ(c, colours[(y / 3) % 2 == 0 ? 0 : 200]) << "row " << y;  // 3 rows per row
    for (int x = 200; x < 1000; ++x) {
      const std::uint32_t v = out[y * 1200 + x];
      if (v != colours[0] && v != colours[200]) ++mixed;
    }
  }
  EXPECT_EQ(mixed, 0);  // horizontal edges fall between equal pixels here
}

TEST_F(SharpScalerTest, AColumnEdgeInsideAnOutputPixelMixesByCoverage) {
  for (int i = 0; i < 64000; ++i) frame[i] = i % 2 == 0 ? 0 : 200;  // striped columns
  const auto out = Draw(800, 600);  // 2.5 output pixels per source pixel
  EXPECT_EQ(out[0], colours[0]);
  EXPECT_EQ(out[1], colours[0]);
  EXPECT_NEAR(static_cast<int>(out[2] & 0xFF), 100, 1);  // half of each
  EXPECT_EQ(out[3], colours[200]);
}

// The drawings the live window has always shown, pinned by a hash of every pixel: random
// indices in random 32-bit colours, into a target wider than the drawing (the padding is
// not the scaler's to touch), at sizes that grow, shrink and leave bars.
TEST_F(SharpScalerTest, DrawingsStayAsTheyWere) {
  std::uint32_t seed = 2024;
  const auto next = [&seed] { return seed = seed * 1103515245 + 12345; };
  for (auto& p : frame) p = static_cast<std::uint8_t>(next() >> 16);
  for (auto& c : colours) c = next();
  struct Case {
    int width, height;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {640, 480, 2209387598264998653u},   {1024, 768, 14446249311806775240u},
      {1366, 768, 17040846270132533752u}, {1920, 1080, 8507163104431597569u},
      {1280, 1024, 9084249555957916069u}, {2560, 1440, 1952435831767354109u},
      {333, 222, 13980081853081784609u},  {320, 200, 5677667735527400102u},
      {200, 100, 92001448270847313u},     {7, 5, 14087094385796294540u},
  };
  for (const Case& c : cases) {
    const int pitch = c.width + 3;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * c.height, 0x12345678u);
    scaler.Draw(frame.data(), colours, out.data(), pitch, c.width, c.height);
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a over the bytes
    for (const std::uint32_t pixel : out) {
      for (int shift = 0; shift < 32; shift += 8)
        hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211u;
    }
    EXPECT_EQ(hash, c.hash) << c.width << "x" << c.height;
  }
}

}  // namespace
