#pragma once
// A virtual machine installed for one test, with a folder for its data files.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/native/virtual_platform.h"
#include "platform/program_exit.h"
#include "tools/s3m/s3m_writer.h"

class TestMachine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh machine of type P; options.dataDirectory is set to this test's folder.
  template <typename P = VirtualPlatform>
  P& Install(VirtualOptions options = {}) {
    options.dataDirectory = dir_.string();
    ReleaseShowState();  // what an earlier machine of this test still holds
    SetMachine(nullptr);
    auto platform = std::make_unique<P>(options);
    P& installed = *platform;
    machine_ = std::move(platform);
    SetMachine(machine_.get());
    return installed;
  }
  VirtualPlatform& machine() { return *machine_; }
  void ReleaseShowState();
  const std::filesystem::path& dataDirectory() const { return dir_; }

  void WriteData(const std::string& name, const std::vector<std::uint8_t>& bytes);
  void WriteSong(const s3m::Song& song) { WriteData("data.002", s3m::WriteModule(song)); }

  // Start-up as the show runs it, with the song of data.002 playing.
  void StartShowState();
  // Runs f and returns the program exit it ended with, if any.
  template <typename F>
  std::optional<ProgramExit> ExitOf(F f) {
    try {
      f();
    } catch (const ProgramExit& exit) {
      return exit;
    }
    return std::nullopt;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<VirtualPlatform> machine_;
};

double Seconds(Ticks ticks);

inline constexpr const char* LoadingLine = "Lataa... Laskee... Tutkii... Purkaa... Odota.";
inline constexpr const char* FarewellLine = "Mixi? Oi, mixi? Mixi kezkeydid?\n";
