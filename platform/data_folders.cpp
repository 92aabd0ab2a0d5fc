/*
 * Builds the list of folders searched for data files and picks one folder for each name,
 * preferring the first folder that holds any file of the set.
 */
#include "platform/data_folders.h"

#include <algorithm>

DataFolders FoldersBesideProgram(const std::filesystem::path& first,
                                 const std::filesystem::path& program) {
  // Without the program's path, only the first folder is searched.
  if (program.empty()) return {first};
  const std::filesystem::path folder = program.parent_path();
  return {first, folder / DEMO_INSTALLED_DATA, folder / "data"};
}

std::filesystem::path RunningProgram() {
  std::error_code error;
  // The Linux link to the running executable; any error gives an empty path, which
  // FoldersBesideProgram takes as unknown.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program;
}

namespace {
bool HoldsAnyDataFile(const std::filesystem::path& folder) {
  return std::any_of(DataFileNames.begin(), DataFileNames.end(), [&](std::string_view name) {
    std::error_code error;
    return std::filesystem::exists(folder / name, error);
  });
}
}  // namespace

std::string FindDataFile(const DataFolders& folders, std::string_view name) {
  const std::filesystem::path file(name);
  if (file.has_parent_path()) return (folders.front() / file).string();
  const auto set = std::find_if(folders.begin(), folders.end(), HoldsAnyDataFile);
  return ((set != folders.end() ? *set : folders.front()) / file).string();
}
