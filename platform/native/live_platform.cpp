#include "platform/native/live_platform.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/console_lines.h"
#include "platform/dac_colour.h"
#include "platform/gentle_display.h"
#include "platform/native/caption_overlay.h"
#include "platform/native/catch_up_machine.h"
#include "platform/native/module_player.h"
#include "platform/native/quiet_stderr.h"
#include "platform/native/scan_codes.h"
#include "platform/native/sdl_audio_output.h"
#include "platform/native/sharp_scaler.h"
#include "platform/on_demand_output.h"
#include "platform/platform_base.h"
#include "platform/program_exit.h"
#include "platform/timing_log.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using TickDuration = std::chrono::duration<Ticks, std::ratio<1, TicksPerSecond>>;

constexpr int DefaultWindowWidth = 960;
constexpr int DefaultWindowHeight = 720;
// Longest sleep between two looks at the window while a music wait rests.
constexpr auto LongestIdle = milliseconds(10);

// Until the show catches up with its start moment (if it has one) its clock jumps and the
// screen is not drawn; from then on the show's clock is the monotonic clock.
class LivePlatform : private CatchUpMachine, public PlatformBase {
 public:
  explicit LivePlatform(const LiveOptions& options)
      : CatchUpMachine(options.startAt),
        PlatformBase(FoldersBesideProgram(".", RunningProgram()),
                     std::make_unique<MusicKit>(Staged(MakeSdlAudioOutput()),
                                                Staged(MakeSilentOutput()), LoadModule)),
        options_(options),
        start_(Clock::now()),
        terminal_(isatty(STDOUT_FILENO) != 0),
        console_(terminal_) {
    if (options.gentle) gentle_.emplace();
  }

  ~LivePlatform() override {
    SetTextMode();
    CloseWindow();
  }

  void WriteConsole(std::string_view text) override { Write(console_.Write(text)); }

  void Delay(unsigned ms) override { Reach(DelayEnd(Now(), ms)); }

  void SetGraphicsMode() override {
    NoteTiming("graphics-mode");
    ClearScreenAndDac();
    if (window_ == nullptr) OpenWindow();
    Present();
    NoteTiming("first-present");
  }

  void SetTextMode() override {
    Write(console_.TextMode());
    if (window_ == nullptr) return;
    if (!options_.keepWindow) return CloseWindow();
    ClearScreenAndDac();  // black until the show starts again
    Present();
  }

  void WaitRetrace() override { Reach(NextMultiple(Now(), TicksPerRetrace)); }

  void ScreenWritten() override {
    PlatformBase::ScreenWritten();
    // Shown at the next present, a palette change is not a new frame; an unseen frame
    // counts as shown when written, as on the virtual clock.
    if (CatchingUp()) {
      frameShownAt_ = Now();
    } else {
      newFrame_ = true;
    }
  }

  void LimitFrameRate() override {
    PresentIfChanged();
    Reach(FrameSlotEnd(Now(), frameShownAt_));
  }

