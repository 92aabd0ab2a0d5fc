#pragma once
// What demo-render writes is whole or not there: each output file is written under a
// temporary name beside it and renamed into place only when everything succeeded; work
// files go into a temporary folder. Both are removed whenever the program leaves without
// keeping them.

#include <string>

// A folder of its own in TMPDIR (or /tmp); `error` tells why it could not be made.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string error;

 private:
  std::string path_;
};

class OutputFile {
 public:
  // An empty path asks for nothing. `error` tells why no temporary file could be made.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Wanted() const { return !path_.empty(); }
  // Where the writers write; empty when nothing is wanted.
  const std::string& Writing() const { return temporary_; }
  // Renames the written file into place; false (and `error`) when that fails.
  bool Keep();
  // A message of a writer, with the file asked for where it names the temporary one.
  std::string Named(std::string message) const;
  std::string error;

 private:
  std::string path_, temporary_;
};

// Why an output cannot go to this path, before any work is done: its folder missing, not a
// folder or not writable, or the path a folder. Empty when it can.
std::string OutputPathProblem(const std::string& path);

// ": no space left on device in FOLDER" when the folder's file system is full, else empty:
// what a program that could not even write its message failed of.
std::string FullDiskNote(const std::string& folder);

// "cannot write PATH: no space left on device", from the errno of a failed write.
std::string WriteError(const std::string& path, int error);
