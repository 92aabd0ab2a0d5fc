/*
 * Writes PNG pictures into a directory made on construction. Screenshots takes them at asked times
 * and at a steady step; FrameDump takes one for each new version of the display. Each picture is
 * written under a temporary name and kept by renaming. The first failure is held in `error` for
 * the pass to read.
 */
#include "tools/render/screenshots.h"

#include <cstdio>
#include <filesystem>

#include "tools/render/temporary_files.h"

namespace {

void MakeDirectory(const std::string& directory) {
  std::error_code ignored;  // a folder that cannot be made shows up as a file that cannot
  std::filesystem::create_directories(directory, ignored);
}

// Under a temporary name, then renamed: a stop leaves whole pictures only.
std::string WritePicture(const std::string& path, const ShownScreen& shown, ScaledScreen* scaled) {
  OutputFile file(path);
  if (!file.error.empty()) return file.error;
  if (std::string problem = WriteScreenPng(file.Writing(), shown, scaled); !problem.empty()) {
    return file.Named(problem);
  }
  return file.Keep() ? "" : file.error;
}

}  // namespace

// Microseconds tell apart any two moments of the clock: a tick is 2.27 of them.
std::string PictureName(Ticks at) {
  char name[64];
  // Seconds with six decimals, zero-padded to eleven characters, so names sort by time: 3.5 s
  // gives t0003.500000.png.
  std::snprintf(name, sizeof name, "t%011.6f.png", static_cast<double>(at) / TicksPerSecond);
  return name;
}

Screenshots::Screenshots(std::string directory, std::vector<Ticks> at, std::optional<Ticks> every,
                         ShowSpan span, ScaledScreen* scaled)
    : directory_(std::move(directory)),
      at_(std::move(at)),
      taken_(at_.size(), false),
      every_(every),
      nextEvery_(span.from),
      span_(span),
      scaled_(scaled) {
  MakeDirectory(directory_);
}

void Screenshots::Shown(const ShownScreen& shown, Ticks from, Ticks to) {
  for (std::size_t i = 0; i < at_.size(); ++i) {
    // A time is taken only once, when it falls in [from, to), the ticks this screen stayed shown.
    if (!taken_[i] && at_[i] >= from && at_[i] < to && span_.Contains(at_[i])) {
      Take(shown, at_[i]);
      taken_[i] = true;
    }
  }
  // Several steps may fall within one stretch, each pictured from the same screen; the loop stops
  // at the span's end.
  for (; every_ && nextEvery_ < to && span_.Contains(nextEvery_); nextEvery_ += *every_) {
    Take(shown, nextEvery_);
  }
}

std::vector<Ticks> Screenshots::Missed() const {
  std::vector<Ticks> missed;
  for (std::size_t i = 0; i < at_.size(); ++i) {
    if (!taken_[i]) missed.push_back(at_[i]);
  }
  return missed;
}

void Screenshots::Take(const ShownScreen& shown, Ticks at) {
  const std::string problem = WritePicture(directory_ + "/" + PictureName(at), shown, scaled_);
  if (!problem.empty() && error.empty()) error = problem;
}

FrameDump::FrameDump(std::string directory, ShowSpan span, ScaledScreen* scaled)
    : directory_(std::move(directory)), span_(span), scaled_(scaled) {
  MakeDirectory(directory_);
}

void FrameDump::Shown(const ShownScreen& shown, Ticks from, Ticks to) {
  const Ticks at = std::max(from, span_.from);
  // A picture is written only when the display changed since the last one; a stretch starting
  // before the span is stamped at the span's start.
  if (written_ == shown.version || at >= to || !span_.Contains(at)) return;
  written_ = shown.version;
  const std::string problem = WritePicture(directory_ + "/" + PictureName(at), shown, scaled_);
  if (!problem.empty() && error.empty()) error = problem;
}
