#pragma once
// One of the later scenes played on its own: the show's state as start-up leaves it, a
// song whose rows the test sets, pictures the test writes, and a film of what the display
// showed while the scene ran.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "fx/tables.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "picture/picture_file.h"
#include "show/music_sync.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_songs.h"
#include "tools/picture/encoder.h"

using Frame = std::array<std::uint8_t, FrameSize>;

// A stretch of the show's clock during which the display showed one screen through one
// DAC, with the music place the show had polled last.
struct Shown {
  Ticks from = 0, to = 0;
  std::shared_ptr<const Frame> screen;
  Palette dac{};
  std::uint16_t position = 0, row = 0;

  std::uint8_t Pixel(int x, int y) const { return (*screen)[y * FrameWidth + x]; }
};

struct TextAt {
  int x, y;
  Text text;
};

class LateSceneMachine : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    GetRomFont();
  }
  void TearDown() override {
    GetRomFont();  // a test may have drawn with a font of its own
    CloseAllPictureFiles();
    TestMachine::TearDown();
  }

  // A song of `positions` empty patterns, rows of `rowMilliseconds` (a divisor of 2500).
  static s3m::Song Song(int positions, int rowMilliseconds) {
    return test_songs::Silent(std::vector<std::uint8_t>(positions, 0), 1, 1,
                              static_cast<std::uint8_t>(2500 / rowMilliseconds));
  }

  // Start-up's buffers and tables, and the song playing from its first row.
  void Start(const s3m::Song& song) {
    MusicInfo = nullptr;
    WriteSong(song);
    StartShowState();
    BuildTables();
    machine().OnShown([this](Ticks from, Ticks to) { Record(from, to); });
  }

  // Each picture in the given format, or in the smallest; raw pictures encode fastest.
  static constexpr int RawFormat = 9, RawFormatWithPalette = 8;
  void WritePictures(const std::string& name, const std::vector<picture_codec::Picture>& pictures,
                     std::optional<int> format = std::nullopt) {
    std::vector<std::uint8_t> file;
    for (const picture_codec::Picture& picture : pictures) {
      const std::vector<std::uint8_t> bytes =
          format ? picture_codec::Encode(picture, *format) : picture_codec::EncodeSmallest(picture);
      file.insert(file.end(), bytes.begin(), bytes.end());
    }
    WriteData(name, file);
  }

  // The film starts with the scene.
  void Play(void (*scene)()) {
    film.clear();
    scene();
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
    if (screenNow_ == nullptr || std::memcmp(screenNow_->data(), screen, FrameSize) != 0) {
      auto frame = std::make_shared<Frame>();
      std::copy_n(screen, FrameSize, frame->begin());
      screenNow_ = frame;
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

// A frame with the texts drawn on black.
inline Frame Page(const std::vector<TextAt>& lines) {
  std::array<std::uint8_t, BlockSize> page{};
  for (const TextAt& line : lines) {
    DrawText(static_cast<std::int16_t>(line.x), static_cast<std::int16_t>(line.y), line.text,
             page.data());
  }
  Frame frame;
  std::copy_n(page.begin(), FrameSize, frame.begin());
  return frame;
}

inline Frame Contents(Buffer buffer) {
  Frame frame;
  std::copy_n(buffer, FrameSize, frame.begin());
  return frame;
}

inline picture_codec::Picture UniformPicture(std::uint8_t value) {
  picture_codec::Picture picture;
  picture.pixels.fill(value);
  return picture;
}
