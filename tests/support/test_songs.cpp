#include "tests/support/test_songs.h"

namespace test_songs {

s3m::Song Silent(std::vector<std::uint8_t> orders, int patterns, std::uint8_t speed,
                 std::uint8_t tempo) {
  s3m::Song song{.name = "test", .channels = 2, .speed = speed, .tempo = tempo};
  s3m::Sample blip{.name = "blip"};
  for (int i = 0; i < 64; ++i) blip.data.push_back(static_cast<std::int16_t>((i % 8 - 4) * 1000));
  song.samples.push_back(blip);
  for (int i = 0; i < patterns; ++i) song.patterns.emplace_back(song.channels);
  song.orders = std::move(orders);
  return song;
}

double RowSeconds(std::uint8_t speed, std::uint8_t tempo) {
  return speed * 2.5 / tempo;
}

}  // namespace test_songs
