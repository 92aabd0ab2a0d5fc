/*
 * Measures how far the gentle mode's pictures and ffmpeg's photosensitivity filter each move away
 * from the show's pictures, and counts flashes in all three. Shown produces the show's picture at
 * every refresh of the span; Frame compares it with the gentle picture, samples the counters and
 * pipes it to ffmpeg, while a reader thread pairs each filtered picture with the oldest one sent.
 * Finish, which Print calls first, ends ffmpeg and the thread before the tables are printed.
 */
#include "tools/render/gentle_figures.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t PictureBytes = flash::Pixels * 3;

// Repeats partial writes until every byte is out; a write of nothing, or an error other than an
// interruption, gives false.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// A scene's (or the span's) pictures against the show's.
struct Sum {
  std::int64_t pictures = 0, pixels = 0;
  double squaredError = 0;

  void Add(const PictureChange& change) {
    ++pictures;
    pixels += change.pixels;
    squaredError += change.squaredError;
  }
  void Add(const Sum& sum) {
    pictures += sum.pictures;
    pixels += sum.pixels;
    squaredError += sum.squaredError;
  }
  std::string Changed() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%",
                  100.0 * static_cast<double>(pixels) /
                      static_cast<double>(std::max<std::int64_t>(pictures * flash::Pixels, 1)));
    return text;
  }
  std::string Psnr() const {
    if (squaredError == 0) return "identical";
    const double levels = static_cast<double>(pictures) * flash::Pixels * 3;
    char text[32];
    // PSNR with the mean squared error taken over every colour level: a mean of 1 gives 10 log10
    // 65025, about 48.1 dB.
    std::snprintf(text, sizeof text, "%.1f dB",
                  10 * std::log10(255.0 * 255.0 * levels / squaredError));
    return text;
  }
};

}  // namespace

PictureChange ChangeBetween(const std::uint8_t* a, const std::uint8_t* b) {
  PictureChange change;
  std::int64_t squares = 0;
  for (int p = 0; p < flash::Pixels; ++p) {
    bool differs = false;
    for (int c = 0; c < 3; ++c) {
      const int d = a[3 * p + c] - b[3 * p + c];
      // Each square is at most 255 squared, and the sum is 64-bit so a whole picture cannot
      // overflow it.
      squares += d * d;
      differs |= d != 0;
    }
    change.pixels += differs;
  }
  change.squaredError = static_cast<double>(squares);
  return change;
}

GentleFigures::GentleFigures(ShowSpan span)
    : span_(span),
      firstRefresh_((span.from + TicksPerRetrace - 1) / TicksPerRetrace),
      showFlashes_(span),
      gentleFlashes_(span),
      filterFlashes_(span) {
  int in[2], out[2];
  error_ = MakePipes(in, out);
  if (!error_.empty()) return;
  // The show's exact pictures in, lossless both ways: the filter alone changes them.
  ffmpeg_ = Process("ffmpeg's photosensitivity filter", [&] {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    const char* argv[] = {"ffmpeg", "-nostdin", "-v",       "error",
                          "-f",     "rawvideo", "-pix_fmt", "rgb24",
                          "-s",     "320x200",  "-r",       "70",
                          "-i",     "pipe:0",   "-vf",      "photosensitivity",
                          "-f",     "rawvideo", "-pix_fmt", "rgb24",
                          "pipe:1", nullptr};
    execvp(argv[0], const_cast<char* const*>(argv));
    return 127;
  });
  // The parent closes the child's ends so that end of file can pass each way once one side closes.
  close(in[0]);
  close(out[1]);
  toFfmpeg_ = in[1];
  fromFfmpeg_ = out[0];
  if (!ffmpeg_.Running()) {
    error_ = std::string("ffmpeg did not start: ") + std::strerror(errno);
    return;
  }
  reader_ = std::thread([this] { ReadFiltered(); });
}

GentleFigures::~GentleFigures() {
  Finish();
}

void GentleFigures::Shown(const ShownScreen& shown, Ticks from, Ticks to) {
  if (version_ != shown.version) {
    version_ = shown.version;
    ScreenRgb(shown, rgb_.data());
  }
  display_.Shown(rgb_.data(), from, to, [&](const std::uint8_t* gentle, Ticks, Ticks end) {
    for (;;) {
      // Each Frame call adds one entry to gentle_, so the next refresh time moves one retrace on;
      // the loop stops at the end of this picture or of the span.
      const Ticks at =
          (firstRefresh_ + static_cast<std::int64_t>(gentle_.size())) * TicksPerRetrace;
      if (at >= end || !span_.Contains(at)) break;
      Frame(rgb_.data(), gentle);
    }
  });
}

