#include "tools/data/soundtrack.h"

#include <cmath>
#include <numbers>

namespace {

s3m::Sample Kick() {
  s3m::Sample s{.name = "kick"};
  constexpr int n = 6000;
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / 22050.0;
    phase += 2 * std::numbers::pi * (50 + 120 * std::exp(-t * 30)) / 22050.0;
    s.data.push_back(static_cast<std::int16_t>(std::sin(phase) * std::exp(-t * 8) * 30000));
  }
  s.c2spd = 22050;
  return s;
}

s3m::Pattern Beat(int channels) {
  s3m::Pattern p(channels);
  for (int row = 0; row < s3m::Rows; row += 8) {
    p.cells[row][0] = {.note = s3m::Note(5, 0), .instrument = 1};
  }
  return p;
}

}  // namespace

// A placeholder beat until the composition lands: 25 order positions of one pattern.
s3m::Song Soundtrack() {
  s3m::Song song{.name = "demo", .channels = 4};
  song.samples.push_back(Kick());
  song.patterns.push_back(Beat(song.channels));
  song.orders.assign(25, 0);
  return song;
}
