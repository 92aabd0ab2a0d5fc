/*
 * Tracks whether the show left a line unfinished, so text mode breaks it exactly once: at once, or
 * before the next text.
 */
#include "platform/console_lines.h"

#include <utility>

std::string ConsoleLines::Write(std::string_view text) {
  if (text.empty()) return {};
  std::string out = std::exchange(breakLine_, false) ? "\n" : "";
  out += text;
  linePending_ = text.back() != '\n';
  return out;
}

std::string ConsoleLines::TextMode() {
  if (linePending_ && terminal_) {
    linePending_ = false;
    return "\n";
  }
  // In a pipe the break waits, to be sent ahead of the next non-empty Write.
  breakLine_ = linePending_;
  return {};
}
