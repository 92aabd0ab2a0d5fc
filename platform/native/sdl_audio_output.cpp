/*
 * Plays a Song through an SDL audio device. SDL's callback thread pulls 16-bit stereo frames from
 * the song, and after each fill records the song's rendered count and the steady-clock time.
 * HeardFrame turns those two numbers into an estimate of the frame now coming out of the speaker,
 * without waiting on the callback. Play swaps the song with the device locked.
 */
#include "platform/native/sdl_audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/native/quiet_stderr.h"
#include "platform/song.h"
#include "platform/timing_log.h"

namespace {

std::int64_t NowNanoseconds() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

class SdlAudioOutput : public AudioOutput {
 public:
  ~SdlAudioOutput() override { Close(); }

  bool Open() override {
    NoteTiming("audio-open");
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = MixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // Two of the device's buffers are counted as lying between a callback's frames and the
    // speaker.
    latencyFrames_ = 2 * have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    player_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Play(Song* player) override {
    // The lock keeps the callback from rendering while the song and its counters are swapped.
    SDL_LockAudioDevice(device_);
    player_ = player;
    // A song handed over part-played is heard from where it is once the buffers play it.
    heard_ = player != nullptr ? player->FramesRendered() : 0;
    delivered_.store(heard_);
    callbackNs_.store(NowNanoseconds());
    SDL_UnlockAudioDevice(device_);
  }

  // Frames delivered at the last callback, less the device's buffers, plus the time since.
  std::uint64_t HeardFrame() override {
    const std::int64_t delivered = static_cast<std::int64_t>(delivered_.load());
    const std::int64_t since = NowNanoseconds() - callbackNs_.load();
    // With 10240 frames delivered, a latency of 2048 and no time since the callback, the estimate
    // is 8192. The clamp keeps it within what was delivered, and the max with heard_ keeps the
    // answer from going back.
    const std::int64_t estimate = delivered - latencyFrames_ + since * MixRate / 1'000'000'000;
    const std::int64_t clamped = std::clamp<std::int64_t>(estimate, 0, delivered);
    heard_ = std::max<std::uint64_t>(heard_, static_cast<std::uint64_t>(clamped));
    return heard_;
  }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    // Each frame is two 16-bit samples, so four bytes.
    static_cast<SdlAudioOutput*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                             static_cast<std::size_t>(bytes) / 4);
  }

  void Fill(std::int16_t* out, std::size_t frames) {
    if (player_ == nullptr) {
      std::memset(out, 0, frames * 4);
      return;
    }
    player_->Render(out, frames);
    // The song's own count is taken after the render, so a song that Play took up part-rendered
    // keeps counting from where it was, not from zero.
    delivered_.store(player_->FramesRendered());
    callbackNs_.store(NowNanoseconds());
  }

  SDL_AudioDeviceID device_ = 0;
  Song* player_ = nullptr;  // changed only with the device locked
  std::int64_t latencyFrames_ = 2048;
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::int64_t> callbackNs_{0};
  std::uint64_t heard_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeSdlAudioOutput() {
  return std::make_unique<SdlAudioOutput>();
}
