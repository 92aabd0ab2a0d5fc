#include "platform/data_folders.h"

DataFolders FoldersBesideProgram(const std::filesystem::path& first,
                                 const std::filesystem::path& program) {
  if (program.empty()) return {first};
  const std::filesystem::path folder = program.parent_path();
  return {first, folder / DEMO_INSTALLED_DATA, folder / "data"};
}

std::filesystem::path RunningProgram() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program;
}

std::string FindDataFile(const DataFolders& folders, std::string_view name) {
  const std::filesystem::path file(name);
  if (file.has_parent_path()) return (folders.front() / file).string();
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    if (std::filesystem::exists(folder / file, error)) return (folder / file).string();
  }
  return (folders.front() / file).string();
}
