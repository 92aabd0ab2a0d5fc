/*
 * CaptionCues turns each change of the shown caption into a cue that closes at the next change.
 * CuesOfSpan cuts the cues to a span and shifts their times, and FormatSubtitles numbers and times
 * each one as WebVTT or SubRip text.
 */
#include "tools/render/subtitles.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "tools/render/temporary_files.h"

void CaptionCues::Shown(const char* caption, Ticks at) {
  // The same caption shown again continues its cue; the text is compared, not the pointer.
  const bool same = open_ && caption != nullptr && cues_.back().text == caption;
  if (same) return;
  if (open_) cues_.back().end = at;
  open_ = caption != nullptr;
  if (open_) cues_.push_back({at, at, caption});
}

std::vector<Cue> CaptionCues::Finish(Ticks end) {
  // Ending on no caption closes any cue still open at `end`.
  Shown(nullptr, end);
  return cues_;
}

std::optional<SubtitleFormat> SubtitleFormatOf(const std::string& path) {
  const auto ends = [&](const std::string& suffix) {
    // A name that is only the extension, such as ".vtt", does not match.
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (ends(".vtt")) return SubtitleFormat::WebVtt;
  if (ends(".srt")) return SubtitleFormat::SubRip;
  return std::nullopt;
}

namespace {

// hh:mm:ss.mmm (WebVTT) or hh:mm:ss,mmm (SubRip), to the nearest millisecond.
std::string Time(Ticks ticks, char decimal) {
  // Rounds half up, so 1.2345 s gives 1235 ms, printed as 00:00:01.235.
  const std::int64_t ms = (ticks * 1000 + TicksPerSecond / 2) / TicksPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 "%c%03" PRId64,
                ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, decimal, ms % 1000);
  return text;
}

// WebVTT reads & and < as markup.
std::string Escaped(const std::string& text, SubtitleFormat format) {
  if (format != SubtitleFormat::WebVtt) return text;
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<Cue> CuesOfSpan(const std::vector<Cue>& cues, ShowSpan span) {
  std::vector<Cue> cut;
  for (const Cue& cue : cues) {
    const Ticks start = std::max(cue.start, span.from), end = std::min(cue.end, span.to);
    // Cues that end at or before the span's start, or start at or after its end, are dropped; with
    // a span of 10 to 20 s, a cue from 5 to 12 s becomes 0 to 2 s.
    if (end > start) cut.push_back({start - span.from, end - span.from, cue.text});
  }
  return cut;
}

std::string FormatSubtitles(const std::vector<Cue>& cues, ShowSpan span, SubtitleFormat format) {
  const bool vtt = format == SubtitleFormat::WebVtt;
  const char decimal = vtt ? '.' : ',';
  std::string out = vtt ? "WEBVTT\n\n" : "";
  // Cues are numbered from 1 within the span, as SubRip requires.
  int number = 0;
  for (const Cue& cue : CuesOfSpan(cues, span)) {
    out += std::to_string(++number) + "\n" + Time(cue.start, decimal) + " --> " +
           Time(cue.end, decimal) + "\n" + Escaped(cue.text, format) + "\n\n";
  }
  return out;
}

std::string WriteSubtitles(const std::string& path, const std::vector<Cue>& cues, ShowSpan span,
                           SubtitleFormat format) {
  std::ofstream out(path, std::ios::binary);
  out << FormatSubtitles(cues, span, format);
  out.close();
  // The stream is checked after close, so a failure in the final flush also counts.
  return out ? std::string() : WriteError(path, errno);
}
