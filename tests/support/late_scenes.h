#pragma once
// A scene machine with a film of everything the display showed while a scene ran: every
// stretch of the clock, fades and waits included, with the music place last polled.

#include <memory>
#include <vector>

#include "show/music_sync.h"
#include "tests/support/scene_machine.h"
#include "tests/support/test_songs.h"

// A stretch of the show's clock during which the display showed one screen through one
// DAC, with the music place the show had polled last.
struct Shown {
  Ticks from = 0, to = 0;
  std::shared_ptr<const Frame> screen;
  Palette dac{};
  std::uint16_t position = 0, row = 0;

  std::uint8_t Pixel(int x, int y) const { return (*screen)[y * FrameWidth + x]; }
};

class LateSceneMachine : public SceneMachine {
 protected:
  void SetUp() override {
    SceneMachine::SetUp();
    GetRomFont();
  }
  void TearDown() override {
    GetRomFont();  // a test may have drawn with a font of its own
    SceneMachine::TearDown();
  }

  static constexpr int RawFormat = 9, RawFormatWithPalette = 8;

  // A song of `positions` empty patterns, rows of `rowMilliseconds` (10 to 78).
  static s3m::Song Song(int positions, int rowMilliseconds) {
    return test_songs::Silent(std::vector<std::uint8_t>(positions, 0), 1, 1,
                              static_cast<std::uint8_t>(2500 / rowMilliseconds));
  }

  // The show as start-up leaves it, the song playing from its first row, the film rolling.
  void Start(const s3m::Song& song) {
    MusicInfo = nullptr;
    StartScenes(song).OnShown([this](Ticks from, Ticks to) { Record(from, to); });
  }

  // The film starts with the scene.
  void Play(void (*scene)()) {
    film.clear();
    scene();
  }

  // The 63 steps of a fade from film[first] on, each shown `stepMs` over the same screen,
  // the last reaching `goal`.
  void ExpectFade(std::size_t first, int stepMs, const Palette& goal) const {
    ASSERT_LE(first + FadeSteps, film.size());
    for (std::size_t i = first; i < first + FadeSteps; ++i) {
      EXPECT_EQ(film[i].to - film[i].from, stepMs * TicksPerMillisecond)
          << "fade step " << i - first;
      EXPECT_TRUE(*film[i].screen == *film[first].screen) << "fade step " << i - first;
    }
    EXPECT_EQ(film[first + FadeSteps - 1].dac, goal);
  }

  // The film's stretches at which the screen had just changed.
  std::vector<Shown> ScreenChanges() const {
    std::vector<Shown> changes;
    for (const Shown& shown : film) {
      if (changes.empty() || *changes.back().screen != *shown.screen) changes.push_back(shown);
    }
    return changes;
  }

  std::vector<Shown> film;

 private:
  void Record(Ticks from, Ticks to) {
    const std::uint8_t* screen = machine().ScreenFrame().data();
    if (screenNow_ == nullptr || !std::equal(screenNow_->begin(), screenNow_->end(), screen)) {
      screenNow_ = std::make_shared<const Frame>(FrameOf(screen));
    }
    Shown shown{from, to, screenNow_, machine().Dac()};
    if (MusicInfo != nullptr) {
      shown.position = MusicInfo->Position;
      shown.row = MusicInfo->Row;
    }
    film.push_back(shown);
  }

  std::shared_ptr<const Frame> screenNow_;
};

inline picture_codec::Picture UniformPicture(std::uint8_t value) {
  picture_codec::Picture picture;
  picture.pixels.fill(value);
  return picture;
}
