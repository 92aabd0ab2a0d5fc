#include "gfx/text.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/support/test_machine.h"

namespace {

// Draws with a sketched font whose few glyphs make each pixel's origin plain.
class DrawTextTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
    Sketch('a', {0x80, 0, 0, 0, 0, 0, 0, 0});                       // top-left pixel
    Sketch('F', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // full cell
    Sketch('L', {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01});  // right edge
    Sketch('R', {0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0});              // left edge, even rows
    Sketch('T', {0x03, 0, 0, 0, 0, 0, 0, 0});                       // two rightmost, top row
    RomFont = &sketch_;
  }
  void TearDown() override {
    RomFont = nullptr;
    TestMachine::TearDown();
  }

  void Sketch(char code, std::array<std::uint8_t, 8> rows) {
    std::copy(rows.begin(), rows.end(), sketch_.begin() + 8 * code);
  }

  // Every non-zero byte of a buffer's block: position and value.
  static std::map<int, int> Ink(Buffer buffer) {
    std::map<int, int> ink;
    for (int p = 0; p < BlockSize; ++p) {
      if (buffer[p] != 0) ink[p] = buffer[p];
    }
    return ink;
  }

  FontTable sketch_{};
};

TEST_F(DrawTextTest, AFontPixelIsATwoByTwoBlockFromColumnX14) {
  struct Case {
    std::int16_t x, y;
    int p;  // first position of the block
  } cases[] = {
      {0, 0, 14},
      {-14, 0, 0},
      {3, 20, 20 * 320 + 17},
      {0, -1, 65536 - 320 + 14},  // wraps to the end of the block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
    ClearBuffer(Buffer0);
    std::fill(Buffer0 + FrameSize, Buffer0 + BlockSize, 0);
    DrawText(c.x, c.y, "a", Buffer0);
    const auto at = [](int p) { return p & 0xFFFF; };
    EXPECT_EQ(Ink(Buffer0),
              (std::map<int, int>{
                  {at(c.p), 47}, {at(c.p + 1), 47}, {at(c.p + 320), 47}, {at(c.p + 321), 47}}));
  }
}

TEST_F(DrawTextTest, AGlyphCovers16By16PixelsInItsRowColours) {
  const std::pair<int, int> places[] = {{0, 0}, {17, 20}, {5, 184}};
  for (const auto& [x, y] : places) {
    SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
    ClearBuffer(Buffer0);
    DrawText(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), "F", Buffer0);
    std::map<int, int> expected;
    for (int row = 0; row < 16; ++row) {
      for (int column = x + 14; column <= x + 29; ++column) {
        expected[(y + row) * 320 + column] = 47 + 4 * (row / 2);
      }
    }
    EXPECT_EQ(Ink(Buffer0), expected);
    EXPECT_EQ(Buffer0[(y + 14) * 320 + x + 14], 75);
    EXPECT_EQ(Buffer0[(y + 15) * 320 + x + 29], 75);
  }
}

// L's right edge and R's left edge fall on the same two columns, 14 pixels after the
// first cell; R's clear rows leave L's ink there.
TEST_F(DrawTextTest, NeighboursAdvance14AndMergeTheirInk) {
  DrawText(0, 0, " LR", Buffer0);
  std::map<int, int> expected;
  for (int row = 0; row < 16; ++row) {
    expected[row * 320 + 42] = expected[row * 320 + 43] = 47 + 4 * (row / 2);
  }
  EXPECT_EQ(Ink(Buffer0), expected);
}

TEST_F(DrawTextTest, BlanksAndTheEmptyTextDrawNothingAndDrawingTwiceChangesNothing) {
  GetRomFont();
  for (int p = 0; p < BlockSize; ++p) Buffer0[p] = static_cast<std::uint8_t>(p * 7);
  const std::vector<std::uint8_t> background(Buffer0, Buffer0 + BlockSize);
  DrawText(0, 70, "", Buffer0);
  DrawText(0, 70, "                      ", Buffer0);
  EXPECT_TRUE(std::equal(background.begin(), background.end(), Buffer0));

  DrawText(0, 70, "että katsot tätä demoa", Buffer0);
  const std::vector<std::uint8_t> once(Buffer0, Buffer0 + BlockSize);
  EXPECT_NE(once, background);
  DrawText(0, 70, "että katsot tätä demoa", Buffer0);
  EXPECT_TRUE(std::equal(once.begin(), once.end(), Buffer0));
}

