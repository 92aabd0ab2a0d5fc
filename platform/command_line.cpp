/*
 * Answers the options every program shares, printing help or the version on standard output, and
 * turns a moment of the show given in seconds into ticks.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view program,
                           std::string_view usage) {
  const auto given = [&](std::string_view option) {
    return std::find(argv + 1, argv + argc, option) != argv + argc;
  };
  if (given("--help") || given("-h")) {
    std::cout << usage;
  } else if (given("--version")) {
    std::cout << program << ' ' << DEMO_VERSION << '\n';
  } else {
    return false;
  }
  return true;
}

std::optional<Ticks> MomentOfShow(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Empty text parses nothing, yet end then points at '\0', so it is rejected here on its own; a
  // NaN fails both comparisons.
  if (text.empty() || *end != '\0' || !(value >= 0 && value <= LatestMomentSeconds)) {
    return std::nullopt;
  }
  return static_cast<Ticks>(std::llround(value * TicksPerSecond));
}
