/*
 * Checks the 8×8 font table against the rules the show's text relies on: which glyphs are blank, a
 * clear right column on text characters, box-drawing lines that meet across cells, and block
 * halves that tile. Every text the show draws is rendered into a frame buffer on a test machine
 * and checked cell by cell. The font's text art must parse to exactly that table, and damaged
 * copies of the art must be refused with the expected message and its 1-based line number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "gfx/text.h"
#include "tests/support/test_machine.h"
#include "tools/font/font_art.h"

namespace {

// Row `row` of glyph `code`, with row 0 at the top and eight bytes to a glyph; bit 7 is the
// leftmost pixel.
std::uint8_t Row(int code, int row) {
  return Font8x8[8 * code + row];
}

bool Blank(int code) {
  for (int row = 0; row < 8; ++row) {
    if (Row(code, row) != 0) return false;
  }
  return true;
}

// Of all 256 codes, exactly 0x00, 0x20 and 0xFF have no set bit in any row. Any other blank glyph
// fails, and so does ink in one of these three.
TEST(FontTest, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
  for (int code = 0; code <= 255; ++code) {
    EXPECT_EQ(Blank(code), code == 0x00 || code == 0x20 || code == 0xFF) << std::hex << code;
  }
}

// Glyphs stand 7 font pixels apart in a text: the rightmost column of a character lies
// under the leftmost of the next, so text characters keep it clear.
TEST(FontTest, TextCharactersKeepTheirRightmostColumnClear) {
  // Codes 0x21 to 0xAF, the underscore aside, must have bit 0 clear in all eight rows.
  for (int code = 0x21; code <= 0xAF; ++code) {
    if (code == '_') continue;  // underscores join up
    for (int row = 0; row < 8; ++row) EXPECT_EQ(Row(code, row) & 1, 0) << std::hex << code;
  }
}

// Which rows reach the left edge (bit 7) and the right edge (bit 0), and which columns
// reach the top and the bottom row: a line drawing glyph meets any neighbour there.
struct Edges {
  std::set<int> left, right, top, bottom;
};

// Columns are read left to right. Column i of the top or bottom row is bit 7 - i, so column 0 is
// the leftmost pixel, matching bit 7 for the left edge.
Edges EdgesOf(int code) {
  Edges edges;
  for (int i = 0; i < 8; ++i) {
    if (Row(code, i) & 0x80) edges.left.insert(i);
    if (Row(code, i) & 0x01) edges.right.insert(i);
    if (Row(code, 0) >> (7 - i) & 1) edges.top.insert(i);
    if (Row(code, 7) >> (7 - i) & 1) edges.bottom.insert(i);
  }
  return edges;
}

TEST(FontTest, BoxDrawingLinesMeetAcrossCells) {
  // The two crosses set the reference. Each side of every box-drawing glyph must touch its edge
  // nowhere, or at exactly the rows or columns where the single or the double cross touches it.
  const Edges single = EdgesOf(0xC5), twin = EdgesOf(0xCE);  // ┼ and ╬
  const std::set<int> none;
  ASSERT_FALSE(single.left.empty());
  ASSERT_FALSE(twin.top.empty());
  // Each glyph from 0xB3 to 0xDA must also touch at least one of its four edges.
  for (int code = 0xB3; code <= 0xDA; ++code) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    const Edges e = EdgesOf(code);
    for (const std::set<int>* side : {&e.left, &e.right}) {
      EXPECT_TRUE(*side == none || *side == single.left || *side == twin.left);
    }
    for (const std::set<int>* side : {&e.top, &e.bottom}) {
      EXPECT_TRUE(*side == none || *side == single.top || *side == twin.top);
    }
    EXPECT_FALSE(e.left.empty() && e.right.empty() && e.top.empty() && e.bottom.empty());
  }
  // Only the left side of the single cross and the top of the double one serve as references
  // above. These checks make those references agree with the opposite side.
  EXPECT_EQ(single.left, single.right);
  EXPECT_EQ(twin.top, twin.bottom);
}

// 0xDB fills every row. Together, the lower and upper halves cover each row with no bit in both,
// and so do the left and right halves.
TEST(FontTest, BlockHalvesFillTheFullBlockWithoutOverlap) {
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(Row(0xDB, row), 0xFF);                   // █
    EXPECT_EQ(Row(0xDC, row) | Row(0xDF, row), 0xFF);  // ▄ ▀
    EXPECT_EQ(Row(0xDC, row) & Row(0xDF, row), 0);
    EXPECT_EQ(Row(0xDD, row) | Row(0xDE, row), 0xFF);  // ▌ ▐
    EXPECT_EQ(Row(0xDD, row) & Row(0xDE, row), 0);
  }
}

struct Placed {
  std::int16_t x, y;
  Text text;
};

// Every text the show draws, at its place.
const Placed ShowTexts[] = {
    // Opening titles
    {10, 70, "        VOK    "},
    {10, 70, "      esittää   "},
    {15, 70, "kaikki on valhetta"},
    {10, 70, "on vain yksi totuus"},
    // Word montage
    {5, 70, "     todellisuus"},
    {0, 70, "    on todellisuus"},
    {5, 70, "    mikä on totta"},
    {5, 70, "    voiko luottaa"},
    {0, 70, "        epäile"},
    {0, 70, "      valehtelua"},
    {0, 70, "       vastusta"},
    {0, 70, "        pelkää"},
    {0, 70, "   älä usko kaikkea"},
    {0, 70, "voit uskoa vain yhteen"},
    {0, 70, "   vain yksi totuus"},
    // Truth and pear cards, and the closing pear lines
    {5, 70, "on vain yksi totuus:"},
    {5, 70, " päärynä on päärynä"},
    {5, 90, "     on päärynä"},
    {14, 110, "     ei omena. "},
    // Question texts
    {7, 70, "  Voitko olla varma   "},
    {0, 70, "että katsot tätä demoa"},
    {0, 70, "että seuraava on phong"},
    // Greetings
    {10, 90, "        VOK     "},
    {5, 90, "      rakastaa  "},
    {5, 90, "       murtel   "},
    {5, 90, "      pirkaso   "},
    {10, 90, "       rovek    "},
    {5, 90, "     sulvanteri "},
    {10, 90, "        xr!     "},
    {10, 90, "        vuv     "},
    {5, 90, "         jt     "},
    {10, 90, "      tarmeli   "},
    {10, 90, "      kolvari   "},
    {10, 90, "    brummelakso "},
    {10, 90, "       nuvak    "},
    {10, 90, "       drime    "},
    {10, 90, "      velkamo   "},
    {5, 90, "        ruvo    "},
    {5, 90, "        okso    "},
    // Closing credits
    {10, 20, "       koodi    "},
    {10, 40, "       KERPO    "},
    {17, 80, "       musa     "},
    {17, 100, "    Vilmorakka  "},
    {10, 140, "        gfx     "},
    {17, 160, "    Ek Tarvola. "},
    {16, 90, "      loppu.    "},
};

// Each test runs on a fresh test machine with buffers allocated and the ROM font fetched. TearDown
// resets RomFont before the machine's own teardown.
class ShowTextTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
    GetRomFont();
  }
  void TearDown() override {
    RomFont = nullptr;
    TestMachine::TearDown();
  }
};

// Each visible character inks its own cell; a blank leaves the part of its cell that no
// neighbour overlaps empty; nothing lands outside the text's 16 rows.
TEST_F(ShowTextTest, EveryTextOfTheShowInksItsCells) {
  for (const Placed& placed : ShowTexts) {
    const int x = placed.x, y = placed.y;
    ClearBuffer(Buffer0);
    DrawText(placed.x, placed.y, placed.text, Buffer0);
    int inkInRows = 0, allInk = 0;
    // Rows are 320 pixels wide, so p / 320 is a pixel's row. The ink counted only in rows y to y +
    // 15 must equal all the ink in the buffer.
    for (int p = 0; p < FrameSize; ++p) {
      allInk += Buffer0[p] != 0;
      inkInRows += Buffer0[p] != 0 && p / 320 >= y && p / 320 < y + 16;
    }
    SCOPED_TRACE(testing::Message()
                 << "text at " << x << "," << y << " of length " << placed.text.Length());
    EXPECT_EQ(inkInRows, allInk);
    // Characters are indexed from 1, and the 16 by 16 cell of character q starts at x + 14q, so
    // neighbouring cells share two columns. A blank is checked only in columns 2 to 13, the part
    // no neighbour reaches. With x = 10 and q = 1, the cell spans 24 to 39, the previous one 10 to
    // 25 and the next 38 to 53.
    for (int q = 1; q <= placed.text.Length(); ++q) {
      const bool blank = placed.text[q] == ' ';
      const int first = blank ? 2 : 0, last = blank ? 13 : 15;
      int ink = 0;
      for (int row = 0; row < 16; ++row) {
        for (int column = first; column <= last; ++column) {
          ink += Buffer0[(y + row) * 320 + x + 14 * q + column] != 0;
        }
      }
      // A visible character must leave some ink somewhere in its whole cell, overlap included. A
      // blank must leave none in its unshared middle.
      EXPECT_EQ(ink > 0, !blank) << "character " << q;
    }
  }
}

// The text art is checked while building; each fault names its line.
class FontArtTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(FONT_ART_PATH);
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
    // header_ is the index of the first line that is exactly "0x41 A". If there is none, find
    // gives the end and the assertion below stops the test.
    header_ = std::find(lines_.begin(), lines_.end(), "0x41 A") - lines_.begin();
    ASSERT_LT(header_, lines_.size());
  }
  // Every line, the last one included, ends in a newline.
  static std::string Join(const std::vector<std::string>& lines) {
    std::string art;
    for (const std::string& line : lines) {
      art += line;
      art += '\n';
    }
    return art;
  }

  std::vector<std::string> lines_;
  std::size_t header_ = 0;  // index of the line heading glyph 0x41
};

// The unchanged art must parse with no error and give a table equal to Font8x8.
TEST_F(FontArtTest, TheShowsArtIsSoundAndIsTheFont) {
  const font_art::ParseResult font = font_art::Parse(Join(lines_));
  EXPECT_EQ(font.error, "");
  EXPECT_EQ(font.table, Font8x8);
}

TEST_F(FontArtTest, FaultsAreReportedWithTheirLine) {
  // A glyph is its header at h followed by rows 1 to 8 on lines h + 1 to h + 8. Erasing line h + 8
  // moves the 0x42 header into the place of row 8, so the fault is reported there. Cutting the art
  // to h + 9 lines keeps glyphs 0x00 to 0x41, 66 of them, and the fault falls on the last line, 8
  // after the header.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&, std::size_t)> change;
    int lineAfterHeader;  // where the fault is reported, from the line of "0x41 A"
    const char* error;
  } cases[] = {
      {"a row with another character",
       [](auto& lines, std::size_t h) { lines[h + 3] = std::string("##x.##.."); }, 3,
       "row 3 of glyph 0x41 must be 8 characters of '#' and '.'"},
      {"a short row", [](auto& lines, std::size_t h) { lines[h + 1] = std::string("##.."); }, 1,
       "row 1 of glyph 0x41 must be 8 characters of '#' and '.'"},
      {"a missing row",
       [](auto& lines, std::size_t h) { lines.erase(lines.begin() + static_cast<long>(h) + 8); }, 8,
       "row 8 of glyph 0x41 must be 8 characters of '#' and '.'"},
      {"a header naming another character",
       [](auto& lines, std::size_t h) { lines[h] = std::string("0x41 B"); }, 0,
       "the header of glyph 0x41 does not name its character, U+0041"},
      {"glyphs out of order", [](auto& lines, std::size_t h) { lines[h] = std::string("0x42 B"); },
       0, "glyph 0x42 where 0x41 belongs; the glyphs run from 0x00 to 0xFF in order"},
      {"a malformed header", [](auto& lines, std::size_t h) { lines[h] = std::string("0x4G A"); },
       0, "a header is \"0x\", two hex digits, a space and the character"},
      {"a stray line between glyphs",
       [](auto& lines, std::size_t h) { lines[h + 9] = std::string("A"); }, 9,
       "expected the header of glyph 0x42, found \"A\""},
      {"the art ends early", [](auto& lines, std::size_t h) { lines.resize(h + 9); }, 8,
       "the font has 66 glyphs of 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes a fresh copy of the art, so faults from different cases never add up.
    std::vector<std::string> lines = lines_;
    c.change(lines, header_);
    const font_art::ParseResult font = font_art::Parse(Join(lines));
    EXPECT_EQ(font.error, c.error);
    // errorLine is 1-based. header_ is a 0-based index, so the line of "0x41 A" is header_ + 1.
    EXPECT_EQ(font.errorLine, static_cast<int>(header_) + 1 + c.lineAfterHeader);
  }
}

TEST_F(FontArtTest, A257thGlyphIsAFault) {
  std::vector<std::string> lines = lines_;
  lines.insert(lines.end(), {"0x00 (null)", "........", "........", "........", "........",
                             "........", "........", "........", "........"});
  const font_art::ParseResult font = font_art::Parse(Join(lines));
  EXPECT_EQ(font.error, "the font has 256 glyphs; this one is too many");
  // The appended glyph is nine lines long, so its header sits at index size - 9, which is 1-based
  // line size - 8.
  EXPECT_EQ(font.errorLine, static_cast<int>(lines.size()) - 8);
}

}  // namespace
