#pragma once
// The show as start-up leaves it for the first scene, on a virtual machine that reports
// every frame a scene paces; data files of pictures written with the encoder; texts drawn
// on their own, to compare with the screen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "tests/support/test_machine.h"
#include "tools/picture/encoder.h"

// Calls its handler each time a scene paces a frame (LimitFrameRate or WaitRetrace),
// before the clock moves on: the frame is finished, the next poll has not happened.
class FramedPlatform : public VirtualPlatform {
 public:
  using VirtualPlatform::VirtualPlatform;
  void OnFrame(std::function<void()> handler) { onFrame_ = std::move(handler); }
  void LimitFrameRate() override;
  void WaitRetrace() override;

 private:
  std::function<void()> onFrame_;
};

using Frame = std::vector<std::uint8_t>;  // 64000 palette indices

struct TextAt {
  int x, y;
  Text text;
};

// The first 64000 bytes of a buffer or of the screen.
Frame FrameOf(const std::uint8_t* buffer);
// The texts drawn onto a black frame.
Frame TextFrame(const std::vector<TextAt>& texts);
// A palette whose 768 components all hold one level.
Palette Flat(std::uint8_t level);

class SceneMachine : public TestMachine {
 protected:
  void TearDown() override;

  // data.002 holds the song, and everything is as start-up leaves it for the first scene:
  // buffers, tables, font, palettes, scene variables; the music has just started.
  FramedPlatform& StartScenes(const s3m::Song& song, VirtualOptions options = {});
  FramedPlatform& machine() { return static_cast<FramedPlatform&>(TestMachine::machine()); }

  // Each picture in the given format, or in the smallest (slow to find for busy pictures).
  void WritePictures(const std::string& name, const std::vector<picture_codec::Picture>& pictures,
                     std::optional<int> format = std::nullopt);
};
