// The show's entry point in the browser: the show on the web machine, from the moment the
// page's address asks for, then again from where the person asks (the start after the end,
// or another moment at any time).

#include <emscripten.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gfx/captions.h"
#include "platform/music_kit.h"
#include "platform/row_table_song.h"
#include "platform/web/web_platform.h"
#include "show/show.h"

namespace {

EM_JS(double, PageStartSeconds, (), { return DemoPage.startSeconds(); });
EM_JS(int, PageStill, (), { return DemoPage.still() ? 1 : 0; });
EM_JS(void, PageEnded, (int code), { DemoPage.ended(code); });
EM_JS(double, PageNextStart, (), { return DemoPage.nextStart(); });
// `asked`: the moment the link asks for is not in the show; else something failed.
EM_JS(void, PageFail, (const char* line, int asked),
      { DemoPage.fail(UTF8ToString(line), asked > 0); });

constexpr const char* RowTablePath = "/data/soundtrack.rows";

std::unique_ptr<WebPlatform> machine;

Ticks TicksOf(double seconds) {
  return std::llround(seconds * TicksPerSecond);
}

std::vector<MusicStamp> ReadRows() {
  std::ifstream in(RowTablePath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return ParseRowTable(text.str());
}

}  // namespace

// What the page's demoStatus() and demoFrame() report, and what it is told of the show.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* web_scene() {
  return machine ? machine->Scene().c_str() : "";
}
EMSCRIPTEN_KEEPALIVE int web_position() {
  return machine ? machine->Music().LastInformation().Position : 0;
}
EMSCRIPTEN_KEEPALIVE int web_row() {
  return machine ? machine->Music().LastInformation().Row : 0;
}
EMSCRIPTEN_KEEPALIVE double web_time() {
  return machine ? static_cast<double>(machine->Now()) / TicksPerSecond : 0;
}
EMSCRIPTEN_KEEPALIVE const unsigned char* web_screen() {
  return machine ? machine->ScreenFrame().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE const unsigned char* web_dac() {
  return machine ? machine->Dac().data() : nullptr;
}
// The gentle mode's picture on display (320x200 RGB), or null with the mode off.
EMSCRIPTEN_KEEPALIVE const unsigned char* web_gentle_picture() {
  return machine ? machine->GentlePicture() : nullptr;
}
// The latest moment the page's address may ask for.
EMSCRIPTEN_KEEPALIVE int web_latest_moment() {
  return LatestMomentSeconds;
}
}

int main() {
  const std::vector<MusicStamp> rows = ReadRows();
  if (rows.empty()) {
    PageFail("demo: the soundtrack's table of rows is missing or damaged", 0);
    return 1;
  }
  const double at = PageStartSeconds();
  if (at > LatestMomentSeconds) {
    const std::string line =
        "demo: the show has no moment past " + std::to_string(LatestMomentSeconds) + " s to show";
    PageFail(line.c_str(), 1);
    return 1;
  }
  WebStart start{.at = TicksOf(at), .still = PageStill() != 0};
  for (;;) {
    machine.reset();
    machine = std::make_unique<WebPlatform>(start, rows, ShownCaption);
    SetMachine(machine.get());
    const int code = RunShow();
    if (start.still && code == 0) {
      // A still's show ends only when its moment lies past the end.
      std::ostringstream line;
      line << "demo: no picture at " << at << " s: the show ends before it";
      PageFail(line.str().c_str(), 1);
      return 1;
    }
    double next = PageNextStart();
    if (next < 0) {
      PageEnded(code);
      while ((next = PageNextStart()) < 0) emscripten_sleep(50);
    }
    start = {.at = TicksOf(next)};
  }
}
