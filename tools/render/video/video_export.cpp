#include "tools/render/video/video_export.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "tools/render/progress.h"
#include "tools/render/video/h264_splice.h"
#include "tools/render/video/nut_stream.h"

namespace {

constexpr unsigned MaxProcesses = 16;
// Pictures are gathered before they go to ffmpeg: most are repeats of a few bytes.
constexpr std::size_t WriteAtLeast = 1 << 20;

// Room for the MP4's index at the start of the file, so that players can begin before the
// end has come and ffmpeg need not move the whole file to put it there: at most this much a
// sample (size, time, chunk, key frame), for the video's frames and AAC's of 1024 samples.
std::int64_t IndexRoom(std::int64_t frames) {
  constexpr std::int64_t PerSample = 48, Fixed = 1 << 16;
  const std::int64_t audioFrames = frames * MixRate / RefreshRate / 1024 + 16;
  return Fixed + PerSample * (frames + audioFrames);
}

// Paths go to ffmpeg as file: URLs, so that none is read as an option or a protocol.
std::vector<std::string> MuxerArguments(const VideoJob& job) {
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
          // the pictures, one every 1/70 s
          "-f", "nut", "-i", "pipe:0",
          // the soundtrack, written before
          "-f", "wav", "-i", "file:" + job.wavPath, "-map", "0:v:0", "-map", "1:a:0", "-c:v",
          "copy",
          // AAC at 192 kbit/s by the encoder's fast coder: its default one would take a tenth
          // of the whole export's work
          "-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k", "-moov_size",
          std::to_string(IndexRoom(job.changes.frames)), "-f", "mp4", "file:" + job.path};
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string name = std::filesystem::temp_directory_path() / "demo-render-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::optional<std::vector<std::uint8_t>> ReadAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return std::nullopt;
  }
  std::filesystem::remove(path);
  return bytes;
}

// The processes' reports, as they come, kept until their segment's turn.
class Reports {
 public:
  Reports(int fd, std::size_t segments) : fd_(fd), errors_(segments) {}
  // What went wrong with the segment, empty when it is ready; waits for it.
  std::string Wait(std::size_t segment) {
    while (!errors_[segment]) {
      SegmentReport report;
      ssize_t n;
      while ((n = read(fd_, &report, sizeof report)) < 0 && errno == EINTR) {
      }
      if (n != sizeof report) return "an encoding process stopped";
      if (report.segment < 0 || static_cast<std::size_t>(report.segment) >= errors_.size()) {
        return "an encoding process sent a bad report";
      }
      report.error[sizeof report.error - 1] = '\0';
      errors_[static_cast<std::size_t>(report.segment)] = report.error;
    }
    return *errors_[segment];
  }

 private:
  int fd_;
  std::vector<std::optional<std::string>> errors_;
};

class Splice {
 public:
  Splice(const VideoJob& job, const SegmentWork& work, int reports)
      : job_(job),
        work_(work),
        reports_(reports, work.segments.size()),
        muxer_(MuxerArguments(job)),
        nut_("H264", job.size.width, job.size.height, RefreshRate) {
    if (Progress::Wanted()) {
      progress_.emplace("video", job.span.from, VideoGrid(job.span).TimeOf(job.changes.frames));
    }
  }

  std::string Run() {
    h264::Bytes header = nut_.Header();
    if (!Write(header)) return muxer_.error;
    try {
      for (std::size_t k = 0; k < work_.segments.size(); ++k) {
        if (std::string error = Segment(k); !error.empty()) return error;
      }
    } catch (const h264::StreamError& e) {
      return std::string("cannot put the encoded pictures in order: ") + e.what();
    }
    if (!muxer_.Finish()) return muxer_.error;
    return {};
  }

 private:
  std::string Segment(std::size_t k) {
    if (std::string error = reports_.Wait(k); !error.empty()) return error;
    const auto stream = ReadAndRemove(SegmentPath(work_.folder, k));
    if (!stream) return "cannot read the encoded segment " + SegmentPath(work_.folder, k);
    const std::vector<h264::Picture> pictures = h264::Pictures(*stream);
    const ::Segment segment = work_.segments[k];
    std::size_t next = 0;
    h264::Bytes out, picture;
    for (std::int64_t frame = segment.first; frame < segment.end; ++frame) {
      while (changed_ != job_.changes.changed.end() && *changed_ < frame) ++changed_;
      const bool encoded =
          Encodes(frame, changed_ != job_.changes.changed.end() && *changed_ == frame);
      if (encoded && next == pictures.size()) {
        return "the encoder made fewer pictures than the screen has changes";
      }
      picture.clear();
      const bool key = encoded && h264::IsKey(pictures[next]);
      if (encoded) {
        splicer_.Encoded(pictures[next++], picture);
      } else {
        splicer_.Repeat(picture);
      }
      const h264::Bytes header = nut_.FrameHeader(frame, picture.size(), key);
      out.insert(out.end(), header.begin(), header.end());
      out.insert(out.end(), picture.begin(), picture.end());
      if (out.size() >= WriteAtLeast && !Write(out)) return muxer_.error;
    }
    if (next != pictures.size())
      return "the encoder made more pictures than the screen has changes";
    if (!Write(out)) return muxer_.error;
    if (progress_) progress_->Reached(VideoGrid(job_.span).TimeOf(segment.end));
    return {};
  }

  bool Write(h264::Bytes& out) {
    const bool written = muxer_.Write(out.data(), out.size());
    out.clear();
    return written;
  }

  const VideoJob& job_;
  const SegmentWork& work_;
  Reports reports_;
  ChildProcess muxer_;
  NutStream nut_;
  h264::GridSplicer splicer_;
  std::vector<std::int64_t>::const_iterator changed_ = job_.changes.changed.begin();
  std::optional<Progress> progress_;
};

unsigned Processes() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, MaxProcesses);
}

}  // namespace

std::string ExportVideo(const VideoJob& job,
                        const std::function<int(const SegmentWork&)>& runWorker) {
  if (job.changes.frames == 0) return "the show has no frame between --from and --to";
  TemporaryFolder folder;
  if (folder.Path().empty()) return "cannot make a temporary folder for the video";
  const unsigned processes = Processes();
  SegmentWork work{.segments = PlanSegments(job.changes, static_cast<int>(processes)),
                   .changes = job.changes,
                   .folder = folder.Path(),
                   .size = job.size,
                   .span = job.span,
                   .encoding = job.encoding};
  int queue[2], reports[2];
  if (pipe2(queue, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + strerror(errno);
  if (pipe2(reports, O_CLOEXEC) != 0) {
    close(queue[0]);
    close(queue[1]);
    return std::string("cannot make a pipe: ") + strerror(errno);
  }
  // The whole queue fits in the pipe: the processes take from it in order.
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(work.segments.size()); ++k) {
    (void)!write(queue[1], &k, sizeof k);
  }
  close(queue[1]);
  work.queue = queue[0];
  work.reports = reports[1];

  std::cout.flush();
  std::cerr.flush();
  std::vector<pid_t> workers;
  for (unsigned p = 0; p < processes; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(reports[0]);
      _exit(runWorker(work));
    }
    if (pid > 0) workers.push_back(pid);
  }
  // Only the processes hold the ends they use: the reports end when they all have.
  close(queue[0]);
  close(reports[1]);
  std::string error = workers.empty() ? std::string("cannot start the encoding processes")
                                      : Splice(job, work, reports[0]).Run();
  if (!error.empty()) {
    for (const pid_t pid : workers) kill(pid, SIGTERM);
  }
  for (const pid_t pid : workers) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close(reports[0]);
  return error;
}