  void PumpEvents() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    PresentIfChanged();
  }

  void IdleUntilMusicMoves() override {
    if (CatchingUp() && Jumped(MusicMoveEnd(Now(), Music()))) return;
    PresentIfChanged();
    auto rest = LongestIdle;
    const std::uint64_t heard = Music().HeardFrame();
    if (const auto next = Music().HeardRowEnd(2048)) {
      const auto until = microseconds((*next - heard) * 1'000'000 / MixRate);
      rest = std::clamp(duration_cast<milliseconds>(until), milliseconds(0), LongestIdle);
      if (rest == milliseconds(0)) rest = duration_cast<milliseconds>(until) + milliseconds(1);
    }
    std::this_thread::sleep_for(rest);
    PumpEvents();
  }

 private:
  [[noreturn]] void NoDisplay() {
    ExitProgram(1, "demo: no display to show the picture on (is DISPLAY set?)");
  }

  void Write(std::string_view text) {
    if (text.empty()) return;
    if (terminal_) std::fputs("\x1b[96m", stdout);  // light cyan, the show's text colour
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (terminal_) std::fputs("\x1b[0m", stdout);
    std::fflush(stdout);
  }

  void SetIcon() {
    const WindowLook& look = options_.look;
    if (look.iconPixels == nullptr) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(look.iconPixels), look.iconSide, look.iconSide, 32,
        4 * look.iconSide, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;  // a window without its icon still shows the show
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  // SDL falls back to drivers that show nothing; they are taken only when asked for.
  static bool RealDisplay() {
    const std::string driver = SDL_GetCurrentVideoDriver();
    return !(driver == "offscreen" || driver == "dummy") || std::getenv("SDL_VIDEODRIVER");
  }

  // The show's clock: from its start, the monotonic clock's; the jumping one before its
  // start moment.
  Ticks Now() const {
    if (CatchingUp()) return CatchUpMachine::Now();
    return std::chrono::duration_cast<TickDuration>(Clock::now() - start_).count();
  }

  // While catching up, a wait jumps to its end; the one that passes the start moment
  // starts the live clock there.
  bool Jumped(Ticks to) {
    return CatchUpMachine::Jumped(to, [this] {
      start_ = Clock::now() - std::chrono::duration_cast<Clock::duration>(TickDuration(Moment()));
      GoLive();
      Redraw();
    });
  }

  // The end of a wait: at once while catching up, else when the clock gets there.
  void Reach(Ticks to) {
    if (Jumped(to)) return;
    PresentIfChanged();
    std::this_thread::sleep_until(start_ +
                                  std::chrono::duration_cast<Clock::duration>(TickDuration(to)));
  }

  void OpenWindow() {
    // The window's pixels go straight to the display server, not through a 3D driver.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    {
      const QuietStderr quiet;
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) NoDisplay();
    }
    if (!RealDisplay()) NoDisplay();
    windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, DefaultWindowWidth,
                 DefaultWindowHeight};
    SDL_Rect place = windowed_;
    Uint32 screen = 0;
    if (!options_.window && SDL_GetDisplayBounds(0, &place) == 0) {
      screen = SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(options_.look.title, place.x, place.y, place.w, place.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | screen);
    if (window_ == nullptr) NoDisplay();
    if (screen != 0) SDL_ShowCursor(SDL_DISABLE);
    SetIcon();
    if (options_.caption) captions_.emplace();
    NoteTiming("window");
  }

  void CloseWindow() {
    if (window_ == nullptr) return;
    captions_.reset();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        PressKey(0x01);  // closing the window or Ctrl+C: Esc held down
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        Key(event.key);
        break;
      case SDL_WINDOWEVENT:
        Redraw();  // resized or exposed
        break;
      default:
        break;
    }
  }

  void Key(const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    const SDL_Scancode code = key.keysym.scancode;
    if (down && !key.repeat &&
        (code == SDL_SCANCODE_F11 ||
         (code == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT)))) {
      ToggleFullscreen();
    }
    bool extended = false;
    const std::uint8_t make = SetOneScanCode(code, extended);
    if (make == 0) return;
    if (extended) PressKey(0xE0);
    PressKey(down ? make : static_cast<std::uint8_t>(make | 0x80));
  }

  // The window is given the screen's size and back again by hand as well: with no window
  // manager to answer the request for the full screen, the window keeps its size.
  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (full) {
      SDL_SetWindowFullscreen(window_, 0);
      Place(windowed_);
    } else {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_Rect screen;
      if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) == 0) Place(screen);
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    Redraw();
  }

  void Place(const SDL_Rect& place) {
    SDL_SetWindowSize(window_, place.w, place.h);
    SDL_SetWindowPosition(window_, place.x, place.y);
  }

  void PresentIfChanged() {
    if (window_ == nullptr || CatchingUp()) return;
    if (!TakeChange() && !CatchingUpGently()) return;
    Present();
    if (std::exchange(newFrame_, false)) frameShownAt_ = Now();
    NoteTiming("present");
  }

  // The window's own surface, drawn by the CPU: no 3D driver to start or to feed.
  void Present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) {
      colours[i] = SDL_MapRGB(surface->format, DacLevelToByte(Dac()[3 * i]),
                              DacLevelToByte(Dac()[3 * i + 1]), DacLevelToByte(Dac()[3 * i + 2]));
    }
    if (surface->format->BytesPerPixel == 4) {
      if (SDL_LockSurface(surface) != 0) return;
      Scale(colours, surface->format, static_cast<std::uint32_t*>(surface->pixels),
            surface->pitch / 4, surface->w, surface->h);
      SDL_UnlockSurface(surface);
    } else {
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(surface->w) * surface->h);
      for (auto& c : colours) {
        std::uint8_t r, g, b;
        SDL_GetRGB(c, surface->format, &r, &g, &b);
        c = 0xFF000000u | r << 16 | g << 8 | b;
      }
      Scale(colours, nullptr, pixels.data(), surface->w, surface->w, surface->h);
      SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                        surface->w * 4, surface->format->format, surface->pixels, surface->pitch);
    }
    if (captions_) captions_->Draw(surface, options_.caption(Dac().data()));
    SDL_UpdateWindowSurface(window_);
  }

  // The palette's colours, or in the gentle mode each pixel's colour after the filter, in
  // the surface's format (or ARGB without one).
  void Scale(const std::array<std::uint32_t, 256>& colours, const SDL_PixelFormat* format,
             std::uint32_t* out, int pitch, int width, int height) {
    if (!gentle_) return scaler_.Draw(ScreenFrame().data(), colours, out, pitch, width, height);
    const std::uint8_t* rgb = Gently();
    gentlePixels_.resize(flash::Pixels);
    for (int i = 0; i < flash::Pixels; ++i) {
      const std::uint8_t* c = rgb + 3 * i;
      gentlePixels_[i] = format != nullptr ? SDL_MapRGB(format, c[0], c[1], c[2])
                                           : 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
    }
    scaler_.Draw(gentlePixels_.data(), out, pitch, width, height);
  }

  // The picture through the filter as the display shows it: never ahead of the clock, so
  // the filter's second is a second on the screen even when pictures come faster than the
  // refreshes (a show catching up after a late frame); a picture the display cannot take
  // before its next refresh is looked at again then.
  const std::uint8_t* Gently() {
    gentleRgb_.resize(flash::Pixels * 3);
    PaletteToRgb(ScreenFrame().data(), flash::Pixels, Dac().data(), gentleRgb_.data());
    gentle_->ShowAt(gentleRgb_.data(), Now());
    return gentle_->Last();
  }

  // A picture held back or not yet taken is due at the display's next refresh.
  bool CatchingUpGently() const {
    return gentle_ && gentle_->Due() && Now() >= gentle_->NextRefresh();
  }

  LiveOptions options_;
  std::optional<GentleDisplay> gentle_;
  std::vector<std::uint8_t> gentleRgb_;
  std::vector<std::uint32_t> gentlePixels_;
  Clock::time_point start_;  // where the show's clock stands at 0
  Ticks frameShownAt_ = 0;
  bool newFrame_ = false;
  bool terminal_;
  ConsoleLines console_;
  SDL_Window* window_ = nullptr;
  SDL_Rect windowed_{};  // where the window goes when it leaves the full screen
  SharpScaler scaler_;
  std::optional<CaptionOverlay> captions_;
};

}  // namespace

std::unique_ptr<Platform> MakeLivePlatform(const LiveOptions& options) {
  return std::make_unique<LivePlatform>(options);
}
