#pragma once
// Flashes counted as the three-flashes rule of the web's accessibility guidelines counts
// them, on the 320x200 picture as shown (8-bit RGB after the palette), sampled as a 70 Hz
// display shows it: a picture stays up until the next.
//
// A pixel makes a transition when its relative luminance (sRGB made linear) moves 0.1 or
// more from the extreme it reached since its last transition, the other way, the darker
// side below 0.8 (general); or when its saturated red, (R-G-B)*320 of the linear channels
// where red is 80% of their sum and 0 elsewhere, moves more than 20 (red).
//
// An area flashes as a whole when its pixels flash together: a region (a third by a third
// of the screen, the 10 degree field) makes a transition when pixels covering a quarter of
// it (a sixth by a sixth of the screen) have made a transition the same way within
// ConcertFrames and since the region's own last one. Regions lie a twelfth of the screen
// apart, so a patch on a border is seen whole. A flash is a pair of opposing transitions:
// a region is over the limit when a one-second window holds more than three flashes, seven
// transitions.

#include <array>
#include <cstdint>
#include <vector>

namespace flash {

inline constexpr int Width = 320, Height = 200;
inline constexpr int Pixels = Width * Height;
inline constexpr int SampleRate = 70;  // the display's refresh
inline constexpr int WindowFrames = SampleRate;
inline constexpr int MostTransitions = 6;  // three flashes
// Pixels that change within this many frames change together.
inline constexpr int ConcertFrames = 4;
inline constexpr int Cells = 12;       // a side's cells
inline constexpr int RegionCells = 4;  // a region's side, in cells
inline constexpr int RegionsAcross = Cells - RegionCells + 1;
inline constexpr int Regions = RegionsAcross * RegionsAcross;

enum Kind { General, Red, Kinds };
enum Direction { Up, Down, Directions };

// The rule's figures. A stricter set lets the gentle filter keep clear of the rule's edge,
// so that a picture stored with loss, or shown and captured a few frames late, is still
// under it.
struct Limits {
  std::array<float, Kinds> step;  // a pixel's transition: luminance, saturated red
  float darkerBelow;              // the darker side of a general transition
  int concertPercent;             // of a region's area flashing together
  int mostTransitions;            // in a window
  int windowFrames;               // the window: a second, or longer to keep clear of it
};
inline constexpr Limits Rule{{0.1f, 20.0f}, 0.8f, 25, MostTransitions, WindowFrames};
// A fifth of a second to spare: a transition shown or seen that much late or early still
// leaves the rule's seventh outside its second.
inline constexpr Limits Margin{{0.07f, 14.0f}, 0.85f, 20, MostTransitions - 1, WindowFrames + 14};

// A transition of a region.
struct Transition {
  int region = 0;
  Kind kind = General;
  Direction direction = Up;
  bool over = false;  // it makes more than three flashes within the window it ends
};

// What one pixel would do with a new value.
struct PixelChange {
  int pixel = 0;
  std::array<std::int8_t, Kinds> fired{};  // -1 none, else the direction
  std::array<float, Kinds> values{};       // luminance and saturated red of the new value
};

// A run of the regions' windows over the limit, by frame.
struct OverRun {
  Kind kind = General;
  std::int64_t first = 0, last = 0;  // the first transition of the first window over the
                                     // limit and the last of the last
  int worstTransitions = 0;          // in any one-second window
};

class Counter {
  // Pixels' transitions per cell, in a ring of the last ConcertFrames frames.
  using CellCounts =
      std::array<std::array<std::array<std::array<int, ConcertFrames>, Cells * Cells>, Directions>,
                 Kinds>;
  struct Concert {
    CellCounts counts;
    std::array<std::int64_t, ConcertFrames> slotFrame;  // the frame each slot counts
  };

 public:
  // What a new picture would do: the pixels that differ from the picture sampled last, what
  // each would do, and the regions' transitions they would make.
  struct Proposal {
    std::int64_t frame = 0;
    std::vector<PixelChange> changes;
    std::vector<Transition> transitions;
    Concert concert;
  };

  explicit Counter(const Limits& limits = Rule);
  // What `rgb` would do as the picture of `frame` (later than the last sample).
  Proposal Propose(const std::uint8_t* rgb, std::int64_t frame) const;
  // What pixel `pixel` would do as `colour` (red, green, blue).
  PixelChange ChangeOf(int pixel, const std::uint8_t* colour) const;
  // Takes `rgb` as the picture of `frame`; with what it does, when that is known.
  void Sample(const std::uint8_t* rgb, std::int64_t frame);
  void Take(const std::uint8_t* rgb, const Proposal& proposal);
  // Takes `rgb` as the picture shown before the first sample, instead of black.
  void Start(const std::uint8_t* rgb);
  // A region's transitions in the window that ends at `frame`.
  int Recent(int region, Kind kind, std::int64_t frame) const;
  // The runs over the limit so far, in order of their start, each kind apart.
  std::vector<OverRun> Runs() const;
  // The most transitions of any region in a one-second window so far.
  int WorstTransitions() const { return worst_; }
  const std::uint8_t* Last() const { return last_.data(); }

 private:
  struct Track {
    float low = 0, high = 0;
    std::int8_t direction = -1;  // of the last transition, -1 before the first
  };
  struct Region {
    std::int8_t direction = -1;
    std::int64_t last = -1;           // frame of its last transition
    std::vector<std::int64_t> times;  // of its transitions within the last second
  };
  Concert ConcertWith(const std::vector<PixelChange>& changes, std::int64_t frame) const;
  std::vector<Transition> RegionTransitions(const Concert& concert, std::int64_t frame) const;
  void Record(const Transition& t, std::int64_t frame);

  Limits limits_;
  std::vector<std::uint8_t> last_;
  std::vector<std::array<Track, Kinds>> tracks_;
  std::vector<std::array<std::array<std::int32_t, Directions>, Kinds>> lastFired_;
  CellCounts counts_{};
  std::array<std::int64_t, ConcertFrames> slotFrame_;
  std::array<std::array<Region, Kinds>, Regions> regions_;
  std::array<int, Regions> area_{};
  std::array<std::vector<OverRun>, Kinds> runs_;
  int worst_ = 0;
};

// The cell of each pixel, and the regions that hold a cell.
int CellOf(int pixel);
bool RegionHolds(int region, int cell);

}  // namespace flash
