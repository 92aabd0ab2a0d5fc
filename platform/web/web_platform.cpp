#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/dac_colour.h"
#include "platform/on_demand_output.h"
#include "platform/program_exit.h"
#include "platform/row_table_song.h"

namespace {

// The page's side, DemoPage in web/lifecycle.js.
EM_JS(double, PageClock, (), { return DemoPage.clock(); });
EM_JS(int, PageReady, (), { return DemoPage.ready() ? 1 : 0; });
EM_JS(int, PageJumpAsked, (), { return DemoPage.jumpAsked() ? 1 : 0; });
EM_JS(void, PageGoLive, (double seconds), { DemoPage.goLive(seconds); });
EM_JS(void, PageStopSound, (), { DemoPage.stopSound(); });
EM_JS(void, PageWrite, (const char* text, int length),
      { DemoPage.write(HEAPU8.subarray(text, text + length)); });
EM_JS(void, PageGraphics, (int on), { DemoPage.graphics(on != 0); });
EM_JS(void, PagePresent,
      (const unsigned char* screen, const unsigned char* dac, const char* caption),
      { DemoPage.present(screen, dac, UTF8ToString(caption)); });
EM_JS(void, PagePresentRgb, (const unsigned char* rgb, const char* caption),
      { DemoPage.presentRgb(rgb, UTF8ToString(caption)); });
EM_JS(int, PageGentle, (), { return DemoPage.gentle() ? 1 : 0; });
EM_JS(int, PageNextKey, (), { return DemoPage.nextKey(); });
EM_JS(double, PageMilliseconds, (), { return performance.now(); });
EM_JS(void, PageScene, (const char* name, double seconds, int position, int row),
      { DemoPage.scene(UTF8ToString(name), seconds, position, row); });

// While it catches up, the page gets a moment this often to stay alive.
constexpr double BreathMilliseconds = 100;
// Longest rest live: a music wait ends this soon, so that Esc is seen soon, and every wait
// looks at the page's switch of the gentle mode this often.
constexpr Ticks LongestIdle = 10 * TicksPerMillisecond;
// How late a busy page (its drawing runs between the show's waits) may wake a wait: a
// delay that follows a wait so soon counts from where that wait was to end, so that a
// fade's 63 steps keep their length and the scenes keep to the music.
constexpr Ticks TimerSlack = 4 * TicksPerFrameSlot;

// The music kit's output: the soundtrack the page plays, which stops with the song.
class SoundtrackOutput : public OnDemandOutput {
 public:
  explicit SoundtrackOutput(Clock clock) : OnDemandOutput(std::move(clock), nullptr) {}
  void Play(Song* song) override {
    OnDemandOutput::Play(song);
    if (song == nullptr) PageStopSound();
  }
};

}  // namespace

WebPlatform::WebPlatform(WebStart start, std::vector<MusicStamp> rows, ShownCaptionOf caption)
    : PlatformBase(DataFolders{"/data"},
                   std::make_unique<MusicKit>(
                       std::make_unique<SoundtrackOutput>([this] {
                         return static_cast<std::uint64_t>(Now() / TicksPerAudioFrame);
                       }),
                       nullptr,
                       [rows = std::move(rows)](const std::vector<std::uint8_t>&) {
                         return std::make_unique<RowTableSong>(rows);
                       })),
      start_(start),
      caption_(std::move(caption)),
      catchUp_(start.at) {}

// The music kit is closed while the clock it reads is still here.
WebPlatform::~WebPlatform() {
  Music().CloseEverything();
}

Ticks WebPlatform::Now() {
  if (!catchUp_.Live()) return catchUp_.Now();
  if (live_) now_ = std::max(now_, static_cast<Ticks>(std::llround(PageClock() * TicksPerSecond)));
  return now_;
}

void WebPlatform::WriteConsole(std::string_view text) {
  const std::string out = console_.Write(text);
  PageWrite(out.data(), static_cast<int>(out.size()));
}

void WebPlatform::Delay(unsigned milliseconds) {
  const Ticks now = Now();
  Reach(DelayEnd(now - reached_ <= TimerSlack ? reached_ : now, milliseconds));
}

// The frame goes to the page at the next wait, at once: it counts as shown now.
void WebPlatform::ScreenWritten() {
  PlatformBase::ScreenWritten();
  frameShownAt_ = Now();
}

void WebPlatform::SetGraphicsMode() {
  graphics_ = true;
  ClearScreenAndDac();
  if (live_) PageGraphics(1);
}

void WebPlatform::SetTextMode() {
  const std::string out = console_.TextMode();
  PageWrite(out.data(), static_cast<int>(out.size()));
  graphics_ = false;
  PageGraphics(0);
}

void WebPlatform::PumpEvents() {
  for (int code; (code = PageNextKey()) >= 0;) PressKey(static_cast<std::uint8_t>(code));
}

// Noted on the page as demo-render notes its timeline: the clock and the place heard.
void WebPlatform::SceneStarted(const char* name) {
  // A moment past the show's end: the show ends as it does, but not before the person asked
  // to see it, as a show that went live would.
  if (name == nullptr && !catchUp_.Live() && !start_.still) AwaitTheGo();
  scene_ = name != nullptr ? name : "";
  const MusicStamp heard = Music().HeardStamp();
  PageScene(scene_.c_str(), static_cast<double>(Now()) / TicksPerSecond, heard.order, heard.row);
}

