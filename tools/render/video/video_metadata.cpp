#include "tools/render/video/video_metadata.h"

#include <algorithm>
#include <cctype>

namespace {

// The metadata format's special characters are written after a backslash.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string ChapterTitle(const std::string& scene) {
  std::string words;
  const std::size_t prefix = scene.starts_with("Play") ? 4 : scene.starts_with("Prepare") ? 7 : 0;
  for (std::size_t i = prefix; i < scene.size(); ++i) {
    const auto c = static_cast<unsigned char>(scene[i]);
    const bool newWord =
        std::isupper(c) && i > prefix && std::islower(static_cast<unsigned char>(scene[i - 1]));
    if (newWord) words += ' ';
    words += static_cast<char>(words.empty() ? c : std::tolower(c));
  }
  return words;
}

std::vector<Chapter> Chapters(const std::vector<TimelineScene>& scenes, ShowSpan span, int fps,
                              std::int64_t frames) {
  const Ticks step = TicksPerSecond / fps;
  std::vector<Chapter> chapters;
  for (const TimelineScene& scene : scenes) {
    const Ticks from = std::max(scene.start, span.from) - span.from;
    const std::int64_t first = (from + step - 1) / step;
    if (first >= frames) continue;
    if (!chapters.empty()) chapters.back().end = first;
    chapters.push_back({ChapterTitle(scene.name), first, frames});
  }
  return chapters;
}

std::string FfMetadata(const std::vector<Chapter>& chapters, int fps) {
  // ffmpeg keeps the encoder's field for its own name: the maker goes in the comment.
  std::string text = ";FFMETADATA1\ntitle=" + Escaped(DEMO_TITLE) +
                     "\ncomment=" + Escaped("made with demo-render " DEMO_VERSION) + "\n";
  // The file keeps milliseconds: each time is rounded up, so that it falls within its frame
  // and a player that seeks to it shows that frame, not the one before.
  const auto milliseconds = [fps](std::int64_t frame) {
    return std::to_string((frame * 1000 + fps - 1) / fps);
  };
  for (const Chapter& chapter : chapters) {
    text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + milliseconds(chapter.first) +
            "\nEND=" + milliseconds(chapter.end) + "\ntitle=" + Escaped(chapter.title) + "\n";
  }
  return text;
}
