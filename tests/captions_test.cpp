/*
 * Tests the caption lookup that gives the English line for a text a scene draws, first on
 * hand-drawn frames and then over a full run of the show. CaptionsTest draws texts itself and asks
 * ShownCaption what the screen and DAC show. ShowCaptionsTest runs RunShow with a hook on every
 * shown frame: each CardWatch records when its card is on screen, music position changes are
 * logged, and the collected cues must match those spans exactly.
 */
#include "gfx/captions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "show/music_sync.h"
#include "show/show.h"
#include "tests/support/show_data_machine.h"
#include "tools/render/subtitles.h"

namespace {

// Filled by NoteUncaptioned while it is the watcher; each test that reads it clears it first.
std::vector<std::string> Uncaptioned;

void NoteUncaptioned(const char* scene, const Text& text) {
  Uncaptioned.push_back(std::string(scene) + ": '" + std::string(text.Characters()) + "'");
}

// A frame of the screen's size with its margin, for drawing references.
using Frame = std::array<std::uint8_t, BlockSize>;

// The caption's frame tracked alone: DrawText into a frame of the test's own.
class CaptionsTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
    GetRomFont();
    SetGraphicsMode();
    // Lookups and reports use the drawing scene, so one is set before any DrawText.
    DrawingScene = "PlayOpeningTitles";
  }
  void TearDown() override {
    DrawingScene = nullptr;
    // Unhooked so that later tests' drawing does not append to Uncaptioned.
    WatchUncaptionedTexts(nullptr);
    TestMachine::TearDown();
  }
  void Green() {
    // Entry i gets green level i / 4, from 0 to 63: background 0 is black and higher colours are
    // brighter, so ink shows against the background.
    for (int i = 0; i < 256; ++i) SetPaletteEntry(i, 0, static_cast<std::uint8_t>(i / 4), 0);
  }
  const char* Caption() { return ShownCaption(machine().Dac().data()); }
};

TEST_F(CaptionsTest, TextsAreLookedUpByTheirWordsInTheSceneThatDrawsThem) {
  EXPECT_STREQ(CaptionOf("PlayOpeningTitles", "      esittää   "), "presents");
  EXPECT_STREQ(CaptionOf("PlayOpeningTitles", "esittää"), "presents");
  EXPECT_STREQ(CaptionOf("PlayOpeningTitles", "        VOK    "), "VOK");
  // The same word in the greetings belongs to the list's line.
  EXPECT_STRNE(CaptionOf("PlayGreetings", "        VOK     "), "VOK");
  // An unknown text and a word cut short by one letter both give nullptr, so matching is on whole
  // words, not prefixes.
  EXPECT_EQ(CaptionOf("PlayOpeningTitles", "rakastaa"), nullptr);
  EXPECT_EQ(CaptionOf("PlayOpeningTitles", "esittä"), nullptr);
  EXPECT_EQ(CaptionOf("PlayGreetings", "      "), CaptionOf("PlayGreetings", "rakastaa"));
}

TEST_F(CaptionsTest, ScreenShowsTheCaptionOfItsTextWhileTheColoursShowTheText) {
  DrawText(10, 70, "      esittää   ", Buffer0);
  EXPECT_EQ(Caption(), nullptr) << "drawn, not yet on the screen";
  CopyBuffer(Buffer0, Screen);
  EXPECT_EQ(Caption(), nullptr) << "the DAC is black";
  // Only entry 0, the background, is lit; the text's colours stay black and show against it.
  SetPaletteEntry(0, 63, 63, 63);
  EXPECT_STREQ(Caption(), "presents") << "dark text on white";
  Green();
  EXPECT_STREQ(Caption(), "presents");
  for (int i = 0; i < 256; ++i) SetPaletteEntry(i, 20, 20, 20);
  EXPECT_EQ(Caption(), nullptr) << "one colour for all";
  Green();
  ClearBuffer(Screen);
  EXPECT_EQ(Caption(), nullptr) << "cleared";
  CopyBuffer(Buffer0, Screen);
  // Rows 70 to 85, the text's 16 glyph rows, are overwritten with colour 9.
  std::fill_n(Screen + 70 * FrameWidth, 16 * FrameWidth, 9);
  EXPECT_EQ(Caption(), nullptr) << "drawn over";
  CopyBuffer(Buffer1, Screen);
  EXPECT_EQ(Caption(), nullptr) << "another frame";
}

TEST_F(CaptionsTest, TextSpillingPastTheLastColumnIsSeenWithTheSpillCleared) {
  DrawingScene = "PlayQuestionTexts";
  Green();
  DrawText(0, 70, "että katsot tätä demoa", Buffer0);
  // The text drawn from x 0 runs past the last column into the next rows' first columns. Clearing
  // columns 0 to 4 cuts that spill off, and the text must still be recognised.
  for (int y = 0; y < FrameHeight; ++y) std::fill_n(Buffer0 + y * FrameWidth, 5, 0);
  CopyBuffer(Buffer0, Screen);
  EXPECT_STREQ(Caption(), "that you are watching this demo");
}

