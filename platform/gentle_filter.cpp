/*
 * Builds each display frame's filtered picture. The show's picture is first eased by the smoothing
 * step and copied into out_. Each round, the three counts (the rule's, the margin's, and the
 * margin's over the blended picture) propose the frame. Where a proposal puts a region over its
 * limit, the pixels firing that transition are pulled back towards the last shown picture and the
 * round repeats. Only a round that damps nothing lets the counters take the frame. Partners are
 * found once per frame, before the rounds.
 */
#include "platform/gentle_filter.h"

#include <algorithm>
#include <cstring>

namespace {

bool Quiet(const flash::PixelChange& change) {
  return change.fired[flash::General] < 0 && change.fired[flash::Red] < 0;
}

// A change overdoes it when it fires, in the same direction, a transition the proposal marks over,
// in a region that holds the pixel's cell.
bool Overdoes(const flash::Counter::Proposal& proposal, const flash::PixelChange& change) {
  const int cell = flash::CellOf(change.pixel);
  return std::any_of(
      proposal.transitions.begin(), proposal.transitions.end(), [&](const flash::Transition& t) {
        return t.over && change.fired[t.kind] == t.direction && flash::RegionHolds(t.region, cell);
      });
}

}  // namespace

GentleFilter::GentleFilter()
    : out_(flash::Pixels * 3, 0), blended_(flash::Pixels * 3, 0), partners_(flash::Pixels * 3, 0) {}

// Each pixel's brightest neighbours, channel by channel, in the picture shown last and the
// one to show: what a scaler mixes in with it. Taken before the rounds, they stay put while
// pixels are held.
void GentleFilter::FindPartners(const std::uint8_t* rgb) {
  const std::uint8_t* last = Counter().Last();
  // The running maximum also covers each neighbour's channel in the picture the exact count took
  // last, not only in the new one.
  const auto brighter = [&](std::uint8_t most, int at) {
    return std::max({most, last[at], rgb[at]});
  };
  // Edge and corner pixels use only the neighbours that exist; a corner has two.
  for (int y = 0; y < flash::Height; ++y) {
    for (int x = 0; x < flash::Width; ++x) {
      const int p = y * flash::Width + x;
      for (int c = 0; c < 3; ++c) {
        std::uint8_t most = 0;
        if (x > 0) most = brighter(most, 3 * (p - 1) + c);
        if (x + 1 < flash::Width) most = brighter(most, 3 * (p + 1) + c);
        if (y > 0) most = brighter(most, 3 * (p - flash::Width) + c);
        if (y + 1 < flash::Height) most = brighter(most, 3 * (p + flash::Width) + c);
        partners_[3 * p + c] = most;
      }
    }
  }
}

void GentleFilter::Blend(int pixel, const std::uint8_t* colour, std::uint8_t* blended) const {
  for (int c = 0; c < 3; ++c) {
    // Half and half, rounded up: colour 10 with partner 201 gives (10 + 201 + 1) / 2 = 106.
    blended[c] = static_cast<std::uint8_t>((colour[c] + partners_[3 * pixel + c] + 1) / 2);
  }
}

const std::uint8_t* GentleFilter::Seen(const Count& count) const {
  return count.blended ? blended_.data() : out_.data();
}

const std::uint8_t* GentleFilter::Filter(const std::uint8_t* show, std::int64_t frame) {
  // Damping pulls towards this eased picture; the show's own picture is used again only at the
  // end, to set settled_.
  const std::uint8_t* rgb = smoothing_.Ease(show, frame);
  std::memcpy(out_.data(), rgb, out_.size());
  FindPartners(rgb);
  // Each round holds back more pixels, each once: a pixel's damped colour depends only on
  // what the counts took before this frame. The rounds end.
  for (;;) {
    // The blends are rebuilt every round because Damp changes out_ between rounds.
    for (int p = 0; p < flash::Pixels; ++p) Blend(p, &out_[3 * p], &blended_[3 * p]);
    std::vector<flash::Counter::Proposal> proposals;
    bool damped = false;
    for (const Count& count : counts_) {
      proposals.push_back(count.counter.Propose(Seen(count), frame));
      const flash::Counter::Proposal& proposal = proposals.back();
      const bool over = std::any_of(proposal.transitions.begin(), proposal.transitions.end(),
                                    [](const flash::Transition& t) { return t.over; });
      if (!over) continue;
      for (const flash::PixelChange& change : proposal.changes) {
        if (Overdoes(proposal, change) && Damp(change.pixel, rgb)) damped = true;
      }
    }
    // A damped pixel can change what the other counts see, so every proposal is made again.
    if (damped) continue;
    // proposals[c] belongs to counts_[c], since exactly one proposal is pushed per count, in
    // order.
    for (std::size_t c = 0; c < counts_.size(); ++c) {
      counts_[c].counter.Take(Seen(counts_[c]), proposals[c]);
    }
    break;
  }
  // Compared with the uneased input, so a frame changed only by smoothing is not settled either.
  settled_ = std::memcmp(out_.data(), show, out_.size()) == 0;
  return out_.data();
}

bool GentleFilter::Quiet(int pixel, const std::uint8_t* colour) const {
  std::uint8_t blended[3];
  Blend(pixel, colour, blended);
  return std::all_of(counts_.begin(), counts_.end(), [&](const Count& count) {
    return ::Quiet(count.counter.ChangeOf(pixel, count.blended ? blended : colour));
  });
}

// Holds the pixel at the largest step towards rgb that no count sees as a transition.
bool GentleFilter::Damp(int pixel, const std::uint8_t* rgb) {
  const std::uint8_t* last = Counter().Last();
  const std::size_t at = 3 * static_cast<std::size_t>(pixel);
  // The most of the change, in quarters, that makes no transition; none always does.
  std::uint8_t colour[3];
  // Tries 3, 2 and 1 quarters of the way from the last picture; for example, last 40 and new 200
  // at 3 quarters give (40 + 600 + 2) / 4 = 160. At 0 quarters it is the last colour itself.
  for (int quarters = 3; quarters >= 0; --quarters) {
    for (int c = 0; c < 3; ++c) {
      colour[c] = static_cast<std::uint8_t>(
          (last[at + c] * (4 - quarters) + rgb[at + c] * quarters + 2) / 4);
    }
    if (Quiet(pixel, colour)) break;
  }
  // False when the pixel was already held at this colour, so a round that only repeats earlier
  // holds ends the loop.
  const bool changed = std::memcmp(out_.data() + at, colour, 3) != 0;
  std::memcpy(out_.data() + at, colour, 3);
  return changed;
}
