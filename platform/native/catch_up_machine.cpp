#include "platform/native/catch_up_machine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/on_demand_output.h"
#include "platform/song.h"

namespace {

// A song taken up part-rendered: the frames rendered ahead of the one heard come first,
// then the song's own. Its stamps are the song's.
class ResumedSong : public Song {
 public:
  ResumedSong(Song& song, std::vector<std::int16_t> ahead, std::uint64_t from)
      : song_(song), ahead_(std::move(ahead)), from_(from) {}

  void Render(std::int16_t* out, std::size_t frames) override {
    const std::size_t kept = std::min(frames, ahead_.size() / 2 - used_);
    std::memcpy(out, ahead_.data() + 2 * used_, kept * 4);
    used_ += kept;
    if (frames > kept) song_.Render(out + 2 * kept, frames - kept);
  }
  std::uint64_t FramesRendered() const override {
    return used_ < ahead_.size() / 2 ? from_ + used_ : song_.FramesRendered();
  }
  MusicStamp StampAt(std::uint64_t frame) const override { return song_.StampAt(frame); }
  std::optional<MusicStamp> ChangeAfter(std::uint64_t frame) const override {
    return song_.ChangeAfter(frame);
  }

 private:
  Song& song_;
  std::vector<std::int16_t> ahead_;
  std::uint64_t from_;
  std::size_t used_ = 0;
};

}  // namespace

// Until the show goes live the song is rendered on the jumping clock and discarded, but
// for what was rendered ahead of the frame heard (to find the next row): that is kept
// for the live output, which takes the song up at the frame heard at the moment.
class StagedOutput : public OnDemandOutput {
 public:
  StagedOutput(const CatchUp& catchUp, std::unique_ptr<AudioOutput> live)
      : OnDemandOutput(
            [&catchUp] { return static_cast<std::uint64_t>(catchUp.Now() / TicksPerAudioFrame); },
            [this](const std::int16_t* stereo, std::size_t frames) { Keep(stereo, frames); }),
        live_(std::move(live)) {}

  bool Open() override { return live_->Open(); }
  void Close() override {
    if (!handedOver_) OnDemandOutput::Close();
    live_->Close();
  }
  void Play(Song* song) override {
    if (handedOver_) {
      live_->Play(song);
      resumed_.reset();
      return;
    }
    OnDemandOutput::Play(song);
    song_ = song;
    ahead_.clear();
    aheadFrom_ = song != nullptr ? song->FramesRendered() : 0;
  }
  std::uint64_t HeardFrame() override {
    return handedOver_ ? live_->HeardFrame() : OnDemandOutput::HeardFrame();
  }
  void RenderUpTo(std::uint64_t frame) override {
    if (handedOver_) return live_->RenderUpTo(frame);
    OnDemandOutput::RenderUpTo(frame);
  }

  void GoLive() {
    Song* song = song_;
    OnDemandOutput::RenderUpTo(OnDemandOutput::HeardFrame());
    Forget(OnDemandOutput::HeardFrame());
    const std::uint64_t from = aheadFrom_;
    OnDemandOutput::Play(nullptr);
    handedOver_ = true;
    if (song == nullptr) return;
    resumed_ = std::make_unique<ResumedSong>(*song, std::move(ahead_), from);
    live_->Play(resumed_.get());
  }

 private:
  void Keep(const std::int16_t* stereo, std::size_t frames) {
    ahead_.insert(ahead_.end(), stereo, stereo + 2 * frames);
    Forget(OnDemandOutput::HeardFrame());
  }
  // The frames before `heard` have been heard on the jumping clock: they are not played.
  void Forget(std::uint64_t heard) {
    if (heard <= aheadFrom_) return;
    const auto frames = std::min<std::uint64_t>(heard - aheadFrom_, ahead_.size() / 2);
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    aheadFrom_ += frames;
  }

  std::unique_ptr<AudioOutput> live_;
  Song* song_ = nullptr;
  std::vector<std::int16_t> ahead_;  // stereo frames from aheadFrom_ on
  std::uint64_t aheadFrom_ = 0;
  std::unique_ptr<ResumedSong> resumed_;
  bool handedOver_ = false;
};

CatchUpMachine::CatchUpMachine(std::optional<Ticks> moment) {
  if (moment) catchUp_.emplace(*moment);
}

CatchUpMachine::~CatchUpMachine() = default;

std::unique_ptr<AudioOutput> CatchUpMachine::Staged(std::unique_ptr<AudioOutput> output) {
  if (!catchUp_ || !output) return output;
  auto stage = std::make_unique<StagedOutput>(*catchUp_, std::move(output));
  stages_.push_back(stage.get());
  return stage;
}

void CatchUpMachine::GoLive() {
  for (StagedOutput* stage : stages_) stage->GoLive();
}