TEST_F(CaptionsTest, FirstTextSeenOnAFrameGivesItsCaption) {
  Green();
  DrawText(10, 20, "        VOK    ", Buffer0);
  DrawText(10, 120, "      esittää   ", Buffer0);
  CopyBuffer(Buffer0, Screen);
  // The text higher on the frame wins; once its rows are blanked, the lower one is found.
  EXPECT_STREQ(Caption(), "VOK");
  std::fill_n(Screen + 20 * FrameWidth, 16 * FrameWidth, 0);
  EXPECT_STREQ(Caption(), "presents");
}

TEST_F(CaptionsTest, TextWithoutALineIsReported) {
  Uncaptioned.clear();
  WatchUncaptionedTexts(NoteUncaptioned);
  DrawText(10, 70, "hei maailma", Buffer0);
  // A text that has a line is not reported, and the unknown one is reported once, with its scene.
  DrawText(10, 70, "esittää", Buffer0);
  EXPECT_EQ(Uncaptioned, std::vector<std::string>{"PlayOpeningTitles: 'hei maailma'"});
}

// A card: a cleared frame with texts on it, as the text scenes show them.
struct Card {
  const char* caption;
  std::vector<PlacedText> texts;
  // The y of each text, in the same order as texts.
  std::vector<int> ys;
};

// A card with several texts has one caption, its lines joined by newlines. The x and y must be
// where the scenes draw, so the reference frame equals the screen byte for byte.
const Card Cards[] = {
    {"VOK", {{10, "        VOK    "}}, {70}},
    {"presents", {{10, "      esittää   "}}, {70}},
    {"everything is a lie", {{15, "kaikki on valhetta"}}, {70}},
    {"there is only one truth", {{10, "on vain yksi totuus"}}, {70}},
    {"there is only one truth:", {{5, "on vain yksi totuus:"}}, {70}},
    {"a pear is a pear\nis a pear\nnot an apple.",
     {{5, " päärynä on päärynä"}, {5, "     on päärynä"}, {14, "     ei omena. "}},
     {70, 90, 110}},
    {"Can you be sure", {{7, "  Voitko olla varma   "}}, {70}},
    {"that you are watching this demo", {{0, "että katsot tätä demoa"}}, {70}},
    {"that the next one is phong", {{0, "että seuraava on phong"}}, {70}},
    {"code: KERPO\nmusic: Vilmorakka\ngraphics: Ek Tarvola.",
     {{10, "       koodi    "},
      {10, "       KERPO    "},
      {17, "       musa     "},
      {17, "    Vilmorakka  "},
      {10, "        gfx     "},
      {17, "    Ek Tarvola. "}},
     {20, 40, 80, 100, 140, 160}},
    {"the end.", {{16, "      loppu.    "}}, {90}},
};

struct Span {
  Ticks start, end;
  bool operator==(const Span&) const = default;
};

// A card is on display when the screen holds it and nothing else (the question texts clear
// their first five columns) and a colour of its ink shows other than the background's
// (glyph rows without ink in any of its letters have no say).
class CardWatch {
 public:
  explicit CardWatch(const Card& card) {
    // Put back after drawing, so the test's own scene stays in force.
    const char* scene = DrawingScene;
    DrawingScene = nullptr;  // a reference, not the show's text
    for (std::size_t i = 0; i < card.texts.size(); ++i) {
      DrawText(card.texts[i].x, static_cast<std::int16_t>(card.ys[i]), card.texts[i].text,
               reference_.data());
    }
    DrawingScene = scene;
    // Eight colours, 47 to 75 in steps of 4, are tried. A colour counts as ink only if the
    // reference frame uses it.
    for (int colour = 47; colour <= 75; colour += 4) {
      if (std::find(reference_.begin(), reference_.end(), colour) != reference_.end()) {
        inkColours_.push_back(colour);
      }
    }
  }
  void Shown(const std::uint8_t* screen, const std::uint8_t* dac, Ticks at) {
    bool holds = true;
    // Columns 0 to 4 are skipped in every row, where the question texts clear their spill. The
    // loop stops at the first row that differs.
    for (int y = 0; y < FrameHeight && holds; ++y) {
      holds = std::memcmp(screen + y * FrameWidth + 5, reference_.data() + y * FrameWidth + 5,
                          FrameWidth - 5) == 0;
    }
    bool inkShows = false;
    for (int colour : inkColours_)
      inkShows = inkShows || std::memcmp(dac + 3 * colour, dac, 3) != 0;
    const bool seen = holds && inkShows;
    // A span opens on the first frame the card is seen and closes at the first frame it is gone,
    // so end is exclusive. A span still open when the show ends keeps end equal to start.
    if (seen && !open_) spans.push_back({at, at});
    if (!seen && open_) spans.back().end = at;
    open_ = seen;
  }
  std::vector<Span> spans;

