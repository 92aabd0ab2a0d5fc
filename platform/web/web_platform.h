#pragma once
// The show in a browser: the screen drawn on the page's canvas at its animation frames,
// the page's keys as set-1 scan codes, the console on the page, and the clock taken from
// the soundtrack being heard. Every wait hands control back to the browser.
//
// It runs on a jumping clock, drawing nothing, up to its start moment, and goes on live
// from there with the soundtrack from that moment; or it shows the still of that moment
// and stops there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/catch_up.h"
#include "platform/console_lines.h"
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

 private:
  void Reach(Ticks to);
  void GoLive();
  void AwaitTheGo();
  [[noreturn]] void ShowStill();
  void Present();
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
};
