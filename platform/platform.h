#pragma once
// The machine the show runs on: screen and DAC, retrace, delays, keyboard, console,
// heap, files and the music kit. Two implementations: live (SDL) and virtual (tests, render).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MusicKit;

using KeyboardHandlerFn = void (*)(std::uint8_t scanCode);

class Platform {
 public:
  virtual ~Platform() = default;

  // Runtime: heap blocks (nullptr when there is no memory), console text, delays.
  virtual void* AllocateBlock(std::size_t size) = 0;
  virtual void ReleaseBlock(void* block) = 0;
  virtual void WriteConsole(std::string_view text) = 0;
  virtual void Delay(unsigned milliseconds) = 0;

  // Video: mode 13h opens the display, mode 3 closes it.
  virtual void SetGraphicsMode() = 0;
  virtual void SetTextMode() = 0;
  virtual std::uint8_t* ScreenMemory() = 0;
  virtual void ScreenWritten() = 0;
  virtual void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue) = 0;
  virtual void WaitRetrace() = 0;
  // Paces the free-running animation loops: the frame on the screen stays there until
  // FrameSlotMilliseconds after it was first shown (returns at once if it already has).
  virtual void LimitFrameRate() = 0;

  // Keyboard: scan codes reach the installed handler when events are pumped.
  virtual void InstallKeyboardHandler(KeyboardHandlerFn handler) = 0;
  virtual void RestoreKeyboardHandler() = 0;
  virtual void PumpEvents() = 0;
  // Between two passes of a music wait: rest until the music may have moved.
  virtual void IdleUntilMusicMoves() = 0;

  virtual MusicKit& Music() = 0;

  // Where a data file of the show is looked up.
  virtual std::string DataPath(std::string_view name) = 0;

  // Marks the start of a scene (nullptr: the show has ended), for timelines.
  virtual void SceneStarted(const char* /*name*/) {}
};

inline constexpr unsigned FrameSlotMilliseconds = 50;  // at most 20 frames a second
inline constexpr unsigned RefreshRate = 70;

Platform& Machine();
void SetMachine(Platform* platform);
