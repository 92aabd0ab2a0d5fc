/*
 * Runs the whole show. StartUp prepares buffers, tables, font, palette, keyboard, display and
 * music. PlayScenes calls each scene in order and sets DrawingScene while it draws. ShutDown
 * reverses start-up. A ProgramExit thrown anywhere skips the normal shutdown; CloseWhatIsOpen then
 * releases everything, and the exception's message and code become the result.
 */
#include "show/show.h"

#include "fx/tables.h"
#include "gfx/buffers.h"
#include "gfx/captions.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "picture/picture_file.h"
#include "platform/music_kit.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "show/keyboard.h"
#include "show/music_sync.h"
#include "show/scene_sequence.h"
#include "show/scene_state.h"

void StartUp() {
  Platform& machine = Machine();
  machine.WriteConsole("Lataa... Laskee... Tutkii... Purkaa... Odota.");
  AllocateBuffers();
  machine.Music().MusicSetDefaults();
  machine.Music().MusicInit();
  // Every 16-bit offset of Buffer0 reads zero when the first scene starts.
  std::fill(Buffer0 + FrameSize, Buffer0 + BlockSize, 0);
  BuildTables();
  GetRomFont();
  CurrentPalette.fill(0);
  TargetPalette = TitleRamp;
  LeaveFlag = false;
  FlashCounter = 3;
  KeyState.fill(0);
  InstallKeyboardHandler();
  SetGraphicsMode();
  // All 256 DAC entries are black before the music starts, so nothing drawn shows until a scene
  // sets colours.
  for (int i = 0; i <= 255; ++i) SetPaletteEntry(i, 0, 0, 0);
  StartMusic("data.002");
}

namespace {

void PlayScenes() {
  for (const Scene& scene : SceneSequence()) {
    Machine().SceneStarted(scene.name);
    DrawingScene = scene.name;
    scene.play();
  }
  DrawingScene = nullptr;
  Machine().SceneStarted(nullptr);
}

void ShutDown() {
  StopMusic();
  SetTextMode();
  Machine().Music().MusicClose();
  ReleaseBuffers();
  RestoreKeyboardHandler();
}

// Whatever an early exit left open: the music kit, the display, the keyboard, the heap,
// the picture files.
void CloseWhatIsOpen() {
  // Cleared without MusicFreeModule, leaving release to the kit's CloseEverything; a later
  // StopMusic then returns at once.
  MusicModule = nullptr;
  Machine().Music().CloseEverything();
  SetTextMode();
  ReleaseBuffers();
  RestoreKeyboardHandler();
  CloseAllPictureFiles();
  DrawingScene = nullptr;
}

}  // namespace

int RunShow(AfterTheEnd after) {
  try {
    do {
      StartUp();
      PlayScenes();
      ShutDown();
    } while (after == AfterTheEnd::PlayAgain);
    return 0;
  } catch (const ProgramExit& exit) {
    CloseWhatIsOpen();
    if (!exit.line.empty()) Machine().WriteConsole(exit.line + "\n");
    return exit.code;
  }
}
