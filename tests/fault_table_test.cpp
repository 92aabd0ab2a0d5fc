// The whole show on its own data with one thing wrong: a data file missing, empty, cut
// short or replaced with garbage, a buffer refused, the clock run out. Each row gives the
// console's last line and the exit code, and every way out leaves everything closed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "show/show.h"
#include "tests/support/show_data_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Damage {
  None,
  Missing,
  Empty,
  Garbage,      // random bytes, as many as the file had
  CutAt,        // the first `at` bytes kept
  CutInHeader,  // inside the header of the second picture
  CutInPalette,
  CutInPixels,  // halfway through the pixel data of the first picture
  CutAtPictureEnd,
};

struct Fault {
  const char* name;
  const char* file = nullptr;
  Damage damage = Damage::None;
  long at = 0;
  std::optional<int> failAllocation;
  Ticks maxTicks = VirtualOptions{}.maxTicks;
  int code = 0;
  std::string line;  // printed after the loading line; empty: nothing
};

constexpr const char* Invalid = "MIDAS Error: Invalid module file";

// The truncations that picture files show: the decoder goes on with bytes of 26.
std::vector<Fault> PictureFileFaults(const char* file, bool hasPalette) {
  const std::string missing =
      std::string("Runtime error 2: ") + file + ": No such file or directory";
  std::vector<Fault> faults = {
      {.name = "Missing", .file = file, .damage = Damage::Missing, .code = 2, .line = missing},
      {.name = "Empty", .file = file, .damage = Damage::Empty},
      {.name = "Garbage", .file = file, .damage = Damage::Garbage},
      {.name = "CutInHeader", .file = file, .damage = Damage::CutInHeader},
      {.name = "CutInPixels", .file = file, .damage = Damage::CutInPixels},
      {.name = "CutAtPictureEnd", .file = file, .damage = Damage::CutAtPictureEnd},
  };
  if (hasPalette)
    faults.push_back({.name = "CutInPalette", .file = file, .damage = Damage::CutInPalette});
  return faults;
}

std::vector<Fault> AllFaults() {
  std::vector<Fault> faults;
  for (const auto& [file, hasPalette] :
       {std::pair{"data.000", false}, std::pair{"data.001", true}, std::pair{"data.003", true}}) {
    for (const Fault& fault : PictureFileFaults(file, hasPalette)) faults.push_back(fault);
  }
  const std::vector<Fault> others = {
      {.name = "Missing",
       .file = "data.002",
       .damage = Damage::Missing,
       .code = 1,
       .line = "MIDAS Error: File does not exist"},
      {.name = "Empty", .file = "data.002", .damage = Damage::Empty, .code = 1, .line = Invalid},
      {.name = "Garbage",
       .file = "data.002",
       .damage = Damage::Garbage,
       .code = 1,
       .line = Invalid},
      {.name = "CutBeforeSignature",
       .file = "data.002",
       .damage = Damage::CutAt,
       .at = 40,
       .code = 1,
       .line = Invalid},
      {.name = "CutAfterSignature",
       .file = "data.002",
       .damage = Damage::CutAt,
       .at = 48,
       .code = 1,
       .line = Invalid},
      // Cut after its order list and pointers, the module still loads: it plays what is there.
      {.name = "CutInPatterns", .file = "data.002", .damage = Damage::CutAt, .at = 3000},
      {.name = "CutInSamples", .file = "data.002", .damage = Damage::CutAt, .at = 100000},
      {.name = "TimeLimit",
       .maxTicks = 10 * TicksPerSecond,
       .code = 3,
       .line = "The show did not end within 10 seconds"},
  };
  faults.insert(faults.end(), others.begin(), others.end());
  for (int block = 0; block < 6; ++block) {
    faults.push_back({.name = "NoMemoryForBuffer",
                      .failAllocation = block,
                      .code = 203,
                      .line = "Runtime error 203: heap overflow"});
  }
  return faults;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FaultTableTest : public ShowDataMachine, public ::testing::WithParamInterface<Fault> {
 protected:
  // Where the cut falls, found by reading the pictures as the show does.
  long CutOffset(const char* file, Damage damage) {
    AllocateBuffers();
    OpenPictureFile(file, 1);
    const Bytes bytes = ReadFile(dataDirectory() / file);
    long cut = -1;
    for (int picture = 0; cut < 0; ++picture) {
      const long start = PictureFilePosition(1);
      const std::uint8_t format = bytes.at(static_cast<std::size_t>(start + 3));
      const long palette = start + PictureHeaderSize + (format < 8 ? 1 : 0);
      const long pixels = palette + (FormatHasPalette(format) ? PaletteBytes : 0);
      DecodePicture(Buffer0, 1);
      const long end = PictureFilePosition(1);
      if (damage == Damage::CutInHeader && picture == 1) cut = start + 2;
      if (damage == Damage::CutInPalette && FormatHasPalette(format)) cut = palette + 300;
      if (damage == Damage::CutInPixels) cut = (pixels + end) / 2;
      if (damage == Damage::CutAtPictureEnd) cut = end;
    }
    ClosePictureFile(1);
    ReleaseBuffers();
    return cut;
  }

  void Spoil(const char* file, Damage damage, long at) {
    const std::filesystem::path path = dataDirectory() / file;
    Bytes bytes = ReadFile(path);
    switch (damage) {
      case Damage::None:
        return;
      case Damage::Missing:
        std::filesystem::remove(path);
        return;
      case Damage::Empty:
        bytes.clear();
        break;
      case Damage::Garbage: {
        std::mt19937 random{26};
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
        break;
      }
      case Damage::CutAt:
        bytes.resize(static_cast<std::size_t>(at));
        break;
      default:
        bytes.resize(static_cast<std::size_t>(CutOffset(file, damage)));
    }
    WriteData(file, bytes);
  }
};

TEST_P(FaultTableTest, EndsWithItsLineAndCodeAndClosesEverything) {
  const Fault& fault = GetParam();
  if (fault.file != nullptr) Spoil(fault.file, fault.damage, fault.at);
  Install({.failAllocation = fault.failAllocation, .maxTicks = fault.maxTicks});
  EXPECT_EQ(RunShow(), fault.code);
  const std::string expected = fault.line.empty() ? "" : fault.line + "\n";
  EXPECT_EQ(machine().Console(), LoadingLine + expected);
  ExpectShowClosed(machine());
}

std::string RowName(const Fault& fault) {
  std::string name = fault.name;
  if (fault.file != nullptr) name = std::string("Data") + (fault.file + 5) + name;
  if (fault.failAllocation) name += std::to_string(*fault.failAllocation);
  return name;
}

// Rows are named in test lists and failures, not dumped as bytes.
void PrintTo(const Fault& fault, std::ostream* out) {
  *out << RowName(fault);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTableTest, ::testing::ValuesIn(AllFaults()),
                         [](const auto& info) { return RowName(info.param); });

}  // namespace
