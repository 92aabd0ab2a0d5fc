#pragma once
// The show's console text as a terminal or a pipe receives it. The loading line stays
// open while the picture is on, as on the text screen; text mode starts a fresh line, at
// once on a terminal, and in a pipe only when another line follows, so that a show that
// ends in silence leaves exactly the loading line.

#include <string>
#include <string_view>

class ConsoleLines {
 public:
  explicit ConsoleLines(bool terminal) : terminal_(terminal) {}

  // The bytes to send for the show's text.
  std::string Write(std::string_view text);
  // The bytes to send when the screen returns to text mode.
  std::string TextMode();

 private:
  bool terminal_;
  bool linePending_ = false;
  bool breakLine_ = false;
};
