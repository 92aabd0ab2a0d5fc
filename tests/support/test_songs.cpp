/*
 * Builds small S3M songs in memory. Silent makes empty patterns and one short sample; PositionRows
 * ends each pattern early with a break; SlowDownAt gives one position its own copy of its pattern
 * with a speed change.
 */
#include "tests/support/test_songs.h"

namespace test_songs {

s3m::Song Silent(std::vector<std::uint8_t> orders, int patterns, std::uint8_t speed,
                 std::uint8_t tempo) {
  s3m::Song song{.name = "test", .channels = 2, .speed = speed, .tempo = tempo};
  s3m::Sample blip{.name = "blip"};
  // 64 samples repeating every 8: -4000, -3000 and on up to 3000.
  for (int i = 0; i < 64; ++i) blip.data.push_back(static_cast<std::int16_t>((i % 8 - 4) * 1000));
  song.samples.push_back(blip);
  for (int i = 0; i < patterns; ++i) song.patterns.emplace_back(song.channels);
  song.orders = std::move(orders);
  return song;
}

s3m::Song PositionRows(const std::vector<int>& rows, std::uint8_t speed, std::uint8_t tempo) {
  std::vector<std::uint8_t> orders;
  for (std::size_t i = 0; i < rows.size(); ++i) orders.push_back(static_cast<std::uint8_t>(i));
  s3m::Song song = Silent(orders, static_cast<int>(rows.size()), speed, tempo);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The break sits on row rows[i] - 1 of channel 0, so 20 plays rows 0 to 19; 64 needs no break.
    // Counts below 1 are outside the allowed range.
    if (rows[i] < s3m::Rows) song.patterns[i].cells[rows[i] - 1][0].effect = s3m::PatternBreak;
  }
  return song;
}

void SlowDownAt(s3m::Song& song, int position, int row, std::uint8_t speed) {
  // The copy is appended and put in the order in place of the shared pattern; its index must fit
  // in a byte.
  song.patterns.push_back(song.patterns[song.orders[position]]);
  song.orders[position] = static_cast<std::uint8_t>(song.patterns.size() - 1);
  song.patterns.back().cells[row][1] = {.effect = s3m::SetSpeed, .info = speed};
}

double RowSeconds(std::uint8_t speed, std::uint8_t tempo) {
  // Each row lasts speed ticks of 2.5 / tempo seconds: speed 1 at tempo 250 gives 0.01 s, and
  // speed 1 at tempo 50 gives 0.05 s.
  return speed * 2.5 / tempo;
}

}  // namespace test_songs