void WebPlatform::IdleUntilMusicMoves() {
  const Ticks now = Now();
  const Ticks to = MusicMoveEnd(now, Music());
  Reach(live_ ? std::min(to, now + LongestIdle) : to);
}

void WebPlatform::Reach(Ticks to) {
  reached_ = to;
  const Ticks from = catchUp_.Now();
  const bool jumped = catchUp_.Jumped(to, [this, from, to] {
    now_ = catchUp_.Now();
    FeedGently(from, to);
    if (start_.still) ShowStill();
    GoLive();
  });
  if (jumped) {
    FeedGently(from, to);
    Breathe();
    return;
  }
  if (TakeChange()) Present();
  for (Ticks now; (now = Now()) < to;) {
    LeaveIfAnotherMomentAsked();
    // A switch of the gentle mode shows at once; a filtered picture that lags the show's
    // is looked at again at the next refresh.
    const bool filtering = gentle_.has_value();
    const bool due = filtering && gentle_->Due();
    if (Gentle() != filtering || (due && now >= gentle_->NextRefresh())) {
      Present();
      continue;
    }
    const Ticks until = std::min({to, now + LongestIdle, due ? gentle_->NextRefresh() : to});
    const Ticks rest = (until - now + TicksPerMillisecond - 1) / TicksPerMillisecond;
    emscripten_sleep(static_cast<unsigned>(rest));
  }
}

// Waits for the person's click and the soundtrack, then plays it from the clock's moment.
void WebPlatform::GoLive() {
  AwaitTheGo();
  PageGoLive(static_cast<double>(now_) / TicksPerSecond);
  live_ = true;
  if (graphics_) PageGraphics(1);
  TakeChange();
  Present();
}

void WebPlatform::AwaitTheGo() {
  for (LeaveIfAnotherMomentAsked(); PageReady() == 0; LeaveIfAnotherMomentAsked()) {
    emscripten_sleep(20);
  }
}

void WebPlatform::ShowStill() {
  PageGraphics(graphics_ ? 1 : 0);
  TakeChange();
  Present();
  for (;;) emscripten_sleep(60000);
}

void WebPlatform::Present() {
  if (!Gentle()) {
    PagePresent(ScreenMemory(), Dac().data(), caption_(Dac().data()));
    return;
  }
  // The picture of the start moment, taken on the way there, is the first one shown.
  if (std::exchange(momentDue_, false)) {
    PresentGently(momentPicture_.data());
    return;
  }
  MakeRgb();
  PresentGently(gentle_->ShowAt(rgb_.data(), Now()));
}

void WebPlatform::PresentGently(const std::uint8_t* picture) {
  if (picture != nullptr) PagePresentRgb(shown_ = picture, caption_(Dac().data()));
}

bool WebPlatform::Gentle() {
  const bool asked = PageGentle() != 0;
  if (asked && !gentle_) gentle_.emplace();
  if (!asked) {
    gentle_.reset();
    momentDue_ = false;
    shown_ = nullptr;
  }
  return asked;
}

// Each wait on the jumping clock, as demo-render's virtual clock shows it.
void WebPlatform::FeedGently(Ticks from, Ticks to) {
  if (!Gentle()) return;
  MakeRgb();
  const Ticks moment = catchUp_.Moment();
  gentle_->Shown(rgb_.data(), from, to, [&](const std::uint8_t* picture, Ticks start, Ticks end) {
    if (start <= moment && moment < end) {
      momentPicture_.assign(picture, picture + flash::Pixels * 3);
      momentDue_ = true;
    }
  });
}

// Once for each picture: the show may write the screen before it says so.
void WebPlatform::MakeRgb() {
  const auto* screen = ScreenFrame().data();
  if (!rgb_.empty() && std::memcmp(rgbOf_.data(), screen, flash::Pixels) == 0 &&
      std::memcmp(rgbOf_.data() + flash::Pixels, Dac().data(), Dac().size()) == 0) {
    return;
  }
  std::memcpy(rgbOf_.data(), screen, flash::Pixels);
  std::memcpy(rgbOf_.data() + flash::Pixels, Dac().data(), Dac().size());
  rgb_.resize(flash::Pixels * 3);
  PaletteToRgb(screen, flash::Pixels, Dac().data(), rgb_.data());
}

const std::uint8_t* WebPlatform::GentlePicture() const {
  return shown_;
}

void WebPlatform::Breathe() {
  const double now = PageMilliseconds();
  if (now - lastBreath_ < BreathMilliseconds) return;
  emscripten_sleep(0);
  lastBreath_ = PageMilliseconds();
  LeaveIfAnotherMomentAsked();
}

// The person asked for another moment of the show: this run ends quietly, and the entry
// point starts the next one there.
void WebPlatform::LeaveIfAnotherMomentAsked() {
  if (PageJumpAsked() != 0) ExitProgram(0);
}