 private:
  Frame reference_{};
  std::vector<int> inkColours_;
  bool open_ = false;
};

// A music position and row, with the frame time at which that pair was first seen.
struct Polled {
  Ticks at;
  int position, row;
};

// The whole show on its own data.
class ShowCaptionsTest : public ShowDataMachine {
 protected:
  void SetUp() override {
    ShowDataMachine::SetUp();
    GetRomFont();  // for the references, before the show fetches it
    for (const Card& card : Cards) watches_.emplace_back(card);
    Uncaptioned.clear();
    WatchUncaptionedTexts(NoteUncaptioned);
    machine().OnScene([this](const char* name, Ticks at) {
      if (name != nullptr) sceneStarts_.push_back({name, at});
    });
    machine().OnShown([this](Ticks from, Ticks) {
      // With no screen buffer there is nothing to inspect.
      if (Screen == nullptr) return;
      const std::uint8_t* dac = machine().Dac().data();
      cues_.Shown(ShownCaption(dac), from);
      for (CardWatch& watch : watches_) watch.Shown(Screen, dac, from);
      // A poll is logged only when position or row has changed since the last one, so FirstPolled
      // finds the first frame of each.
      if (MusicInfo != nullptr &&
          (polls_.empty() || polls_.back().position != MusicInfo->Position ||
           polls_.back().row != MusicInfo->Row)) {
        polls_.push_back({from, MusicInfo->Position, MusicInfo->Row});
      }
    });
    ASSERT_EQ(RunShow(), 0);
    cues = cues_.Finish(machine().Now());
  }
  void TearDown() override {
    WatchUncaptionedTexts(nullptr);
    ShowDataMachine::TearDown();
  }

  std::vector<Span> CuesOf(const std::string& caption) const {
    std::vector<Span> spans;
    for (const Cue& cue : cues) {
      if (cue.text == caption) spans.push_back({cue.start, cue.end});
    }
    return spans;
  }
  Ticks SceneStart(const std::string& name) const {
    for (const auto& [scene, at] : sceneStarts_) {
      if (scene == name) return at;
    }
    ADD_FAILURE() << "no scene " << name;
    return 0;
  }
  // The first logged frame at this position whose row has reached row, which is how WaitPosition
  // and WaitRow end.
  Ticks FirstPolled(int position, int row) const {
    for (const Polled& p : polls_) {
      if (p.position == position && p.row >= row) return p.at;
    }
    ADD_FAILURE() << "never polled " << position << ", " << row;
    return 0;
  }

  std::vector<Cue> cues;
  std::vector<CardWatch> watches_;

 private:
  CaptionCues cues_;
  std::vector<std::pair<std::string, Ticks>> sceneStarts_;
  std::vector<Polled> polls_;
};

TEST_F(ShowCaptionsTest, EveryTextDrawnHasALineAndEachCueIsWhenItsTextIsOnDisplay) {
  EXPECT_EQ(Uncaptioned, std::vector<std::string>{});
  for (std::size_t i = 0; i < std::size(Cards); ++i) {
    SCOPED_TRACE(Cards[i].caption);
    ASSERT_FALSE(watches_[i].spans.empty()) << "the card was never on display";
    // Cue spans must equal the card's on-display spans exactly, both start and end.
    EXPECT_EQ(CuesOf(Cards[i].caption), watches_[i].spans);
  }
  // Lines standing for texts that change faster than they can be read: one cue while
  // their texts go on changing.
  const std::string montage = CaptionOf("PlayWordMontage", "todellisuus");
  EXPECT_EQ(CuesOf(montage),
            (std::vector<Span>{{SceneStart("PlayWordMontage"), SceneStart("PlayTruthCards")}}));
  const std::string greetings = CaptionOf("PlayGreetings", "rakastaa");
  // The greetings' single cue runs from position 14, row 32 to position 16, row 33 of the music.
  EXPECT_EQ(CuesOf(greetings), (std::vector<Span>{{FirstPolled(14, 32), FirstPolled(16, 33)}}));
  for (std::size_t i = 1; i < cues.size(); ++i) {
    // Cues never overlap, and one line never ends exactly where the same line starts again.
    EXPECT_LE(cues[i - 1].end, cues[i].start);
    EXPECT_NE(cues[i - 1].end == cues[i].start && cues[i - 1].text == cues[i].text, true)
        << "two cues of one line back to back at " << Seconds(cues[i].start);
  }
  EXPECT_EQ(cues.size(), 15u);
}

}  // namespace
