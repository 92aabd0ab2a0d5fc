#pragma once
// A native show catching up with its start moment (platform/catch_up.h), with its music:
// until the moment the song is rendered and discarded on the jumping clock; when the show
// goes live the song goes on from exactly the frame heard at the moment on the machine's
// own output. Without a moment the show is live from its start.
// A machine holds it as its first base, so that it outlives the music kit's stages.

#include <memory>
#include <optional>
#include <vector>

#include "platform/audio_output.h"
#include "platform/catch_up.h"

class StagedOutput;

class CatchUpMachine {
 public:
  explicit CatchUpMachine(std::optional<Ticks> moment);
  ~CatchUpMachine();

  // `output` behind a stage that renders on the jumping clock until the show goes live.
  std::unique_ptr<AudioOutput> Staged(std::unique_ptr<AudioOutput> output);
  // A wait to `to`, as CatchUp::Jumped. When it passes the moment, `goLive` sets the
  // machine's clock to the moment and then calls GoLive, so that its own output takes the
  // song up from there.
  template <typename GoLive>
  bool Jumped(Ticks to, GoLive&& goLive) {
    return catchUp_ && catchUp_->Jumped(to, goLive);
  }
  void GoLive();
  bool CatchingUp() const { return catchUp_ && !catchUp_->Live(); }
  // While catching up: the jumping clock, and the moment it catches up with.
  Ticks Now() const { return catchUp_->Now(); }
  Ticks Moment() const { return catchUp_->Moment(); }

 private:
  std::optional<CatchUp> catchUp_;
  std::vector<StagedOutput*> stages_;  // owned by the music kit
};
