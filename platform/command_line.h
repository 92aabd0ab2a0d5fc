#pragma once
// What every program of the port answers on its command line.

#include <optional>
#include <string>
#include <string_view>

#include "platform/show_clock.h"

// --help (or -h) anywhere on the command line prints `usage`, else --version prints "PROGRAM
// VERSION", on standard output. True when one was answered: the program then ends with 0.
bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view program, std::string_view usage);

// `text` as a moment of the show in seconds, from 0 to LatestMomentSeconds; none when it is
// not one.
std::optional<Ticks> MomentOfShow(const std::string& text);
