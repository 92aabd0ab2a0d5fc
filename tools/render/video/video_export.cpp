#include "tools/render/video/video_export.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tools/render/stop_signals.h"
#include "tools/render/temporary_files.h"
#include "tools/render/video/export_processes.h"
#include "tools/render/video/h264_splice.h"
#include "tools/render/video/mp4_tracks.h"
#include "tools/render/video/nut_stream.h"
#include "tools/render/video/video_metadata.h"

namespace {

// Pictures are gathered before they go to ffmpeg: most are repeats of a few bytes.
constexpr std::size_t WriteAtLeast = 1 << 20;

// Room for the MP4's index at the start of the file, so that players can begin before the
// end has come and ffmpeg need not move the whole file to put it there: at most this much a
// sample (size, time, chunk, key frame), for the video's frames and AAC's of 1024 samples.
std::int64_t IndexRoom(std::int64_t frames, int fps) {
  constexpr std::int64_t PerSample = 48, Fixed = 1 << 16;
  const std::int64_t audioFrames = frames * MixRate / fps / 1024 + 16;
  return Fixed + PerSample * (frames + audioFrames);
}

std::string MetadataPath(const VideoJob& job) {
  return job.folder + "/metadata.txt";
}

// Paths go to ffmpeg as file: URLs, so that none is read as an option or a protocol.
std::vector<std::string> MuxerArguments(const VideoJob& job) {
  std::vector<std::string> arguments = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                        "-y",
                                        // the pictures, one every 1/fps s
                                        "-f", "nut", "-i", "pipe:0",
                                        // the soundtrack, written before
                                        "-f", "wav", "-i", "file:" + job.wavPath,
                                        // the title and the chapters
                                        "-f", "ffmetadata", "-i", "file:" + MetadataPath(job)};
  if (!job.subtitlesPath.empty()) {
    arguments.insert(arguments.end(), {"-i", "file:" + job.subtitlesPath});
  }
  // Output options from here: after every input.
  arguments.insert(arguments.end(), {"-map_metadata", "2", "-map_chapters", "2", "-map", "0:v:0",
                                     "-map", "1:a:0", "-c:v", "copy",
                                     // AAC at 192 kbit/s by the encoder's fast coder: its default
                                     // one would take a tenth of the whole export's work
                                     "-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k",
                                     // music, no words: no linguistic content
                                     "-metadata:s:a:0", "language=zxx"});
  if (!job.subtitlesPath.empty()) {
    // English captions, named by the track's handler, as an MP4 names a track; turned off
    // once stored (TurnOffSubtitleTracks)
    arguments.insert(arguments.end(), {"-map", "3:s:0", "-c:s", "mov_text", "-metadata:s:s:0",
                                       "language=eng", "-metadata:s:s:0", "handler_name=English"});
  }
  arguments.insert(arguments.end(),
                   {"-moov_size", std::to_string(IndexRoom(job.plan.Frames(), job.plan.Fps())),
                    "-f", "mp4", "file:" + job.path});
  return arguments;
}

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

// The encoded segments in order on the grid, into ffmpeg.
class Splice {
 public:
  Splice(const VideoJob& job, ExportProcesses& processes, Progress* progress)
      : job_(job),
        processes_(processes),
        muxer_(processes.StartMuxer(MuxerArguments(job), job.folder + "/muxer.log")),
        nut_("H264", job.size.width, job.size.height, job.plan.Fps()),
        progress_(progress) {}

  std::string Run() {
    h264::Bytes header = nut_.Header();
    if (!Write(header)) return muxer_.error;
    try {
      for (std::size_t k = 0; k < processes_.Work().segments.size(); ++k) {
        if (std::string error = Segment(k); !error.empty()) return error;
      }
    } catch (const h264::StreamError& e) {
      return std::string("cannot put the encoded pictures in order: ") + e.what();
    }
    if (progress_) progress_->Phase("storing", StoringShare);
    if (!muxer_.Finish()) return muxer_.error;
    return {};
  }

