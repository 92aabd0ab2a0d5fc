#pragma once
// The runtime's files: the show's data files opened by name in the data folder and read
// as plain bytes. Every call returns 0 or the system's error number.

#include <cstdint>
#include <span>
#include <string_view>

struct DataFile;

int OpenDataFile(std::string_view name, DataFile*& file);
// Bytes in memory, read as a data file is read (the fuzzer's inputs); reading never fails.
// The bytes must stay until the file is closed.
DataFile* OpenMemoryDataFile(std::span<const std::uint8_t> bytes);
// Reads up to `count` bytes; `read` is how many came, 0 at the end of the file.
int ReadDataFile(DataFile* file, std::uint8_t* bytes, int count, int& read);
int CloseDataFile(DataFile* file);
