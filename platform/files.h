#pragma once
// The runtime's files: the show's data files opened by name in the data folder and read
// as plain bytes. Every call returns 0 or the system's error number.

#include <cstdint>
#include <string_view>

struct DataFile;

int OpenDataFile(std::string_view name, DataFile*& file);
// Reads up to `count` bytes; `read` is how many came, 0 at the end of the file.
int ReadDataFile(DataFile* file, std::uint8_t* bytes, int count, int& read);
int CloseDataFile(DataFile* file);
