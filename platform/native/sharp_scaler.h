#pragma once
// The 320x200 index frame, looked up in the DAC, scaled to a 4:3 box of any size with
// sharp scaling: every output pixel takes its one source pixel, and only the pixels a
// source edge passes through mix the two neighbours by how much of each they cover.
// Done on the CPU into 32-bit pixels, so showing a frame needs no 3D driver.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

// The largest 4:3 box centred in a width x height area: pixels 1.2 times as high as wide.
Box Letterbox(int width, int height);

class SharpScaler {
 public:
  // colours: the 256 palette entries as 32-bit pixels of 8-bit channels.
  // out: the whole target, pitch in pixels; the box is drawn, everything else is black.
  void Draw(const std::uint8_t* frame, const std::array<std::uint32_t, 256>& colours,
            std::uint32_t* out, int pitch, int width, int height);
  // The box of a width x height target row by row, top to bottom, for a target of another
  // form: `row` gets each row y of the box and its box-wide pixels, valid during the call.
  // A row that repeats the one above gets the same pixels again, not drawn anew.
  using RowSink = std::function<void(int y, const std::uint32_t* pixels)>;
  void DrawRows(const std::uint8_t* frame, const std::array<std::uint32_t, 256>& colours, int width,
                int height, const RowSink& row);
  // The same for a frame of 320x200 32-bit pixels, a colour each.
  void Draw(const std::uint32_t* frame, std::uint32_t* out, int pitch, int width, int height);
  void DrawRows(const std::uint32_t* frame, int width, int height, const RowSink& row);
  // After drawing: whether row y of the target is a copy of the row above it.
  bool RepeatsRowAbove(int y) const;

 private:
  struct Tap {
    std::uint16_t first;   // source pixel
    std::uint16_t weight;  // of the first, out of 256; the rest goes to first + 1
  };
  struct Run {
    int begin = 0, end = 0;
  };
  // Indices and their colours, or colours.
  struct Source {
    const std::uint8_t* indices = nullptr;
    const std::array<std::uint32_t, 256>* colours = nullptr;
    const std::uint32_t* pixels = nullptr;
  };
  void DrawFrom(const Source& source, std::uint32_t* out, int pitch, int width, int height);
  void RowsFrom(const Source& source, int width, int height, const RowSink& row);
  static constexpr int RunStep = 8;
  struct ScaledRow {
    int source = -1;
    std::vector<std::uint32_t> pixels;
  };
  void Plan(const Box& box);
  static std::vector<Tap> Taps(int sourceLength, int length);
  const std::uint32_t* BoxRow(const Source& source, Tap row);
  const std::uint32_t* Scaled(const Source& source, int row);

  Box box_{};
  std::vector<Tap> columns_, rows_;
  std::vector<int> mixedColumns_;  // the columns an edge passes through
  // For each source pixel, the columns that take it alone, begin to end; filled RunStep at a time.
  std::array<Run, 320> runs_{};
  // Source rows scaled across, the two last asked for: a mixed row needs both.
  std::array<ScaledRow, 2> scaled_;
  std::vector<std::uint32_t> mixedRow_;
  std::array<std::uint32_t, 320> sourceColours_{};  // of the source row being scaled
};
