#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "fx/blur.h"
#include "fx/wide_kernels.h"
#include "tests/support/test_machine.h"

namespace {

// The blur written straight: every neighbour at its position modulo 65536, in place.
void ReferenceBlur(std::uint8_t* b) {
  for (int p = 0; p < 64000; ++p) {
    const auto at = [b](int position) -> int { return b[position & 0xFFFF]; };
    b[p] = static_cast<std::uint8_t>((at(p - 1) + at(p + 1) + at(p - 320) + at(p + 320)) >> 2);
  }
}

using Block = std::vector<std::uint8_t>;

Block RandomBlock(std::mt19937& random, int length) {
  Block block(65536, 0);
  for (int i = 0; i < length; ++i) block[i] = static_cast<std::uint8_t>(random());
  return block;
}

// Every case runs on the AVX2 kernels (where the processor has them) and on the plain ones.
class EffectsTest : public TestMachine, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
    AllowWideKernels(GetParam());
  }
  void TearDown() override {
    AllowWideKernels(true);
    TestMachine::TearDown();
  }
  static int Pixel(Buffer buffer, int x, int y) { return buffer[y * 320 + x]; }
};

TEST_P(EffectsTest, BlurOfOneBrightPixelSmearsRightAndDown) {
  Buffer0[100 * 320 + 160] = 255;
  BlurBuffer(Buffer0);
  struct Expected {
    int x, y, value;
  };
  const Expected nonZero[] = {
      {160, 99, 63},  {161, 99, 15}, {162, 99, 3},   {159, 100, 63}, {160, 100, 31},
      {161, 100, 11}, {162, 100, 3}, {159, 101, 15}, {160, 101, 11}, {161, 101, 5},
      {162, 101, 2},  {159, 102, 3}, {160, 102, 3},  {161, 102, 2},  {162, 102, 1},
  };
  int sum = 0;
  for (const Expected& e : nonZero) {
    SCOPED_TRACE(testing::Message() << "(" << e.x << ", " << e.y << ")");
    EXPECT_EQ(Pixel(Buffer0, e.x, e.y), e.value);
    sum += e.value;
  }
  int total = 0;
  for (int i = 0; i < 65536; ++i) total += Buffer0[i];
  EXPECT_EQ(total, sum) << "a pixel outside the smear is not 0";
}

// The floors settle one below the flat value: (199 + 200 + 199 + 200) / 4 rounds down.
TEST_P(EffectsTest, BlurOfAFlatPictureDarkensItsEdgesAndSettlesAt199) {
  std::fill(Buffer0, Buffer0 + 64000, 200);
  BlurBuffer(Buffer0);
  struct Expected {
    int x, y, value;
  };
  const Expected pixels[] = {
      {0, 0, 100},    {1, 0, 125},     {2, 0, 131},   {3, 0, 132},   {4, 0, 133},
      {319, 0, 133},  {0, 1, 158},     {1, 1, 170},   {2, 1, 175},   {0, 198, 199},
      {1, 198, 199},  {2, 198, 199},   {0, 199, 149}, {1, 199, 137}, {2, 199, 134},
      {319, 199, 83}, {160, 100, 199}, {0, 5, 198},   {1, 5, 199},
  };
  for (const Expected& e : pixels) {
    SCOPED_TRACE(testing::Message() << "(" << e.x << ", " << e.y << ")");
    EXPECT_EQ(Pixel(Buffer0, e.x, e.y), e.value);
  }
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(Buffer0[i], 0) << "margin written at " << i;
}

// Random pictures, with and without a margin that holds something (a decoded picture may
// run into it), in the show's 65536- and 64000-byte buffers.
TEST_P(EffectsTest, BlurEqualsTheStraightLoop) {
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const bool margin = round % 2 == 1;
    const Buffer buffer = margin ? Buffer0 : Buffer1;
    Block expected = RandomBlock(random, margin ? 65536 : 64000);
    if (round % 4 == 3) std::fill(expected.begin(), expected.begin() + 64000, 255);
    std::copy(expected.begin(), expected.end(), buffer);
    ReferenceBlur(expected.data());
    BlurBuffer(buffer);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer));
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EffectsTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Wide" : "Plain";
                         });

}  // namespace
