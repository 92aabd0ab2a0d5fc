#pragma once
// The show in a browser: the screen drawn on the page's canvas at its animation frames,
// the page's keys as set-1 scan codes, the console on the page, and the clock taken from
// the soundtrack being heard. Every wait hands control back to the browser.
//
// It runs on a jumping clock, drawing nothing, up to its start moment, and goes on live
// from there with the soundtrack from that moment; or it shows the still of that moment
// and stops there.
//
// While the page asks for fewer flashes, the picture goes through the gentle filter as a
// 70 Hz display shows it, from the show's start on the jumping clock too, so that the
// picture at a moment is the one demo-render --gentle gives.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/catch_up.h"
#include "platform/console_lines.h"
#include "platform/gentle_display.h"
#include "platform/platform_base.h"
#include "platform/show_clock.h"

struct WebStart {
  Ticks at = 0;
  bool still = false;
};

// The caption of what is shown in the colours of this DAC, nullptr for none.
using ShownCaptionOf = std::function<const char*(const std::uint8_t* dac)>;

class WebPlatform : public PlatformBase {
 public:
  // rows: the soundtrack's table of rows, which stands for the song of data.002; caption
  // names the caption of each frame handed to the page, which shows it beside the picture.
  WebPlatform(WebStart start, std::vector<MusicStamp> rows, ShownCaptionOf caption);
  ~WebPlatform() override;

  void WriteConsole(std::string_view text) override;
  void Delay(unsigned milliseconds) override;
  void SetGraphicsMode() override;
  void SetTextMode() override;
  void WaitRetrace() override { Reach(NextMultiple(Now(), TicksPerRetrace)); }
  void ScreenWritten() override;
  void LimitFrameRate() override { Reach(FrameSlotEnd(Now(), frameShownAt_)); }
  void PumpEvents() override;
  void IdleUntilMusicMoves() override;
  void SceneStarted(const char* name) override;

  // The show's clock: jumping until the start moment, then the soundtrack's.
  Ticks Now();
  const std::string& Scene() const { return scene_; }
  // The gentle filter's picture last given to the page (320x200 RGB), or null with the
  // mode off.
  const std::uint8_t* GentlePicture() const;

 private:
  void Reach(Ticks to);
  void GoLive();
  void AwaitTheGo();
  [[noreturn]] void ShowStill();
  void Present();
  // The gentle mode as the page asks for it now: the filter made or dropped.
  bool Gentle();
  void FeedGently(Ticks from, Ticks to);
  void PresentGently(const std::uint8_t* picture);
  void MakeRgb();
  void Breathe();
  void LeaveIfAnotherMomentAsked();

  WebStart start_;
  ShownCaptionOf caption_;
  CatchUp catchUp_;
  Ticks now_ = 0;
  Ticks reached_ = 0;  // where the last wait was to end
  Ticks frameShownAt_ = 0;
  bool live_ = false;
  bool graphics_ = false;
  ConsoleLines console_{true};  // the page's console is a terminal
  double lastBreath_ = 0;
  std::string scene_;
  std::optional<GentleDisplay> gentle_;
  std::vector<std::uint8_t> rgb_;  // the show's picture in RGB, for the filter
  std::array<std::uint8_t, flash::Pixels + 768> rgbOf_{};  // the screen and DAC it shows
  std::vector<std::uint8_t> momentPicture_;  // the filtered picture at the start moment
  bool momentDue_ = false;                   // and it is yet to be shown
  const std::uint8_t* shown_ = nullptr;      // the filtered picture last given to the page
};
