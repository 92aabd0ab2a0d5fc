#include "platform/native/live_platform.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/console_lines.h"
#include "platform/dac_colour.h"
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

constexpr int DefaultWindowWidth = 960;
constexpr int DefaultWindowHeight = 720;
// Longest sleep between two looks at the window while a music wait rests.
constexpr auto LongestIdle = milliseconds(10);

std::uint8_t DacLevelToByte(std::uint8_t level) {
  return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

class LivePlatform : public PlatformBase {
 public:
  explicit LivePlatform(const WindowLook& look)
      : PlatformBase(
            FoldersBesideProgram(".", RunningProgram()),
            std::make_unique<MusicKit>(MakeSdlAudioOutput(), MakeSilentOutput(), LoadModule)),
        look_(look),
        start_(Clock::now()),
        terminal_(isatty(STDOUT_FILENO) != 0),
        console_(terminal_) {}

  ~LivePlatform() override { SetTextMode(); }

  void WriteConsole(std::string_view text) override { Write(console_.Write(text)); }

  void Delay(unsigned ms) override {
    const auto until = Clock::now() + milliseconds(ms);
    PresentIfChanged();
    std::this_thread::sleep_until(until);
  }

  void SetGraphicsMode() override {
    NoteTiming("graphics-mode");
    ClearScreenAndDac();
    // The window's pixels go straight to the display server, not through a 3D driver.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    {
      const QuietStderr quiet;
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) NoDisplay();
    }
    if (!RealDisplay()) NoDisplay();
    window_ = SDL_CreateWindow(look_.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               DefaultWindowWidth, DefaultWindowHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) NoDisplay();
    SetIcon();
    NoteTiming("window");
    Present();
    NoteTiming("first-present");
  }

  void SetTextMode() override {
    Write(console_.TextMode());
    if (window_ == nullptr) return;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void WaitRetrace() override {
    PresentIfChanged();
    SleepUntilBoundary(Clock::duration(std::chrono::nanoseconds(1'000'000'000 / RefreshRate)));
  }

  void ScreenWritten() override {
    PlatformBase::ScreenWritten();
    newFrame_ = true;  // shown at the next present, a palette change is not a new frame
  }

  void LimitFrameRate() override {
    PresentIfChanged();
    std::this_thread::sleep_until(frameShownAt_ + milliseconds(FrameSlotMilliseconds));
  }

  void PumpEvents() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    PresentIfChanged();
  }

  void IdleUntilMusicMoves() override {
    PresentIfChanged();
    auto rest = LongestIdle;
    const std::uint64_t heard = Music().HeardFrame();
    if (const auto next = Music().NextChangeFrame(2048)) {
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
    if (look_.iconPixels == nullptr) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(look_.iconPixels), look_.iconSide, look_.iconSide, 32,
        4 * look_.iconSide, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;  // a window without its icon still shows the show
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  // SDL falls back to drivers that show nothing; they are taken only when asked for.
  static bool RealDisplay() {
    const std::string driver = SDL_GetCurrentVideoDriver();
    return !(driver == "offscreen" || driver == "dummy") || std::getenv("SDL_VIDEODRIVER");
  }

  void SleepUntilBoundary(Clock::duration period) {
    const auto elapsed = Clock::now() - start_;
    std::this_thread::sleep_until(start_ + (elapsed / period + 1) * period);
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

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    Redraw();
  }

  void PresentIfChanged() {
    if (window_ != nullptr && TakeChange()) {
      Present();
      if (std::exchange(newFrame_, false)) frameShownAt_ = Clock::now();
      NoteTiming("present");
    }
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
      scaler_.Draw(ScreenFrame().data(), colours, static_cast<std::uint32_t*>(surface->pixels),
                   surface->pitch / 4, surface->w, surface->h);
      SDL_UnlockSurface(surface);
    } else {
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(surface->w) * surface->h);
      for (auto& c : colours) {
        std::uint8_t r, g, b;
        SDL_GetRGB(c, surface->format, &r, &g, &b);
        c = 0xFF000000u | r << 16 | g << 8 | b;
      }
      scaler_.Draw(ScreenFrame().data(), colours, pixels.data(), surface->w, surface->w,
                   surface->h);
      SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                        surface->w * 4, surface->format->format, surface->pixels, surface->pitch);
    }
    SDL_UpdateWindowSurface(window_);
  }

  WindowLook look_;
  Clock::time_point start_;
  Clock::time_point frameShownAt_;
  bool newFrame_ = false;
  bool terminal_;
  ConsoleLines console_;
  SDL_Window* window_ = nullptr;
  SharpScaler scaler_;
};

}  // namespace

std::unique_ptr<Platform> MakeLivePlatform(const WindowLook& look) {
  return std::make_unique<LivePlatform>(look);
}
