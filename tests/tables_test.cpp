/*
 * Checks what BuildTables fills: sampled entries of the cosine, sine, row and warp waves, their
 * minima and maxima, the warp tables' continuation to their full length, the XOR texture in
 * Buffer4, the reset of the rotozoomer counters, and the title palette ramp. The fixture allocates
 * buffers before building because the texture is written into Buffer4.
 */
#include "fx/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "show/scene_state.h"
#include "tests/support/test_machine.h"

namespace {

class TablesTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
    // Both counters start non-zero so the reset test can tell a reset from values that were never
    // set.
    RotoClock = 7;
    RotoWarpOffset = 70;
    BuildTables();
  }
};

// One expected entry; the name only labels a failure.
struct TableCase {
  const char* table;
  const std::int16_t* entries;
  int index;
  int expected;
};

TEST_F(TablesTest, EntriesHoldTheirRoundedWaves) {
  // Cos is 226 at entries 0 and 128, 0 at 32 and -226 at 64; Sin peaks at 256 on entry 32 and
  // falls to -256 on 96. Entries beside a peak show the rounding, as Cos[2] = 225.
  const TableCase cases[] = {
      {"Cos", CosTable.data(), 0, 226},         {"Cos", CosTable.data(), 1, 226},
      {"Cos", CosTable.data(), 2, 225},         {"Cos", CosTable.data(), 16, 160},
      {"Cos", CosTable.data(), 32, 0},          {"Cos", CosTable.data(), 64, -226},
      {"Cos", CosTable.data(), 128, 226},       {"Sin", SinTable.data(), 1, 13},
      {"Sin", SinTable.data(), 32, 256},        {"Sin", SinTable.data(), 96, -256},
      {"Sin", SinTable.data(), 255, -13},       {"RowSin", RowSinTable.data(), 0, 66},
      {"RowSin", RowSinTable.data(), 16, 94},   {"RowSin", RowSinTable.data(), 48, 0},
      {"RowSin", RowSinTable.data(), 127, 63},  {"RowCos", RowCosTable.data(), 0, 109},
      {"RowCos", RowCosTable.data(), 16, 0},    {"RowCos", RowCosTable.data(), 48, -154},
      {"RowCos", RowCosTable.data(), 127, 114}, {"Warp1", WarpTable1.data(), 0, 0},
      {"Warp2", WarpTable2.data(), 0, 50},      {"Warp3", WarpTable3.data(), 0, 0},
      {"Warp4", WarpTable4.data(), 0, 50},      {"Warp5", WarpTable5.data(), 0, 0},
      {"Warp6", WarpTable6.data(), 0, 157},     {"Warp1", WarpTable1.data(), 100, 6},
      {"Warp2", WarpTable2.data(), 100, 44},    {"Warp3", WarpTable3.data(), 100, -10},
      {"Warp4", WarpTable4.data(), 100, -4},    {"Warp5", WarpTable5.data(), 100, 6},
      {"Warp6", WarpTable6.data(), 100, 57},    {"Warp1", WarpTable1.data(), 3999, 10},
      {"Warp2", WarpTable2.data(), 3999, -41},  {"Warp3", WarpTable3.data(), 3999, -4},
      {"Warp4", WarpTable4.data(), 3999, -42},  {"Warp5", WarpTable5.data(), 3999, 16},
      {"Warp6", WarpTable6.data(), 3999, 144},
  };
  for (const TableCase& c : cases) {
    // The trace names the table and index, as Cos[32].
    SCOPED_TRACE(std::string(c.table) + "[" + std::to_string(c.index) + "]");
    EXPECT_EQ(c.entries[c.index], c.expected);
  }
}

