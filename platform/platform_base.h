#pragma once
// What the live and virtual machines share: the index frame and the DAC, the heap,
// the keyboard handler, the music kit and where the data files are.

#include <array>
#include <memory>
#include <utility>

#include "platform/data_folders.h"
#include "platform/music_kit.h"
#include "platform/platform.h"

class PlatformBase : public Platform {
 public:
  PlatformBase(DataFolders dataFolders, std::unique_ptr<MusicKit> music);

  void* AllocateBlock(std::size_t size) override;
  void ReleaseBlock(void* block) override;
  std::uint8_t* ScreenMemory() override { return screen_.data(); }
  void ScreenWritten() override { changed_ = true; }
  void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                   std::uint8_t blue) override;
  void InstallKeyboardHandler(KeyboardHandlerFn handler) override { handler_ = handler; }
  void RestoreKeyboardHandler() override { handler_ = nullptr; }
  MusicKit& Music() override { return *music_; }
  std::string DataPath(std::string_view name) override;

  const std::array<std::uint8_t, 65536>& ScreenFrame() const { return screen_; }
  const std::array<std::uint8_t, 768>& Dac() const { return dac_; }
  bool KeyboardHandlerInstalled() const { return handler_ != nullptr; }

 protected:
  void PressKey(std::uint8_t scanCode) {
    if (handler_ != nullptr) handler_(scanCode);
  }
  // True once since the screen or the DAC last changed.
  bool TakeChange() { return std::exchange(changed_, false); }
  // The display must be drawn again though the show changed nothing (a resized window).
  void Redraw() { changed_ = true; }
  void ClearScreenAndDac();

 private:
  DataFolders dataFolders_;
  std::unique_ptr<MusicKit> music_;
  std::array<std::uint8_t, 65536> screen_{};
  std::array<std::uint8_t, 768> dac_{};
  KeyboardHandlerFn handler_ = nullptr;
  bool changed_ = false;
};