 private:
  std::string Segment(std::size_t k) {
    const std::string path = SegmentPath(job_.folder, k);
    const auto done = [&](std::size_t segment) { Encoded(processes_.Work().segments[segment]); };
    if (std::string error = processes_.WaitFor(k, done); !error.empty()) return error;
    const auto stream = ReadAndRemove(path);
    if (!stream) return "cannot read the encoded segment " + path;
    const std::vector<h264::Picture> pictures = h264::Pictures(*stream);
    const ::Segment segment = processes_.Work().segments[k];
    std::size_t next = 0;
    h264::Bytes out, picture;
    for (std::int64_t frame = segment.first; frame < segment.end; ++frame) {
      const bool encoded = job_.plan[frame].encoded;
      if (encoded && next == pictures.size()) {
        return "the encoder made fewer pictures than the plan has encoded frames";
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
    if (next != pictures.size()) {
      return "the encoder made more pictures than the plan has encoded frames";
    }
    if (!Write(out)) return muxer_.error;
    return {};
  }

  // A segment's encoded frames are done, in whatever order the processes finish them.
  void Encoded(const ::Segment& segment) {
    const FramePlan& plan = job_.plan;
    const std::int64_t before = segment.first == 0 ? 0 : plan[segment.first - 1].change + 1;
    encodedChanges_ += plan[segment.end - 1].change + 1 - before;
    if (!progress_) return;
    const auto total = static_cast<std::int64_t>(plan.Changes().size());
    progress_->Rename("encoding " + std::to_string(encodedChanges_) + " of " +
                      std::to_string(total) + " changes");
    progress_->Reached(static_cast<double>(encodedChanges_) / static_cast<double>(total));
  }

  bool Write(h264::Bytes& out) {
    const bool written = muxer_.Write(out.data(), out.size());
    out.clear();
    return written;
  }

  const VideoJob& job_;
  ExportProcesses& processes_;
  ChildProcess& muxer_;
  NutStream nut_;
  h264::GridSplicer splicer_;
  Progress* progress_;
  std::int64_t encodedChanges_ = 0;
};

}  // namespace

unsigned EncodingProcesses() {
  constexpr unsigned MaxProcesses = 16;
  return std::clamp(std::thread::hardware_concurrency(), 1u, MaxProcesses);
}

VideoResult ExportVideo(const VideoJob& job,
                        const std::function<int(const SegmentWork&)>& runWorker,
                        Progress* progress) {
  if (job.plan.Frames() == 0) return {1, "the show has no frame between --from and --to"};
  const std::vector<Chapter> chapters =
      Chapters(job.scenes, job.span, job.plan.Fps(), job.plan.Frames());
  std::ofstream metadata(MetadataPath(job));
  metadata << FfMetadata(chapters, job.plan.Fps());
  metadata.close();
  if (!metadata) return {1, "cannot write " + MetadataPath(job) + FullDiskNote(job.folder)};
  const unsigned count = EncodingProcesses();
  ExportProcesses processes({.segments = PlanSegments(job.plan, static_cast<int>(count)),
                             .plan = job.plan,
                             .folder = job.folder,
                             .size = job.size,
                             .span = job.span,
                             .encoding = job.encoding},
                            count, runWorker);
  if (!processes.StartError().empty()) return {1, processes.StartError()};
  if (progress) {
    progress->Phase("encoding 0 of " + std::to_string(job.plan.Changes().size()) + " changes",
                    EncodingShare);
  }
  std::string error = Splice(job, processes, progress).Run();
  if (error.empty() && !job.subtitlesPath.empty()) error = TurnOffSubtitleTracks(job.path);
  if (error.empty()) return {};
  const std::filesystem::path video(job.path);
  for (const std::string& folder : {job.folder, video.parent_path().string()}) {
    if (const std::string note = FullDiskNote(folder.empty() ? "." : folder); !note.empty()) {
      error += note;
      break;
    }
  }
  const int signal = processes.StoppedBy() != 0 ? processes.StoppedBy() : StopSignal();
  return {signal != 0 ? StopExitCode(signal) : 1, error};
}
