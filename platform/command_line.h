#pragma once
// What every program of the port answers on its command line.

#include <string_view>

// --help (or -h) anywhere on the command line prints `usage`, else --version prints "PROGRAM
// VERSION", on standard output. True when one was answered: the program then ends with 0.
bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view program, std::string_view usage);
