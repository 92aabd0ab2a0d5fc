/*
 * Counts flashes in two stages: each pixel tracks the lowest and highest luminance and saturated
 * red it reached since its last transition, and a region fires when enough of its area fired the
 * same way within a ring of ConcertFrames frames. Propose works on copies and changes nothing, so
 * a caller can weigh a picture before Take commits it; Sample does both. Take records region
 * transitions, merges over-limit windows into runs per kind, and keeps the picture for the next
 * comparison. Start replaces the black picture the counter otherwise assumes came before the first
 * sample.
 */
#include "platform/flash_count.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace flash {
namespace {

// The rule's red transition must exceed its step, a general one only reach it.
bool Exceeds(float change, Kind kind, const Limits& limits) {
  return kind == Red ? change > limits.step[kind] : change >= limits.step[kind];
}

// sRGB made linear, 0 to 1.
const std::array<float, 256>& Linear() {
  // Built once on first call for all 256 byte values: 0 maps to 0 and 255 to 1.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      t[v] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// Luminance uses the Rec. 709 weights on the linear channels.
std::array<float, Kinds> Values(const std::uint8_t* rgb) {
  const auto& lin = Linear();
  const float r = lin[rgb[0]], g = lin[rgb[1]], b = lin[rgb[2]];
  const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const float sum = r + g + b;
  // Red counts as saturated only where it holds 80% of the linear sum, and black (sum 0) never
  // does; pure red 255,0,0 gives r = 1 and a value of 320.
  const bool saturatedRed = sum > 0 && r >= 0.8f * sum;
  return {luminance, saturatedRed ? std::max(0.0f, (r - g - b) * 320.0f) : 0.0f};
}

constexpr int CellColumn(int x) {
  // Integer scaling spreads 320 columns over 12 cells, so cells differ in width: x = 26 is in cell
  // 0, x = 27 in cell 1, x = 319 in cell 11.
  return x * Cells / Width;
}
constexpr int CellRow(int y) {
  return y * Cells / Height;
}

// A region starts at each cell where a 4x4 block fits, 9 across and 9 down, so neighbouring
// regions share three cells.
int RegionColumn(int region) {
  return region % RegionsAcross;
}
int RegionRow(int region) {
  return region / RegionsAcross;
}

// A pixel's transition on reaching `value`, or -1.
int Fired(float low, float high, int direction, float value, Kind kind, const Limits& limits) {
  // Saturated red has no darker side to look at.
  const float darkerBelow =
      kind == Red ? std::numeric_limits<float>::infinity() : limits.darkerBelow;
  // A pixel never fires the way it last fired, and up is tried first; up needs the low it left
  // from to lie on the darker side, down needs the new value there.
  if (direction != Up && Exceeds(value - low, kind, limits) && low < darkerBelow) return Up;
  if (direction != Down && Exceeds(high - value, kind, limits) && value < darkerBelow) return Down;
  return -1;
}

}  // namespace

int CellOf(int pixel) {
  static const std::vector<std::uint8_t> cells = [] {
    // One byte per pixel is enough for the 144 cells.
    std::vector<std::uint8_t> c(Pixels);
    for (int p = 0; p < Pixels; ++p)
      c[p] = static_cast<std::uint8_t>(CellRow(p / Width) * Cells + CellColumn(p % Width));
    return c;
  }();
  return cells[pixel];
}

bool RegionHolds(int region, int cell) {
  // A cell belongs to a region when it lies in the 4x4 block whose top-left cell is at the
  // region's column and row.
  const int dx = cell % Cells - RegionColumn(region), dy = cell / Cells - RegionRow(region);
  return dx >= 0 && dx < RegionCells && dy >= 0 && dy < RegionCells;
}

Counter::Counter(const Limits& limits)
    : limits_(limits), last_(Pixels * 3, 0), tracks_(Pixels), lastFired_(Pixels) {
  for (auto& fired : lastFired_) {
    // The int32 minimum marks a direction never fired, so ConcertWith always finds it older than
    // the ring.
    for (auto& kind : fired) kind.fill(std::numeric_limits<std::int32_t>::min());
  }
  // -1 marks a slot that counts no frame yet.
  slotFrame_.fill(-1);
  std::array<int, Cells * Cells> cellArea{};
  // Cells hold unequal pixel counts, so each region's area is summed from its 16 cells' pixels; it
  // is the base for concertPercent.
  for (int p = 0; p < Pixels; ++p) ++cellArea[CellOf(p)];
  for (int r = 0; r < Regions; ++r) {
    for (int c = 0; c < Cells * Cells; ++c) {
      if (RegionHolds(r, c)) area_[r] += cellArea[c];
    }
  }
}

Counter::Proposal Counter::Propose(const std::uint8_t* rgb, std::int64_t frame) const {
  Proposal proposal{.frame = frame};
  for (int p = 0; p < Pixels; ++p) {
    const std::uint8_t* now = rgb + 3 * p;
    // Pixels are compared byte for byte with the last sample, and only those that differ are
    // looked at.
    if (std::memcmp(now, last_.data() + 3 * p, 3) != 0) {
      proposal.changes.push_back(ChangeOf(p, now));
    }
  }
  proposal.concert = ConcertWith(proposal.changes, frame);
  proposal.transitions = RegionTransitions(proposal.concert, frame);
  return proposal;
}

PixelChange Counter::ChangeOf(int pixel, const std::uint8_t* colour) const {
  PixelChange change{.pixel = pixel, .values = Values(colour)};
  for (int k = 0; k < Kinds; ++k) {
    const Track& t = tracks_[pixel][k];
    change.fired[k] = static_cast<std::int8_t>(
        Fired(t.low, t.high, t.direction, change.values[k], static_cast<Kind>(k), limits_));
  }
  return change;
}

Counter::Concert Counter::ConcertWith(const std::vector<PixelChange>& changes,
                                      std::int64_t frame) const {
  Concert concert{counts_, slotFrame_};
  // Frame f counts in slot f % ConcertFrames, frame 9 in slot 1; a slot last used for another
  // frame is zeroed before it is reused.
  const int slot = static_cast<int>(frame % ConcertFrames);
  if (concert.slotFrame[slot] != frame) {
    for (auto& kind : concert.counts) {
      for (auto& direction : kind) {
        for (auto& cell : direction) cell[slot] = 0;
      }
    }
    concert.slotFrame[slot] = frame;
  }
  for (const PixelChange& change : changes) {
    const int cell = CellOf(change.pixel);
    for (int k = 0; k < Kinds; ++k) {
      const int d = change.fired[k];
      if (d < 0) continue;
      auto& counts = concert.counts[k][d][cell];
      ++counts[slot];
      // A pixel counts once, for its latest transition each way.
      const std::int64_t before = lastFired_[change.pixel][k][d];
      const int beforeSlot = static_cast<int>(before % ConcertFrames);
      if (before > frame - ConcertFrames && concert.slotFrame[beforeSlot] == before) {
        --counts[beforeSlot];
      }
    }
  }
  return concert;
}

std::vector<Transition> Counter::RegionTransitions(const Concert& concert,
                                                   std::int64_t frame) const {
  std::vector<Transition> transitions;
  const int now = static_cast<int>(frame % ConcertFrames);
  for (int r = 0; r < Regions; ++r) {
    for (int k = 0; k < Kinds; ++k) {
      const Region& region = regions_[r][k];
      // Only slots after the region's own last transition and within the last ConcertFrames frames
      // count, so pixels that made one region transition are not used again for the next.
      const std::int64_t since = std::max(frame - ConcertFrames, region.last);
      std::array<long, Directions> together{}, fresh{};
      for (int d = 0; d < Directions; ++d) {
        for (int y = 0; y < RegionCells; ++y) {
          const int row = (RegionRow(r) + y) * Cells + RegionColumn(r);
          for (int x = 0; x < RegionCells; ++x) {
            const auto& counts = concert.counts[k][d][row + x];
            for (int s = 0; s < ConcertFrames; ++s) {
              if (concert.slotFrame[s] > since && concert.slotFrame[s] <= frame) {
                together[d] += counts[s];
              }
            }
            // fresh requires part of the change to happen in this very frame.
            fresh[d] += counts[now];
          }
        }
      }
      for (int d = 0; d < Directions; ++d) {
        // The net of one way over the other must reach concertPercent of the area: under Rule, a
        // region of 7000 pixels needs 1750.
        const int other = Directions - 1 - d;
        // Pixels that change both ways at once are a picture moving, not the area flashing.
        if (region.direction == d || fresh[d] == 0 ||
            100 * (together[d] - together[other]) < limits_.concertPercent * area_[r]) {
          continue;
        }
        // over counts this transition with those still in the window, so under Rule the seventh
        // within the second is over.
        transitions.push_back(
            {.region = r,
             .kind = static_cast<Kind>(k),
             .direction = static_cast<Direction>(d),
             .over = Recent(r, static_cast<Kind>(k), frame) + 1 > limits_.mostTransitions});
        // Only one direction per region and kind can fire in a frame.
        break;
      }
    }
  }
  return transitions;
}

int Counter::Recent(int region, Kind kind, std::int64_t frame) const {
  const std::vector<std::int64_t>& times = regions_[region][kind].times;
  return static_cast<int>(std::count_if(times.begin(), times.end(), [&](std::int64_t t) {
    // Only times after frame - windowFrames count: with 70, frames 31 to 100 count for frame 100.
    return t > frame - limits_.windowFrames;
  }));
}

void Counter::Sample(const std::uint8_t* rgb, std::int64_t frame) {
  Take(rgb, Propose(rgb, frame));
}

void Counter::Take(const std::uint8_t* rgb, const Proposal& proposal) {
  const std::int64_t frame = proposal.frame;
  for (const Transition& t : proposal.transitions) Record(t, frame);
  counts_ = proposal.concert.counts;
  slotFrame_ = proposal.concert.slotFrame;
  for (const PixelChange& change : proposal.changes) {
    const int p = change.pixel;
    for (int k = 0; k < Kinds; ++k) {
      Track& t = tracks_[p][k];
      const float v = change.values[k];
      if (change.fired[k] < 0) {
        t.low = std::min(t.low, v);
        t.high = std::max(t.high, v);
        continue;
      }
      // A fired pixel restarts its range at the new value and remembers the direction it fired.
      t = {v, v, change.fired[k]};
      lastFired_[p][k][change.fired[k]] = static_cast<std::int32_t>(frame);
    }
  }
  // Kept so that the next Propose compares against this picture.
  std::memcpy(last_.data(), rgb, last_.size());
}

void Counter::Start(const std::uint8_t* rgb) {
  for (int p = 0; p < Pixels; ++p) {
    const auto values = Values(rgb + 3 * p);
    for (int k = 0; k < Kinds; ++k) tracks_[p][k] = {values[k], values[k], -1};
  }
  std::memcpy(last_.data(), rgb, last_.size());
}

void Counter::Record(const Transition& t, std::int64_t frame) {
  Region& region = regions_[t.region][t.kind];
  region.direction = static_cast<std::int8_t>(t.direction);
  region.last = frame;
  // Times drop out on the same bound that Recent uses, so times holds just the current window,
  // this transition included.
  std::erase_if(region.times, [&](std::int64_t at) { return at <= frame - limits_.windowFrames; });
  region.times.push_back(frame);
  const int count = static_cast<int>(region.times.size());
  worst_ = std::max(worst_, count);
  if (count <= limits_.mostTransitions) return;
  // The run starts at the first transition of the earliest over-limit window ending here: with 6
  // allowed and 8 times held, that is index 1.
  OverRun run{t.kind, region.times[count - limits_.mostTransitions - 1], frame, count};
  std::vector<OverRun>& runs = runs_[t.kind];
  // A new run that reaches back into earlier runs of its kind absorbs them, taking the widest span
  // and the worst count.
  while (!runs.empty() && runs.back().last >= run.first) {
    run.first = std::min(run.first, runs.back().first);
    run.last = std::max(run.last, runs.back().last);
    run.worstTransitions = std::max(run.worstTransitions, runs.back().worstTransitions);
    runs.pop_back();
  }
  runs.push_back(run);
}

std::vector<OverRun> Counter::Runs() const {
  // General runs come first and the sort is stable, so at equal starts a general run comes before
  // a red one.
  std::vector<OverRun> all = runs_[General];
  all.insert(all.end(), runs_[Red].begin(), runs_[Red].end());
  std::stable_sort(all.begin(), all.end(),
                   [](const OverRun& a, const OverRun& b) { return a.first < b.first; });
  return all;
}

}  // namespace flash
