/*
 * Gives each test a fresh folder under the temporary directory and a default machine installed in
 * SetUp. TearDown releases the show's global state, uninstalls and destroys the machine, then
 * removes the folder.
 */
#include "tests/support/test_machine.h"

#include <unistd.h>

#include <fstream>

#include "gfx/buffers.h"
#include "show/keyboard.h"
#include "show/music_sync.h"
#include "show/show.h"

void TestMachine::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // One folder per process: runs of other build trees may use the same test names.
  dir_ =
      std::filesystem::temp_directory_path() / "demo-tests" /
      (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(getpid()));
  // Removes any leftover folder with the same name before making it afresh.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  Install();
}

void TestMachine::ReleaseShowState() {
  MusicModule = nullptr;
  MusicInfo = nullptr;
  KeyState.fill(0);
  // Buffers are released only while a machine exists; the first Install, from SetUp, comes before
  // any machine.
  if (machine_ != nullptr) ReleaseBuffers();
  Screen = nullptr;
}

void TestMachine::TearDown() {
  // Show state is released first, while the machine it was taken from is still installed.
  ReleaseShowState();
  SetMachine(nullptr);
  machine_.reset();
  std::filesystem::remove_all(dir_);
}

void TestMachine::WriteData(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(dir_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void TestMachine::StartShowState() {
  StartUp();
}

double Seconds(Ticks ticks) {
  return static_cast<double>(ticks) / TicksPerSecond;
}
