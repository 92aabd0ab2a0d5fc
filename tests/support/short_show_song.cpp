// short_show_song FILE: writes a silent module that takes the show through all its scenes
// in about 25 seconds instead of 197, and prints the shortest time in milliseconds that
// the show can take on it once the music has started.
//
// Rows of 50 ms. Positions that the show only passes through are short, positions whose
// end marks lie at row 48 start at row 40 (a break from the one before), and rows after
// a mark that a fade follows last 100 ms, so that the wait after the fade finds its
// position still ahead.

#include <cstdio>
#include <fstream>
#include <vector>

#include "tests/support/test_songs.h"

namespace {

struct Place {
  int firstRow, lastRow;  // played rows of the position
  int slowFrom = 64;      // rows from here last 100 ms
};

// Positions 0 to 24.
const std::vector<Place> Places = {
    {0, 34},     {48, 63}, {0, 63, 48}, {0, 19}, {40, 63},    {0, 3},  {0, 3},  {0, 3}, {0, 3},
    {0, 63, 56}, {0, 0},   {0, 0},      {0, 0},  {40, 63},    {0, 0},  {0, 0},  {0, 0}, {40, 63},
    {0, 5},      {0, 5},   {0, 5},      {0, 5},  {0, 63, 56}, {0, 32}, {0, 63},
};

constexpr double RowSeconds = 0.050;
constexpr std::uint8_t Tempo = 50, Speed = 1;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: short_show_song FILE\n");
    return 2;
  }
  std::vector<std::uint8_t> orders;
  for (std::size_t p = 0; p < Places.size(); ++p) orders.push_back(static_cast<std::uint8_t>(p));
  s3m::Song song = test_songs::Silent(orders, static_cast<int>(Places.size()), Speed, Tempo);
  double seconds = 0;
  for (std::size_t p = 0; p < Places.size(); ++p) {
    const Place& place = Places[p];
    auto& cells = song.patterns[p].cells;
    cells[place.firstRow][1] = {.effect = s3m::SetSpeed, .info = Speed};
    if (place.slowFrom <= place.lastRow) {
      cells[place.slowFrom][1] = {.effect = s3m::SetSpeed, .info = 2 * Speed};
    }
    const int nextFirst = p + 1 < Places.size() ? Places[p + 1].firstRow : 0;
    if (place.lastRow < s3m::Rows - 1 || nextFirst > 0) {
      cells[place.lastRow][0] = {.effect = s3m::PatternBreak, .info = s3m::BreakToRow(nextFirst)};
    }
    for (int row = place.firstRow; row <= place.lastRow; ++row) {
      // The closing texts: from row 8 of the last position a fade of 63 steps of 30 ms.
      if (p + 1 == Places.size() && row == 8) break;
      seconds += row >= place.slowFrom ? 2 * RowSeconds : RowSeconds;
    }
  }
  seconds += 63 * 0.030;
  const std::vector<std::uint8_t> bytes = s3m::WriteModule(song);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "short_show_song: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%d\n", static_cast<int>(seconds * 1000));
  return 0;
}
