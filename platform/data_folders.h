#pragma once
// Where the show's data files are looked up: a first folder (the current one for the
// show), then the installed data folder and data/ beside the running program, so an
// installed show and the build tree's play from any folder. The files are a set: one
// folder supplies all of them, so a stray file is never mixed with another set.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using DataFolders = std::vector<std::filesystem::path>;

inline constexpr std::array<std::string_view, 4> DataFileNames = {"data.000", "data.001",
                                                                  "data.002", "data.003"};

// `first`, then <program's folder>/../share/demo and <program's folder>/data.
DataFolders FoldersBesideProgram(const std::filesystem::path& first,
                                 const std::filesystem::path& program);

// The program running now; empty when the system does not say.
std::filesystem::path RunningProgram();

// `name` in the first folder that holds any of the data files, even when that one lacks
// it, so the show reports it missing as it always did; in the first folder when none
// holds any. A name with a folder in it is taken from the first folder only.
std::string FindDataFile(const DataFolders& folders, std::string_view name);
