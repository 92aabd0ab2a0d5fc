#pragma once
// Small modules for tests, written with the S3M writer.

#include <cstdint>
#include <vector>

#include "tools/s3m/s3m_writer.h"

namespace test_songs {

// A song of empty patterns with one short sample; rows take `speed` ticks at `tempo`.
s3m::Song Silent(std::vector<std::uint8_t> orders, int patterns = 1, std::uint8_t speed = 1,
                 std::uint8_t tempo = 250);

// A silent song whose order positions play the given numbers of rows (1 to 64), one
// pattern each; a shorter pattern ends with a pattern break.
s3m::Song PositionRows(const std::vector<int>& rows, std::uint8_t speed = 1,
                       std::uint8_t tempo = 250);

// From `row` of the pattern at `position` on, rows take `speed` ticks (the pattern is
// copied first, so other positions playing it keep their pace until then). With rows of
// 10 ms before, a row 46 that starts on a poll of a loop paced at 50 ms, and a speed of
// 4 from there, the next polls fall inside row 47 and then inside row 48.
void SlowDownAt(s3m::Song& song, int position, int row, std::uint8_t speed);

// Seconds one row of such a song lasts.
double RowSeconds(std::uint8_t speed = 1, std::uint8_t tempo = 250);

}  // namespace test_songs
