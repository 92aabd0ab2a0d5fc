/*
 * Feeds a span's screen pictures to a flash counter at the display's refresh frames and prints the
 * runs it finds over the limit. It also reads 320x200 RGB pictures from a file descriptor,
 * including video frames that an ffmpeg child decodes into a pipe. Shown turns screen times into
 * frame numbers counted from the span's start, and Print maps frames back to times and scene
 * names.
 */
#include "tools/render/flash_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "tools/render/video/process.h"

namespace {

double Seconds(Ticks t) {
  return static_cast<double>(t) / TicksPerSecond;
}

double FlashesASecond(int transitions) {
  // Two transitions, on and off, make one flash.
  return transitions / 2.0;
}

}  // namespace

void FlashReport::Shown(const ShownScreen& shown, Ticks from, Ticks to) {
  const Ticks start = std::max(from, span_.from);
  // Rounds up to the first refresh at or after start: with TicksPerRetrace 10, a span start of 0
  // and from 21, frame is 3 and at is 30.
  const std::int64_t frame = (start - span_.from + TicksPerRetrace - 1) / TicksPerRetrace;
  const Ticks at = span_.from + frame * TicksPerRetrace;
  // Skipped when the picture is gone before that refresh, lies outside the span, or is the version
  // already sampled, so the counter gets each version once, at its first refresh.
  if (at >= to || !span_.Contains(at) || sampled_ == shown.version) return;
  sampled_ = shown.version;
  ScreenRgb(shown, rgb_.data());
  Sample(rgb_.data(), frame);
}

void FlashReport::Sample(const std::uint8_t* rgb, std::int64_t frame) {
  counter_.Sample(rgb, frame);
}

void FlashReport::Print(std::ostream& out, const Scenes& scenes) const {
  const auto time = [&](std::int64_t frame) { return span_.from + frame * TicksPerRetrace; };
  std::set<std::string> named;
  double total = 0;
  const std::vector<flash::OverRun> runs = counter_.Runs();
  char line[512];
  for (const flash::OverRun& run : runs) {
    const Ticks from = time(run.first), to = time(run.last);
    const std::string name = scenes(from, to);
    named.insert(name);
    // Each run adds the time from its first to its last frame to the total.
    total += Seconds(to - from);
    std::snprintf(line, sizeof line, "%s %.2f s to %.2f s: %.1f flashes a second at worst (%s)\n",
                  name.c_str(), Seconds(from), Seconds(to), FlashesASecond(run.worstTransitions),
                  run.kind == flash::Red ? "red" : "general");
    out << line;
  }
  const double worst = FlashesASecond(counter_.WorstTransitions());
  if (runs.empty()) {
    std::snprintf(line, sizeof line,
                  "flash report: nothing over the limit, at worst %.1f flashes a second\n", worst);
  } else {
    std::snprintf(line, sizeof line,
                  "flash report: %zu over the limit in %zu scene%s, %.2f s in all, at worst %.1f "
                  "flashes a second\n",
                  runs.size(), named.size(), named.size() == 1 ? "" : "s", total, worst);
  }
  out << line;
}

void ReadPictures(int fd, const std::function<bool(const std::uint8_t* rgb)>& picture) {
  std::vector<std::uint8_t> rgb(flash::Pixels * 3);
  std::size_t filled = 0;
  for (;;) {
    const ssize_t got = read(fd, rgb.data() + filled, rgb.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    // End of file or an error ends the reading; a picture cut short at the end is dropped.
    if (got <= 0) return;
    filled += static_cast<std::size_t>(got);
    if (filled < rgb.size()) continue;
    filled = 0;
    if (!picture(rgb.data())) return;
  }
}

std::string ReadVideoFrames(const std::string& path,
                            const std::function<void(const std::uint8_t* rgb)>& frame) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::string("no pipe: ") + std::strerror(errno);
  Process ffmpeg("ffmpeg reading " + path, [&] {
    // dup2 gives the copy on standard output no close-on-exec flag, so of the pipe's ends only it
    // survives the exec.
    dup2(fds[1], STDOUT_FILENO);
    const char* argv[] = {"ffmpeg", "-nostdin",   "-v",       "error",
                          "-i",     path.c_str(), "-vf",      "fps=70,scale=320:200:flags=area",
                          "-f",     "rawvideo",   "-pix_fmt", "rgb24",
                          "-",      nullptr};
    execvp(argv[0], const_cast<char* const*>(argv));
    return 127;
  });
  // The parent's copy of the write end must go, or the reading below would never see end of file.
  close(fds[1]);
  if (!ffmpeg.Running()) {
    close(fds[0]);
    return std::string("ffmpeg did not start: ") + std::strerror(errno);
  }
  ReadPictures(fds[0], [&](const std::uint8_t* rgb) {
    frame(rgb);
    return true;
  });
  close(fds[0]);
  const int status = ffmpeg.Wait();
  if (status != 0) return "ffmpeg reading " + path + " " + HowEnded(status);
  return {};
}
