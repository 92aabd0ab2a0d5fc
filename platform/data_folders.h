#pragma once
// Where the show's data files are looked up: a first folder (the current one for the
// show), then the installed data folder and data/ beside the running program, so an
// installed show and the build tree's play from any folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using DataFolders = std::vector<std::filesystem::path>;

// `first`, then <program's folder>/../share/demo and <program's folder>/data.
DataFolders FoldersBesideProgram(const std::filesystem::path& first,
                                 const std::filesystem::path& program);

// The program running now; empty when the system does not say.
std::filesystem::path RunningProgram();

// `name` in the first folder that holds it; in the first folder when none does, so a
// missing file is reported as it always was. A name with a folder in it is taken from
// the first folder only.
std::string FindDataFile(const DataFolders& folders, std::string_view name);
