/*
 * Loads and starts the music module through the platform's music kit, stops and frees it, and lets
 * the show block until playback reaches an order position or row. Each wait polls first,
 * refreshing MusicInfo, and idles only when the condition is still unmet.
 */
#include "show/music_sync.h"

#include "platform/platform.h"
#include "show/keyboard.h"

MusicInformation* MusicInfo = nullptr;
MusicHandle MusicModule = nullptr;

void StartMusic(const char* fileName) {
  MusicKit& kit = Machine().Music();
  MusicModule = kit.MusicLoadModule(Machine().DataPath(fileName));
  kit.MusicStartModule(MusicModule, 0);
}

void StopMusic() {
  // Nothing loaded, or already stopped: return at once.
  if (MusicModule == nullptr) return;
  MusicKit& kit = Machine().Music();
  kit.MusicStopModule(MusicModule);
  kit.MusicFreeModule(MusicModule);
  // Cleared so that a second StopMusic does nothing.
  MusicModule = nullptr;
}

void PollMusic() {
  CheckEsc();
  Machine().Music().MusicGetInformation(&MusicInfo);
}

namespace {
template <typename Reached>
void WaitUntil(Reached reached) {
  for (;;) {
    PollMusic();
    if (reached()) return;
    Machine().IdleUntilMusicMoves();
  }
}
}  // namespace

void WaitPosition(std::int16_t p) {
  WaitUntil([p] { return std::int32_t{MusicInfo->Position} == std::int32_t{p}; });
}

void WaitRow(std::int16_t r) {
  WaitUntil([r] { return std::int32_t{MusicInfo->Row} >= std::int32_t{r}; });
}
