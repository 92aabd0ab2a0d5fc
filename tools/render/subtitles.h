#pragma once
// The captions as subtitles: a cue from the first frame on which a caption is seen to the
// first on which it is not, as the show shows them, into WebVTT or SubRip.

#include <optional>
#include <string>
#include <vector>

#include "tools/render/show_span.h"

struct Cue {
  Ticks start, end;
  std::string text;  // lines apart by '\n'
};

class CaptionCues {
 public:
  // What the display shows from `at` on: a caption, or nullptr for none.
  void Shown(const char* caption, Ticks at);
  // The cues up to the end of the show.
  std::vector<Cue> Finish(Ticks end);

 private:
  std::vector<Cue> cues_;
  bool open_ = false;
};

enum class SubtitleFormat { WebVtt, SubRip };

// By the path's extension (.vtt or .srt); nothing for any other.
std::optional<SubtitleFormat> SubtitleFormatOf(const std::string& path);

// The cues in the span, cut to it, their times counted from its start.
std::vector<Cue> CuesOfSpan(const std::vector<Cue>& cues, ShowSpan span);

std::string FormatSubtitles(const std::vector<Cue>& cues, ShowSpan span, SubtitleFormat format);

// Writes them; an error message, empty on success.
std::string WriteSubtitles(const std::string& path, const std::vector<Cue>& cues, ShowSpan span,
                           SubtitleFormat format);