// The whole range of each table, which a wrong factor or a wrong argument would leave;
// the warp tables over their first 4000 entries.
TEST_F(TablesTest, WavesSpanTheirRanges) {
  struct Range {
    const char* table;
    const std::int16_t* begin;
    const std::int16_t* end;
    int low, high;
  };
  const Range ranges[] = {
      {"Cos", CosTable.begin(), CosTable.end(), -226, 226},
      {"Sin", SinTable.begin(), SinTable.end(), -256, 256},
      {"RowSin", RowSinTable.begin(), RowSinTable.end(), -94, 94},
      {"RowCos", RowCosTable.begin(), RowCosTable.end(), -154, 154},
      {"Warp1", WarpTable1.begin(), WarpTable1.begin() + 4000, -20, 20},
      {"Warp2", WarpTable2.begin(), WarpTable2.begin() + 4000, -80, 66},
      {"Warp3", WarpTable3.begin(), WarpTable3.begin() + 4000, -20, 20},
      {"Warp4", WarpTable4.begin(), WarpTable4.begin() + 4000, -80, 79},
      {"Warp5", WarpTable5.begin(), WarpTable5.begin() + 4000, -31, 31},
      {"Warp6", WarpTable6.begin(), WarpTable6.begin() + 4000, -185, 187},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.table);
    // Only the extremes are checked here; the sampled entries pin the values between them.
    EXPECT_EQ(*std::min_element(r.begin, r.end), r.low);
    EXPECT_EQ(*std::max_element(r.begin, r.end), r.high);
  }
}

// Past entry 3999 the waves go on by their formulas up to the last entry a 16-bit phase
// plus a coordinate reaches: no step anywhere is steeper than within the first 4000.
TEST_F(TablesTest, WavesGoOnSmoothlyPastEntry3999) {
  struct Continuation {
    const char* table;
    const WarpTable& entries;
    int at4000, at11190, last;
    int steepestStep;
  };
  const Continuation tables[] = {
      {"Warp1", WarpTable1, 10, -1, -17, 1}, {"Warp2", WarpTable2, -41, 20, 31, 1},
      {"Warp3", WarpTable3, -3, 9, -8, 1},   {"Warp4", WarpTable4, -43, -44, -71, 2},
      {"Warp5", WarpTable5, 16, 10, 27, 1},  {"Warp6", WarpTable6, 144, -96, -69, 3},
  };
  // 65536 + 320 entries, so the last index 65855 is a 16-bit phase of 65535 plus 320. ASSERT stops
  // the test if the length changes, since the indices below depend on it.
  ASSERT_EQ(WarpTableLength, 65536u + 320u);
  for (const Continuation& t : tables) {
    SCOPED_TRACE(t.table);
    EXPECT_EQ(t.entries[4000], t.at4000);
    EXPECT_EQ(t.entries[11190], t.at11190);
    EXPECT_EQ(t.entries.back(), t.last);
    int steepest = 0;
    // The largest absolute difference between neighbours over the whole table, computed in int.
    for (std::size_t i = 1; i < t.entries.size(); ++i) {
      steepest = std::max(steepest, std::abs(t.entries[i] - t.entries[i - 1]));
    }
    EXPECT_EQ(steepest, t.steepestStep);
  }
}

TEST_F(TablesTest, XorTextureFillsAllOfBuffer4) {
  // The texture is Buffer4 itself, not a copy of it.
  EXPECT_EQ(XorTexture, Buffer4);
  // Each expected value is the offset's low byte XOR its high byte: 4660 is 0x1234, and 0x12 ^
  // 0x34 = 0x26 = 38.
  const std::pair<int, int> texels[] = {{0, 0}, {255, 255}, {256, 1}, {4660, 38}, {65535, 0}};
  for (auto [offset, expected] : texels) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(Buffer4[offset], expected);
  }
}

TEST_F(TablesTest, BuildingResetsTheRotozoomerCounters) {
  // BuildTables has set both counters back to 0 from the 7 and 70 the fixture stored.
  EXPECT_EQ(RotoClock, 0);
  EXPECT_EQ(RotoWarpOffset, 0);
}

// A plain TEST, since TitleRamp needs no machine. The sampled entries fit green = index / 2 up to
// 127, as 47 gives 23; from 128 green stays 63 and red and blue are (index - 128) / 2, as 200
// gives 36. Components top out at 63.
TEST(TitleRamp, RunsFromBlackThroughGreenToWhite) {
  struct Entry {
    int index, red, green, blue;
  };
  const Entry entries[] = {{0, 0, 0, 0},    {47, 0, 23, 0},    {75, 0, 37, 0},   {127, 0, 63, 0},
                           {128, 0, 63, 0}, {200, 36, 63, 36}, {255, 63, 63, 63}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.index);
    // Three bytes an entry: red, then green, then blue.
    EXPECT_EQ(TitleRamp[3 * e.index], e.red);
    EXPECT_EQ(TitleRamp[3 * e.index + 1], e.green);
    EXPECT_EQ(TitleRamp[3 * e.index + 2], e.blue);
  }
}

}  // namespace
