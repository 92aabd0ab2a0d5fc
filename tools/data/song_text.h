#pragma once
// The soundtrack's notation: a small text a person edits, compiled into a tracker song.
//
//   song "name"                     tempo N, speed N, global N, master N set the start values
//   instrument NAME VOLUME          samples in this order; NAME is a synthesised instrument
//   channel NAME PAN [PAN...]       one channel per pan (0 left .. 15 right); several make a
//                                   group whose voices play the notes of a chord
//   drum C INSTRUMENT VOLUME [NOTE] step character C plays INSTRUMENT (at C-4 unless NOTE)
//   steps NAME                      indented lines below: one character a row, '.' silent;
//                                   blanks and '|' only group the rows for the eye
//   notes NAME INSTRUMENT [vNN]     indented lines below: events, each lasting some rows;
//                                   vNN: the volume of each note that sets none:
//       A-2/4      note A-2 for four rows (the length carries on to the next event)
//       C-4+E-4+G-4/16  a chord, one note a voice
//       .  a rest     ^  a note cut     |  a bar line, for the eye only
//     after the length: vNN sets the volume (0-64), :Xhh puts effect X with parameter hh
//     (hex) on the event's first row, *Xhh on each of its rows
//   pattern NAME ROWS [speed N] [tempo N]
//                                   indented lines below: CHANNEL then its tracks in time:
//                                   TRACK plays once, TRACK*N N times, TRACK* until the next
//                                   @ROW or the pattern's end, @ROW moves on to that row.
//                                   Fewer than 64 rows end with a pattern break.
//   order NAME... (+++ is a marker) the order list, across as many lines as needed
//
// A word beginning with '#' begins a comment (a sharp inside a note is no comment). Errors throw
// SongTextError naming the line.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/s3m/s3m_writer.h"

class SongTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using InstrumentMaker = std::function<std::optional<s3m::Sample>(const std::string&)>;

s3m::Song ParseSongText(const std::string& text, const InstrumentMaker& instruments);
