#pragma once
// PNG pictures of what is on display: at chosen times or at a steady interval (Screenshots),
// or one for every frame presented (FrameDump).

#include <optional>
#include <string>
#include <vector>

#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

class Screenshots {
 public:
  // At the times `at`, or every `every` ticks from the start of the span. scaled: null for
  // 320x200 pictures.
  Screenshots(std::string directory, std::vector<Ticks> at, std::optional<Ticks> every,
              ShowSpan span, ScaledScreen* scaled);
  // Pictures every time from `from` until `to` that the screen was shown.
  void Shown(const ShownScreen& shown, Ticks from, Ticks to);
  // Times asked for that the show never reached inside the span, for the report.
  std::vector<Ticks> Missed() const;
  std::string error;

 private:
  void Take(const ShownScreen& shown, Ticks at);

  std::string directory_;
  std::vector<Ticks> at_;
  std::vector<bool> taken_;
  std::optional<Ticks> every_;
  Ticks nextEvery_;
  ShowSpan span_;
  ScaledScreen* scaled_;
};

class FrameDump {
 public:
  FrameDump(std::string directory, ShowSpan span, ScaledScreen* scaled);
  void Shown(const ShownScreen& shown, Ticks from, Ticks to);
  std::string error;

 private:
  std::string directory_;
  ShowSpan span_;
  ScaledScreen* scaled_;
  std::optional<std::uint64_t> written_;  // the version last written
};

// The name of a picture: its time in seconds, in a width that sorts.
std::string PictureName(Ticks at);
