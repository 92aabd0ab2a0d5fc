// The web page's music kit knows the song only by the table of rows demo-render writes:
// the show played on that table must be the show played on libopenmpt, frame for frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/buffers.h"
#include "platform/row_table_song.h"
#include "show/show.h"
#include "tests/support/show_data_machine.h"

namespace {

struct BadTable {
  const char* why;
  const char* text;
};

// Refusal shows up as an empty vector from ParseRowTable. "64 0 1" fails because the table must
// start at frame 0, and 65536 is one past the largest 16-bit row.
TEST(RowTable, RefusesWhatIsNotATableOfRisingFramesFromZero) {
  const BadTable cases[] = {
      {"empty", ""},
      {"not numbers", "frame order row\n"},
      {"first change after frame 0", "64 0 1\n"},
      {"frames not rising", "0 0 0\n128 0 1\n128 0 2\n"},
      {"a row past 16 bits", "0 0 0\n64 0 65536\n"},
      {"a fourth field", "0 0 0 7\n"},
      {"a field missing", "0 0 0\n64 1\n"},
  };
  for (const BadTable& c : cases) EXPECT_TRUE(ParseRowTable(c.text).empty()) << c.why;
}

// StampAt gives the last change at or before the frame. So 5375 still reads row 0, 5376 reads row
// 1, and 99999, far past the end, holds order 1 row 0. ChangeAfter looks only strictly later and
// has nothing after 10752.
TEST(RowTable, AnswersBetweenItsChangesAsTheRenderingDid) {
  const std::vector<MusicStamp> changes = {{0, 0, 0}, {5376, 0, 1}, {10752, 1, 0}};
  ASSERT_EQ(FormatRowTable(changes), "0 0 0\n5376 0 1\n10752 1 0\n");
  RowTableSong song(ParseRowTable(FormatRowTable(changes)));
  EXPECT_TRUE(song.StampAt(5375).SamePlace({0, 0, 0}));
  EXPECT_TRUE(song.StampAt(5376).SamePlace({0, 0, 1}));
  EXPECT_TRUE(song.StampAt(99999).SamePlace({0, 1, 0}));
  EXPECT_EQ(song.ChangeAfter(0)->frame, 5376u);
  EXPECT_EQ(song.ChangeAfter(5376)->frame, 10752u);
  EXPECT_FALSE(song.ChangeAfter(10752));
}

// Every picture the show puts on display, with the moment it goes up.
struct Shown {
  Ticks from;
  std::uint64_t hash;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* out) {
  *out << Seconds(s.from) << " s #" << s.hash;
}

// One FNV-1a step per byte: xor in the byte, then multiply by the 64-bit FNV prime. Passing the
// previous hash as the seed chains several buffers into one hash.
std::uint64_t Fnv(const std::uint8_t* bytes, std::size_t size, std::uint64_t h) {
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3u;
  return h;
}

class RowTableShowTest : public ShowDataMachine {
 protected:
  // Installs a virtual platform and runs the show, which must exit with 0. It records each
  // picture-and-palette hash with the tick it went up.
  std::vector<Shown> Play(VirtualOptions options) {
    std::vector<Shown> shown;
    VirtualPlatform& m = Install(std::move(options));
    m.OnShown([&](Ticks from, Ticks) {
      std::uint64_t h = Fnv(m.ScreenFrame().data(), FrameSize, 0xcbf29ce484222325u);
      h = Fnv(m.Dac().data(), m.Dac().size(), h);
      // A new entry is added only when the hash changes. Retraces that repeat a picture add
      // nothing, so two runs compare by what changed and when.
      if (shown.empty() || shown.back().hash != h) shown.push_back({from, h});
    });
    EXPECT_EQ(RunShow(), 0);
    return shown;
  }
};

TEST_F(RowTableShowTest, TheShowOnDemoRendersTableIsTheShowOnTheModule) {
  const std::string table = (dataDirectory() / "rows.txt").string();
  const std::string command = std::string(DEMO_RENDER_PROGRAM) + " --data " + SHOW_DATA_DIR +
                              " --music-rows " + table + " > /dev/null";
  // demo-render writes rows.txt into the data directory, and its other output is discarded. A
  // nonzero exit fails here with the command shown.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(table);
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<MusicStamp> changes = ParseRowTable(text.str());
  // More than 1000 changes, so the table cannot be a stub or a few rows.
  ASSERT_GT(changes.size(), 1000u);

  const std::vector<Shown> onModule = Play({});
  // The loader ignores the module bytes and plays the parsed table instead.
  const std::vector<Shown> onTable = Play({.songLoader = [&](const std::vector<std::uint8_t>&) {
    return std::make_unique<RowTableSong>(changes);
  }});
  ASSERT_GT(onModule.size(), 1000u);
  // Equal lists mean every picture and palette change falls on the same tick on both songs.
  EXPECT_EQ(onTable, onModule);
}

}  // namespace