void GentleFigures::Frame(const std::uint8_t* show, const std::uint8_t* gentle) {
  const auto frame = static_cast<std::int64_t>(gentle_.size());
  gentle_.push_back(ChangeBetween(show, gentle));
  showFlashes_.Sample(show, frame);
  gentleFlashes_.Sample(gentle, frame);
  if (toFfmpeg_ < 0) return;
  {
    const std::lock_guard lock(mutex_);
    // Queued before the write, so the reader thread, which may get the filtered picture as soon as
    // ffmpeg has it, always finds its match.
    waiting_.emplace_back(show, show + PictureBytes);
  }
  if (!WriteAll(toFfmpeg_, show, PictureBytes)) {
    const std::lock_guard lock(mutex_);
    if (error_.empty()) {
      error_ = std::string("ffmpeg's photosensitivity filter took no more pictures: ") +
               std::strerror(errno);
    }
    // After a failed write no more pictures go to ffmpeg, but the gentle figures and the counters
    // go on.
    close(toFfmpeg_);
    toFfmpeg_ = -1;
  }
}

void GentleFigures::ReadFiltered() {
  ReadPictures(fromFfmpeg_, [this](const std::uint8_t* rgb) {
    std::vector<std::uint8_t> show;
    {
      const std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        error_ = "ffmpeg's photosensitivity filter gave more pictures than it was given";
        // Returning false stops ReadPictures, which ends the reader thread.
        return false;
      }
      show = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Runs on the reader thread; filter_ and filterFlashes_ are read elsewhere only after Finish
    // has joined it.
    filterFlashes_.Sample(rgb, static_cast<std::int64_t>(filter_.size()));
    filter_.push_back(ChangeBetween(show.data(), rgb));
    return true;
  });
}

void GentleFigures::Finish() {
  if (std::exchange(finished_, true)) return;
  // Closing ffmpeg's input ends its stream, so it finishes and closes its output, which ends the
  // reader's loop; the reader is joined before its descriptor is closed.
  if (toFfmpeg_ >= 0) close(toFfmpeg_);
  toFfmpeg_ = -1;
  if (reader_.joinable()) reader_.join();
  if (fromFfmpeg_ >= 0) close(fromFfmpeg_);
  fromFfmpeg_ = -1;
  if (!ffmpeg_.Running()) return;
  const int status = ffmpeg_.Wait();
  const std::lock_guard lock(mutex_);
  // Its own end says more than the pipe it left.
  if (status != 0) {
    error_ = "ffmpeg's photosensitivity filter " + HowEnded(status);
  } else if (error_.empty() && filter_.size() != gentle_.size()) {
    error_ = "ffmpeg's photosensitivity filter gave " + std::to_string(filter_.size()) +
             " pictures of " + std::to_string(gentle_.size());
  }
}

std::string GentleFigures::Error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

void GentleFigures::Print(std::ostream& out, const Timeline& timeline) {
  Finish();
  const auto time = [&](std::size_t frame) {
    return (firstRefresh_ + static_cast<std::int64_t>(frame)) * TicksPerRetrace;
  };
  char line[256];
  const auto row = [&](const std::string& name, const Sum& gentle, const Sum& filter) {
    std::snprintf(line, sizeof line, "%-22s %8s %11s   %8s %11s\n", name.c_str(),
                  gentle.Changed().c_str(), gentle.Psnr().c_str(), filter.Changed().c_str(),
                  filter.Psnr().c_str());
    out << line;
  };
  out << "                       the gentle mode         ffmpeg's photosensitivity\n"
         "scene                  changed        PSNR    changed        PSNR\n";
  Sum allGentle, allFilter;
  for (const TimelineScene& scene : timeline.InSpan(span_)) {
    Sum gentle, filter;
    // Only frames that both lists reached are counted, so a short filter output shortens both
    // columns alike.
    for (std::size_t f = 0; f < gentle_.size() && f < filter_.size(); ++f) {
      if (time(f) < scene.start || time(f) >= scene.end) continue;
      gentle.Add(gentle_[f]);
      filter.Add(filter_[f]);
    }
    // Scenes with no pictures in the span get no row, and the all row sums only the rows printed.
    if (gentle.pictures == 0) continue;
    row(scene.name, gentle, filter);
    allGentle.Add(gentle);
    allFilter.Add(filter);
  }
  row("all", allGentle, allFilter);
  const auto scenes = [&](Ticks from, Ticks to) { return timeline.ScenesBetween(from, to); };
  out << "\nthe show:\n";
  showFlashes_.Print(out, scenes);
  out << "\nthe gentle mode:\n";
  gentleFlashes_.Print(out, scenes);
  out << "\nffmpeg's photosensitivity filter:\n";
  filterFlashes_.Print(out, scenes);
}