// The last glyph of a 22-character text at x = 0 covers columns 308-323: its two
// rightmost bit positions land in columns 0-3 one screen row further down.
TEST_F(DrawTextTest, InkPastColumn319ContinuesOnTheNextRow) {
  DrawText(0, 0, "                     T", Buffer0);
  EXPECT_EQ(
      Ink(Buffer0),
      (std::map<int, int>{
          {320, 47}, {321, 47}, {322, 47}, {323, 47}, {640, 47}, {641, 47}, {642, 47}, {643, 47}}));
}

// A glyph at row 199 reaches row 214: rows 200-204 are the margin, rows from 205 wrap
// to the top of the block. Only Buffer0 and Buffer4 own a margin to write.
TEST_F(DrawTextTest, NothingIsWrittenPastWhatTheBufferMayHold) {
  for (Buffer buffer : {Buffer0, Buffer1, Buffer2, Buffer3, Buffer4, Buffer5}) {
    const bool ownsMargin = WritableLength(buffer) == BlockSize;
    SCOPED_TRACE(ownsMargin ? "frame and margin" : "frame only");
    std::fill(buffer, buffer + BlockSize, 0);
    DrawText(0, 199, "F", buffer);
    int marginInk = 0;
    for (int p = FrameSize; p < BlockSize; ++p) marginInk += buffer[p] != 0;
    EXPECT_EQ(marginInk, ownsMargin ? 5 * 16 : 0);
    EXPECT_EQ(buffer[199 * 320 + 14], 47);
    EXPECT_EQ(buffer[(205 * 320 + 14) & 0xFFFF], 59);  // glyph row 3, wrapped
  }
}

TEST(TextTest, LiteralsBecomeCodePage437Bytes) {
  constexpr Text pear = "päärynä";
  const std::vector<int> bytes = {'p', 0x84, 0x84, 'r', 'y', 'n', 0x84};
  ASSERT_EQ(pear.Length(), 7);
  for (int q = 1; q <= pear.Length(); ++q) EXPECT_EQ(pear[q], bytes[q - 1]) << q;
  EXPECT_EQ(Text("").Length(), 0);
  EXPECT_EQ(Text("Ä╬█ ").Length(), 4);
  EXPECT_EQ(Text("Ä╬█ ")[2], 0xCE);
}

TEST(TextTest, EveryCodeHasItsOwnCharacter) {
  for (int code = 0; code <= 255; ++code) {
    EXPECT_EQ(Cp437Code(Cp437Characters[code]), code) << code;
  }
  for (char32_t ascii = U' '; ascii <= U'~'; ++ascii) EXPECT_EQ(Cp437Code(ascii), ascii);
}

struct LongLiteral {
  char text[256];  // 255 characters and the closing NUL
};
constexpr LongLiteral Repeated(int length) {
  LongLiteral literal{};
  for (int i = 0; i < length; ++i) literal.text[i] = static_cast<char>('a' + i % 26);
  return literal;
}

TEST(TextTest, TextsHoldUpTo255Characters) {
  constexpr LongLiteral longest = Repeated(255);
  constexpr Text text(longest.text);
  EXPECT_EQ(text.Length(), 255);
  EXPECT_EQ(text[255], 'a' + 254 % 26);
  EXPECT_TRUE(Text::FromUtf8(std::string(255, 'x')));
  EXPECT_FALSE(Text::FromUtf8(std::string(256, 'x')));
}

TEST(TextTest, RunTimeConversionRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    std::string utf8;
    bool fits;
  } cases[] = {
      {"code page letters", "päärynä ÄÖÜ", true},
      {"the NUL character", std::string("a\0b", 3), true},
      {"euro sign", "100 €", false},
      {"cut-off character", "\xC3", false},
      {"stray continuation byte", "\xA4", false},
      {"overlong a", "\xC1\xA1", false},
      {"past the last code point", "\xF4\x90\x80\x80", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::FromUtf8(c.utf8).has_value(), c.fits) << c.what;
  }
  EXPECT_EQ((*Text::FromUtf8(std::string("a\0b", 3)))[2], 0);
}

}  // namespace
