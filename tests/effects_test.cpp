/*
 * Checks the blur, rotozoom and warp effects against straight per-pixel reference loops, with
 * every position taken modulo 65536, and pins chosen outcomes with hand-worked pixels. Blur and
 * warp run twice through KernelTest, once allowing the wide kernels and once with them off. Random
 * cases come from a fixed seed, so each run repeats the same inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "fx/blur.h"
#include "fx/rotozoom.h"
#include "fx/tables.h"
#include "fx/warp.h"
#include "fx/wide_kernels.h"
#include "tests/support/test_machine.h"

namespace {

using Block = std::vector<std::uint8_t>;

// The three effects written straight, one pixel after the other, every position taken
// modulo 65536.

void ReferenceBlur(std::uint8_t* b) {
  for (int p = 0; p < 64000; ++p) {
    // Positions wrap at 65536. Above row 0 reads the last 320 bytes of the block, below row 199
    // reads the margin after byte 64000, and left of pixel 0 reads byte 65535.
    const auto at = [b](int position) -> int { return b[position & 0xFFFF]; };
    // The blur runs in place and in order: p - 1 and p - 320 are already blurred when read, and p
    // + 1 and p + 320 are not yet. This is why one bright pixel smears only right and down.
    b[p] = static_cast<std::uint8_t>((at(p - 1) + at(p + 1) + at(p - 320) + at(p + 320)) >> 2);
  }
}

void ReferenceRotozoom(std::uint16_t startU, std::uint16_t startV, std::uint16_t zoom, int angle,
                       std::uint16_t destOffset, const std::uint8_t* texture, std::uint8_t* dest,
                       int writable) {
  const int a = angle & 0xFF;
  // A table entry times zoom over 256, truncated toward zero and kept as 16 bits. Entry -13 at
  // zoom 128 gives -1664 / 256 = -6, stored as 65530.
  const auto step = [zoom](int entry) {
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(zoom) * entry / 256);
  };
  const std::uint16_t du = step(SinTable[a]), dv = step(CosTable[a]);
  const std::uint16_t rowDu = step(RowCosTable[a]), rowDv = step(RowSinTable[a]);
  // The row start is moved back from the pivot so that the sample at (PivotColumn - 1, PivotRow)
  // reads exactly (startU, startV). u and v advance before each sample, hence the minus one.
  auto rowU = static_cast<std::uint16_t>(startU - du * PivotColumn - rowDu * PivotRow);
  auto rowV = static_cast<std::uint16_t>(startV - dv * PivotColumn - rowDv * PivotRow);
  for (int r = 0; r < 100; ++r) {
    std::uint16_t u = rowU, v = rowV;
    for (int s = 0; s < 80; ++s) {
      u = static_cast<std::uint16_t>(u + du);
      v = static_cast<std::uint16_t>(v + dv);
      // Samples sit on every fourth column of every second row, 80 per row over 100 rows, counted
      // from destOffset. The 16-bit position wraps.
      const auto position = static_cast<std::uint16_t>(destOffset + 640 * r + 4 * s);
      // The texel row is v's high byte and the column is u's high byte. Positions at or past the
      // writable length are skipped.
      if (position < writable) dest[position] = texture[(v & 0xFF00) + (u >> 8)];
    }
    rowU = static_cast<std::uint16_t>(rowU + rowDu);
    rowV = static_cast<std::uint16_t>(rowV + rowDv);
  }
}

void ReferenceWarp(const std::uint8_t* source, std::uint8_t* destination, int x0, int x1, int y0,
                   int y1, const WarpTable& tx, const WarpTable& ty, WarpForm form,
                   std::uint16_t k) {
  const auto wave = [k](const WarpTable& table, int i) { return table.at(k + i); };
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      const bool separable = form == WarpForm::Separable;
      // Separable takes dx from x and dy from y; Crossed swaps them, taking dx from the row and dy
      // from the column.
      const int dx = separable ? wave(tx, x) : wave(tx, y);
      const int dy = separable ? wave(ty, y) : wave(ty, x);
      // The source position is computed in int and wrapped to 16 bits, so reads past row 199 or
      // before pixel 0 land in the margin or at the block's end.
      destination[y * 320 + x] = source[static_cast<std::uint16_t>((y + dy) * 320 + x + dx)];
    }
  }
}

Block RandomBlock(std::mt19937& random, int length) {
  // Always a full 65536-byte block; only the first length bytes are random, and the rest are 0.
  Block block(65536, 0);
  for (int i = 0; i < length; ++i) block[i] = static_cast<std::uint8_t>(random());
  return block;
}

void Fill(Buffer buffer, const Block& block) {
  std::copy(block.begin(), block.end(), buffer);
}

// Compares as many bytes as the block holds, 64000 or 65536.
bool SameBlock(Buffer buffer, const Block& block) {
  return std::equal(block.begin(), block.end(), buffer);
}

class EffectsTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
    BuildTables();
  }
  static int Pixel(Buffer buffer, int x, int y) { return buffer[y * 320 + x]; }
  // Fixed seed, so the random cases repeat from run to run.
  std::mt19937 random{7};
};

// Blur and warp run on the AVX2 kernels (where the processor has them) and on the plain ones.
class KernelTest : public EffectsTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    // GetParam true allows the wide kernels and false forces the plain ones; TearDown allows them
    // again for the tests that follow.
    AllowWideKernels(GetParam());
  }
  void TearDown() override {
    AllowWideKernels(true);
    EffectsTest::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Wide" : "Plain";
                         });

struct ExpectedPixel {
  int x, y, value;
};

void ExpectPixels(Buffer buffer, std::initializer_list<ExpectedPixel> pixels) {
  for (const ExpectedPixel& e : pixels) {
    SCOPED_TRACE(testing::Message() << "(" << e.x << ", " << e.y << ")");
    EXPECT_EQ(buffer[e.y * 320 + e.x], e.value);
  }
}

// --- Blur

TEST_P(KernelTest, BlurOfOneBrightPixelSmearsRightAndDown) {
  Buffer0[100 * 320 + 160] = 255;
  BlurBuffer(Buffer0);
  const auto smear = {
      ExpectedPixel{160, 99, 63},
      {161, 99, 15},
      {162, 99, 3},
      {159, 100, 63},
      {160, 100, 31},
      {161, 100, 11},
      {162, 100, 3},
      {159, 101, 15},
      {160, 101, 11},
      {161, 101, 5},
      {162, 101, 2},
      {159, 102, 3},
      {160, 102, 3},
      {161, 102, 2},
      {162, 102, 1},
  };
  ExpectPixels(Buffer0, smear);
  int sum = 0;
  for (const ExpectedPixel& e : smear) sum += e.value;
  int total = 0;
  for (int i = 0; i < 65536; ++i) total += Buffer0[i];
  EXPECT_EQ(total, sum) << "a pixel outside the smear is not 0";
}

// The floors settle one below the flat value: (199 + 200 + 199 + 200) / 4 rounds down.
TEST_P(KernelTest, BlurOfAFlatPictureDarkensItsEdgesAndSettlesAt199) {
  std::fill(Buffer0, Buffer0 + 64000, 200);
  BlurBuffer(Buffer0);
  // Row 0 reads zeros from the block's end above it. Pixel (0, 0), whose left neighbour is byte
  // 65535, is (0 + 200 + 0 + 200) / 4 = 100. Row 199 reads the margin's zeros below, so (0, 199)
  // is (199 + 200 + 199 + 0) / 4 = 149.
  ExpectPixels(Buffer0, {{0, 0, 100},
                         {1, 0, 125},
                         {2, 0, 131},
                         {3, 0, 132},
                         {4, 0, 133},
                         {319, 0, 133},
                         {0, 1, 158},
                         {1, 1, 170},
                         {2, 1, 175},
                         {0, 5, 198},
                         {1, 5, 199},
                         {160, 100, 199},
                         {0, 198, 199},
                         {1, 198, 199},
                         {2, 198, 199},
                         {0, 199, 149},
                         {1, 199, 137},
                         {2, 199, 134},
                         {319, 199, 83}});
  // The blur writes only the 64000 frame bytes, so the margin keeps its zeros.
  EXPECT_TRUE(std::all_of(Buffer0 + 64000, Buffer0 + 65536, [](int b) { return b == 0; }));
}

// Random pictures, with and without a margin that holds something (a decoded picture may
// run into it), in the show's 65536- and 64000-byte buffers.
TEST_P(KernelTest, BlurEqualsTheStraightLoop) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const bool margin = round % 2 == 1;
    const Buffer buffer = margin ? Buffer0 : Buffer1;
    Block expected = RandomBlock(random, margin ? 65536 : 64000);
    // Every fourth round the frame is all 255, so the four neighbours sum to 1020, beyond a byte,
    // before the shift.
    if (round % 4 == 3) std::fill(expected.begin(), expected.begin() + 64000, 255);
    Fill(buffer, expected);
    ReferenceBlur(expected.data());
    BlurBuffer(buffer);
    ASSERT_TRUE(SameBlock(buffer, expected));
  }
}

// --- Rotozoomer

// A texture whose texels tell the column, or the row, they were read from.
Block CoordinateTexture(bool columns) {
  Block texture(65536);
  for (int w = 0; w < 65536; ++w)
    texture[w] = static_cast<std::uint8_t>(columns ? w % 256 : w / 256);
  return texture;
}

// Sample s of grid row r with destination offset 0.
int Sample(Buffer buffer, int r, int s) {
  return buffer[640 * r + 4 * s];
}

TEST_F(EffectsTest, RotozoomWithZoomZeroRepeatsTheStartTexel) {
  const Block texture = RandomBlock(random, 65536);
  PivotColumn = 33;
  PivotRow = 71;
  std::fill(Buffer0, Buffer0 + 65536, 0xEE);
  Rotozoom(0x1234, 0xABCD, 0, 77, 2, texture.data(), Buffer0);
  // Zoom 0 makes every step 0, so each sample reads (0xABCD & 0xFF00) + (0x1234 >> 8) = 0xAB12,
  // whatever the pivot or angle.
  const std::uint8_t texel = texture[0xAB12];
  for (int p = 0; p < 65536; ++p) {
    // Offset 2 puts samples at p % 4 == 2 on even rows; every other byte keeps the 0xEE fill.
    const bool sampled = p < 64000 && p / 320 % 2 == 0 && p % 4 == 2;
    ASSERT_EQ(Buffer0[p], sampled ? texel : 0xEE) << "position " << p;
  }
}

// Steps truncate toward zero (angle 1 and 255: table entries 13 and -13, zoom 128: steps
// 6 and -6), and angle 0 at zoom 256 steps by (0, 226) along a row and (109, 66) down.
TEST_F(EffectsTest, RotozoomStepsFollowTheTables) {
  struct Case {
    const char* name;
    bool columns;
    std::uint16_t zoom;
    int angle, r, s, expected;
  };
  const Case cases[] = {
      {"+6: 42 steps stay in column 0", true, 128, 1, 0, 41, 0},
      {"+6: the 43rd reaches column 1", true, 128, 1, 0, 42, 1},
      {"-6: 42 steps stay in column 255", true, 128, 255, 0, 41, 255},
      {"-6, not -7: the 43rd reaches 254", true, 128, 255, 0, 42, 254},
      {"-6, not -7: the 37th is still 255", true, 128, 255, 0, 36, 255},
      {"dU 0 along a row", true, 256, 0, 0, 79, 0},
      {"rowdU 109: 3 rows", true, 256, 0, 3, 0, 1},
      {"rowdU 109: 99 rows", true, 256, 0, 99, 5, 42},
      {"dV 226: one step", false, 256, 0, 0, 0, 0},
      {"dV 226: two steps", false, 256, 0, 0, 1, 1},
      {"rowdV 66 and dV 226", false, 256, 0, 1, 0, 1},
      {"rowdV 66 and dV 226, far", false, 256, 0, 10, 79, 73},
  };
  const Block columns = CoordinateTexture(true), rows = CoordinateTexture(false);
  // With the pivot at 0, 0, sample s of row r reads u = rowdU * r + dU * (s + 1), and the same for
  // v. For example, row 10, sample 79 with rowdV 66 and dV 226 gives v = 660 + 18080 = 18740,
  // whose high byte is 73.
  PivotColumn = 0;
  PivotRow = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rotozoom(0, 0, c.zoom, c.angle, 0, (c.columns ? columns : rows).data(), Buffer1);
    EXPECT_EQ(Sample(Buffer1, c.r, c.s), c.expected);
  }
}

TEST_F(EffectsTest, RotozoomTurnsAboutThePivot) {
  const Block texture = RandomBlock(random, 65536);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // PivotColumn starts at 1, so the checked sample PivotColumn - 1 stays within the 80 of a row.
    PivotColumn = static_cast<std::uint16_t>(1 + random() % 80);
    PivotRow = static_cast<std::uint16_t>(random() % 100);
    const auto startU = static_cast<std::uint16_t>(random()),
               startV = static_cast<std::uint16_t>(random());
    Rotozoom(startU, startV, static_cast<std::uint16_t>(random()), static_cast<int>(random()), 0,
             texture.data(), Buffer1);
    EXPECT_EQ(Sample(Buffer1, PivotRow, PivotColumn - 1),
              texture[(startV & 0xFF00) + (startU >> 8)]);
  }
}

TEST_F(EffectsTest, RotozoomRepeatsAfterHalfTheAngles) {
  PivotColumn = 40;
  PivotRow = 50;
  for (int angle = 0; angle < 128; ++angle) {
    SCOPED_TRACE(angle);
    Rotozoom(0x4000, 0x2000, 700, angle, 2, XorTexture, Buffer1);
    Rotozoom(0x4000, 0x2000, 700, angle + 128, 2, XorTexture, Buffer2);
    ASSERT_TRUE(std::equal(Buffer1, Buffer1 + 64000, Buffer2));
  }
}

// The samples land at destOffset + 640 r + 4 s modulo 65536, and nowhere at or past the
// buffer's writable length.
TEST_F(EffectsTest, RotozoomWritesOnlyItsGridInsideTheBuffer) {
  struct Case {
    Buffer* buffer;
    std::uint16_t destOffset;
  };
  // Offsets near 65535 make the grid wrap to the block's start. Buffer0 owns its margin and
  // Buffer1 does not, so the same offset is cut at different places.
  const Case cases[] = {{&Buffer1, 0},     {&Buffer1, 2},     {&Buffer1, 4},     {&Buffer1, 323},
                        {&Buffer1, 63998}, {&Buffer0, 63998}, {&Buffer0, 65535}, {&Buffer1, 65535}};
  for (const Case& c : cases) {
    const Buffer buffer = *c.buffer;
    SCOPED_TRACE(testing::Message()
                 << (buffer == Buffer0 ? "Buffer0" : "Buffer1") << " offset " << c.destOffset);
    std::fill(buffer, buffer + 65536, 0xEE);
    // Zoom 0 from start 0, 0 makes every sample read XorTexture's first texel, which the check
    // expects to be 0.
    Rotozoom(0, 0, 0, 0, c.destOffset, XorTexture, buffer);
    std::set<int> grid;
    for (int r = 0; r < 100; ++r) {
      // The % 65536 stands for the 16-bit wrap of the write position.
      for (int s = 0; s < 80; ++s) grid.insert((c.destOffset + 640 * r + 4 * s) % 65536);
    }
    for (int p = 0; p < 65536; ++p) {
      const bool written = grid.count(p) == 1 && p < WritableLength(buffer);
      ASSERT_EQ(buffer[p], written ? 0 : 0xEE) << "position " << p;
    }
  }
}

TEST_F(EffectsTest, RotozoomEqualsTheStraightLoop) {
  const Block texture = RandomBlock(random, 65536);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const Buffer buffer = round % 2 == 0 ? Buffer0 : Buffer1;
    Block expected = RandomBlock(random, 65536);
    Fill(buffer, expected);
    PivotColumn = static_cast<std::uint16_t>(random());
    PivotRow = static_cast<std::uint16_t>(random());
    const auto startU = static_cast<std::uint16_t>(random()),
               startV = static_cast<std::uint16_t>(random());
    const auto zoom = static_cast<std::uint16_t>(random());
    // Angles run from -512 to 511, so negative angles and those past 255 exercise the & 0xFF wrap.
    const int angle = static_cast<int>(random() % 1024) - 512;
    // The first 150 rounds keep the offset below 324; later rounds take any 16-bit offset, so the
    // grid wraps.
    const auto destOffset = static_cast<std::uint16_t>(round < 150 ? random() % 324 : random());
    ReferenceRotozoom(startU, startV, zoom, angle, destOffset, texture.data(), expected.data(),
                      WritableLength(buffer));
    Rotozoom(startU, startV, zoom, angle, destOffset, texture.data(), buffer);
    ASSERT_TRUE(SameBlock(buffer, expected));
  }
}

// --- Warp

TEST_P(KernelTest, WarpWithFlatTablesCopiesTheRectangle) {
  const WarpTable flat{};
  const Block source = RandomBlock(random, 65536), before = RandomBlock(random, 64000);
  Fill(Buffer0, source);
  Fill(Buffer1, before);
  // Flat tables displace nothing, so only the rectangle 11..308 by 5..193 is copied, and pixels
  // outside it keep Buffer1's old bytes.
  WarpBuffer(Buffer0, Buffer1, 11, 308, 5, 193, flat, flat, WarpForm::Separable, 123);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 11 && x <= 308 && y >= 5 && y <= 193;
      ASSERT_EQ(Pixel(Buffer1, x, y), (inside ? source : before)[y * 320 + x]) << x << ", " << y;
    }
  }
}

// One displaced pixel each: where it reads from, in a source whose every position holds
// something of its own (Buffer0, margin included) or, past the frame, nothing (Buffer1).
TEST_P(KernelTest, WarpReadsWrappedPositions) {
  struct Case {
    const char* name;
    WarpForm form;
    unsigned k;
    int x, y;
    int txIndex, dx, tyIndex, dy;
    bool frameOnlySource;
    int from;
  };
  // Each case's from is traced by hand. Crossed at (7, 5) with tx[5] = 3 and ty[7] = -2 reads (5 -
  // 2) * 320 + 7 + 3 = 970. The highest phase indexes tx at 65535 + 199 and ty at 65535 + 319
  // without wrapping.
  const Case cases[] = {
      {"past the row's end into the next", WarpForm::Separable, 0, 319, 10, 319, 1, 0, 0, false,
       11 * 320},
      {"above row 0 into the margin", WarpForm::Separable, 0, 7, 0, 0, 0, 0, -1, false, 65216 + 7},
      {"below row 199 past the margin", WarpForm::Separable, 0, 0, 199, 0, 0, 199, 6, false, 64},
      {"below row 199 in a frame-only source", WarpForm::Separable, 0, 5, 199, 0, 0, 199, 1, true,
       -1},
      {"left of column 0 into the row above", WarpForm::Separable, 0, 0, 10, 0, -1, 0, 0, false,
       10 * 320 - 1},
      {"left of pixel 0 to the block's end", WarpForm::Separable, 0, 0, 0, 0, -1, 0, 0, false,
       65535},
      {"crossed: dx from the row, dy from the column", WarpForm::Crossed, 0, 7, 5, 5, 3, 7, -2,
       false, 3 * 320 + 10},
      {"crossed, steep: a column moved far up", WarpForm::Crossed, 0, 100, 50, 50, 0, 100, -180,
       false, (50 - 180) * 320 + 100 + 65536},
      {"phase past entry 3999 reads on", WarpForm::Separable, 3990, 15, 9, 4005, 2, 3999, 1, false,
       10 * 320 + 17},
      {"phase far past entry 3999", WarpForm::Separable, 4000 * 7 + 1, 15, 9, 28016, 2, 28010, 1,
       false, 10 * 320 + 17},
      {"the highest 16-bit phase", WarpForm::Crossed, 65535, 319, 199, 65734, 2, 65854, 1, false,
       200 * 320 + 321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WarpTable tx{}, ty{};
    tx[c.txIndex] = static_cast<std::int16_t>(c.dx);
    ty[c.tyIndex] = static_cast<std::int16_t>(c.dy);
    const Buffer source = c.frameOnlySource ? Buffer1 : Buffer0;
    const Block picture = RandomBlock(random, c.frameOnlySource ? 64000 : 65536);
    Fill(source, picture);
    WarpBuffer(source, Buffer2, 0, 319, 0, 199, tx, ty, c.form, c.k);
    // A negative from means the read lands where a frame-only source holds nothing, so 0 is
    // expected.
    EXPECT_EQ(Pixel(Buffer2, c.x, c.y), c.from < 0 ? 0 : picture[c.from]);
  }
}

// Rectangles reaching past the frame are cut to it; empty ones write nothing.
TEST_P(KernelTest, WarpKeepsToTheFrame) {
  const Block source = RandomBlock(random, 65536), before = RandomBlock(random, 64000);
  struct Case {
    int x0, x1, y0, y1;
  };
  const Case cases[] = {
      {-5, 400, -3, 260}, {300, 1000, 190, 1000}, {10, 9, 0, 199}, {0, 319, 5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1 << ", " << c.y0 << ".." << c.y1);
    Fill(Buffer0, source);
    Fill(Buffer1, before);
    Block expected = before;
    // The reference gets the rectangle already clamped to 0..319 and 0..199. For an empty range
    // its loops run zero times, so Buffer1 must stay as it was.
    ReferenceWarp(source.data(), expected.data(), std::max(c.x0, 0), std::min(c.x1, 319),
                  std::max(c.y0, 0), std::min(c.y1, 199), WarpTable6, WarpTable5,
                  WarpForm::Separable, 40);
    WarpBuffer(Buffer0, Buffer1, c.x0, c.x1, c.y0, c.y1, WarpTable6, WarpTable5,
               WarpForm::Separable, 40);
    ASSERT_TRUE(SameBlock(Buffer1, expected));
  }
}

TEST_P(KernelTest, WarpEqualsTheStraightLoop) {
  const std::array<const WarpTable*, 6> tables = {&WarpTable1, &WarpTable2, &WarpTable3,
                                                  &WarpTable4, &WarpTable5, &WarpTable6};
  WarpTable wild{};
  // Entries from -400 to 400 push reads far outside the frame.
  for (std::int16_t& entry : wild) entry = static_cast<std::int16_t>(random() % 801) - 400;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Every third round reads from Buffer1, whose margin is empty.
    const bool frameOnlySource = round % 3 == 0;
    const Buffer source = frameOnlySource ? Buffer1 : Buffer0;
    const Block picture = RandomBlock(random, frameOnlySource ? 64000 : 65536);
    Block expected = RandomBlock(random, 64000);
    Fill(source, picture);
    Fill(Buffer2, expected);
    const auto table = [&]() -> const WarpTable& {
      // About one table in seven is the wild one.
      return random() % 7 == 0 ? wild : *tables[random() % 6];
    };
    const WarpTable &tx = table(), &ty = table();
    const WarpForm form = round % 2 == 0 ? WarpForm::Separable : WarpForm::Crossed;
    // The first 100 rounds use phases 0 to 190 in steps of 10; later rounds use any phase below
    // 100000.
    const unsigned k = round < 100 ? 10 * (round % 20) : static_cast<unsigned>(random() % 100000);
    int x0 = 0, x1 = 319, y0 = 0, y1 = 199;
    if (round % 4 != 0) {
      x0 = static_cast<int>(random() % 320);
      // x1 stays within x0..319 and y1 within y0..199, so these rectangles are never empty.
      x1 = x0 + static_cast<int>(random() % (320 - x0));
      y0 = static_cast<int>(random() % 200);
      y1 = y0 + static_cast<int>(random() % (200 - y0));
    }
    ReferenceWarp(picture.data(), expected.data(), x0, x1, y0, y1, tx, ty, form, k);
    WarpBuffer(source, Buffer2, x0, x1, y0, y1, tx, ty, form, k);
    ASSERT_TRUE(SameBlock(Buffer2, expected));
  }
}

}  // namespace
