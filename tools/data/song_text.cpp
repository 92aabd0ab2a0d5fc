/*
 * Compiles the song notation into an s3m::Song in one pass over the text's lines. Parse strips
 * each line's comment and sends unindented lines to Statement and indented ones to Block. A new
 * statement first closes any open block through EndBlock, which turns a notes block's events into
 * rows or adds a pattern's speed, tempo and break effects. Names are resolved through maps as they
 * are met, so each name must be declared before its use: channels before any pattern, instruments
 * before drums and notes, tracks before the patterns that place them, and patterns before the
 * order. Every error throws SongTextError, prefixed with the current line number while lines are
 * being read.
 */
#include "tools/data/song_text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

using Track = std::vector<std::vector<s3m::Cell>>;  // [row][voice]

// A run of consecutive channels: voice v of a track placed on this group lands in channel first +
// v.
struct ChannelGroup {
  int first = 0;
  int voices = 0;
};

struct Drum {
  // C-4, the note a drum plays when its statement gives none.
  std::uint8_t note = s3m::Note(4, 0);
  std::uint8_t instrument = 0;
  int volume = -1;
};

// One event of a notes line before it becomes rows.
struct Event {
  // A '^' event holds the single note NoteCut.
  std::vector<std::uint8_t> notes;  // empty: a rest
  // Taken from the last /ROWS given in the block, so a length carries on to the following events.
  int rows = 1;
  // -1 when neither the track's vNN nor the event's own vNN applies.
  int volume = -1;
  std::uint8_t effect = s3m::NoEffect, info = 0;
  // Set by *Xhh: the effect is repeated on every row of the event; with :Xhh it is on the first
  // row only.
  bool everyRow = false;
};

// Leading blanks are lost here, which is why Parse tests the line itself, not the words, for
// indentation.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// '#' starts a comment only at the start of a word and outside double quotes. So "A-2/4 # bass" is
// cut to "A-2/4 ", while the '#' in "C#4" stays because it follows a letter.
std::string WithoutComment(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    const bool wordStart = i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t';
    if (line[i] == '#' && wordStart && !quoted) return line.substr(0, i);
  }
  return line;
}

// Holds the song being built, the name maps, and the state of the one block that is open. Parse
// leaves its maps filled, so ParseSongText makes a fresh Parser for each text.
class Parser {
 public:
  explicit Parser(const InstrumentMaker& instruments) : makeInstrument_(instruments) {}

  s3m::Song Parse(const std::string& text) {
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
      // Blank and comment-only lines are counted too, so error messages match the line numbers of
      // the text.
      ++line_;
      const std::string line = WithoutComment(raw);
      const auto words = Words(line);
      if (words.empty()) continue;
      // words is not empty here, so line has at least one character.
      if (line[0] == ' ' || line[0] == '\t') {
        Block(line, words);
      } else {
        EndBlock();
        Statement(line, words);
      }
    }
    EndBlock();
    // With line_ at 0, errors found after the last line carry no line prefix.
    line_ = 0;
    Require(!song_.orders.empty(), "the song has no order list");
    // The sum of the pans of all channel statements.
    song_.channels = channelCount_;
    return song_;
  }

 private:
  enum class BlockKind { None, Steps, Notes, Pattern };

  [[noreturn]] void Fail(const std::string& why) const {
    throw SongTextError(line_ > 0 ? "line " + std::to_string(line_) + ": " + why : why);
  }
  void Require(bool condition, const std::string& why) const {
    if (!condition) Fail(why);
  }

  // std::stoi skips leading blanks and stops at the first non-digit, so the used == size test
  // rejects words like "12x". Its invalid_argument and out_of_range exceptions both become a Fail.
  int Number(const std::string& word, int low, int high) const {
    std::size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(word, &used);
    } catch (const std::exception&) {
      Fail("not a number: " + word);
    }
    Require(used == word.size() && value >= low && value <= high,
            word + " is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
  }

  // Returns a reference into the map, valid only while that map is not changed.
  template <typename Map>
  const typename Map::mapped_type& Find(const Map& map, const std::string& name,
                                        const char* what) const {
    const auto it = map.find(name);
    if (it == map.end()) Fail(std::string("unknown ") + what + " " + name);
    return it->second;
  }

  void Statement(const std::string& line, const std::vector<std::string>& w) {
    const std::string& key = w[0];
    auto count = [&](std::size_t low, std::size_t high) {
      Require(w.size() >= low && w.size() <= high, "wrong number of words for " + key);
    };
    if (key == "song") {
      // The name lies between the first and the last double quote on the line. open != close
      // requires two quotes.
      const auto open = line.find('"'), close = line.rfind('"');
      Require(open != close && close != std::string::npos, "song \"name\"");
      song_.name = line.substr(open + 1, close - open - 1);
      Require(song_.name.size() <= 27, "a song name has at most 27 characters");
    } else if (key == "tempo") {
      count(2, 2);
      song_.tempo = static_cast<std::uint8_t>(Number(w[1], 33, 255));
    } else if (key == "speed") {
      count(2, 2);
      song_.speed = static_cast<std::uint8_t>(Number(w[1], 1, 255));
    } else if (key == "global") {
      count(2, 2);
      song_.globalVolume = static_cast<std::uint8_t>(Number(w[1], 0, 64));
    } else if (key == "master") {
      count(2, 2);
      song_.masterVolume = static_cast<std::uint8_t>(Number(w[1], 16, 127));
    } else if (key == "instrument") {
      count(3, 3);
      Instrument(w[1], Number(w[2], 0, 64));
    } else if (key == "channel") {
      count(3, 2 + s3m::MaxChannels);
      Channel(w);
    } else if (key == "drum") {
      count(4, 5);
      DrumStep(w);
    } else if (key == "steps") {
      count(2, 2);
      OpenTrack(w[1], BlockKind::Steps, 0);
    } else if (key == "notes") {
      count(3, 4);
      // The instrument name resolves to its sample number, which becomes the instrument of each
      // note in the track.
      OpenTrack(w[1], BlockKind::Notes, Find(instruments_, w[2], "instrument"));
      if (w.size() == 4) {
        Require(w[3][0] == 'v', "notes NAME INSTRUMENT [vNN]");
        // This must come after OpenTrack, which resets trackVolume_ to -1.
        trackVolume_ = Number(w[3].substr(1), 0, 64);
      }
    } else if (key == "pattern") {
      OpenPattern(w);
    } else if (key == "order") {
      // Order words add to the list across any number of order lines.
      for (std::size_t i = 1; i < w.size(); ++i) {
        song_.orders.push_back(w[i] == "+++" ? s3m::OrderMarker
                                             : Find(patternIndex_, w[i], "pattern"));
      }
    } else {
      Fail("unknown statement " + key);
    }
  }

  // Samples are numbered from 1: after the push_back, the list's size is the new sample's number.
  // The first instrument gets 1, the second 2.
  void Instrument(const std::string& name, int volume) {
    Require(!instruments_.contains(name), "instrument " + name + " twice");
    Require(song_.samples.size() < s3m::MaxSamples, "too many instruments");
    // An empty optional from the maker means the name is no known instrument.
    std::optional<s3m::Sample> sample = makeInstrument_(name);
    Require(sample.has_value(), "no such instrument: " + name);
    sample->volume = static_cast<std::uint8_t>(volume);
    song_.samples.push_back(*sample);
    instruments_[name] = static_cast<std::uint8_t>(song_.samples.size());
  }

  // Each pan word takes the next free channel. panning grows in the same order, so its index is
  // the channel number.
  void Channel(const std::vector<std::string>& w) {
    Require(!channels_.contains(w[1]), "channel " + w[1] + " twice");
    // Each pattern is created with the channel count at its opening, so a later channel would be
    // missing from earlier patterns.
    Require(song_.patterns.empty(), "channels come before the patterns");
    const int voices = static_cast<int>(w.size()) - 2;
    Require(channelCount_ + voices <= s3m::MaxChannels, "more than 16 channels");
    channels_[w[1]] = {channelCount_, voices};
    for (int v = 0; v < voices; ++v) {
      song_.panning.push_back(static_cast<std::uint8_t>(Number(w[2 + v], 0, 15)));
    }
    channelCount_ += voices;
  }

  void DrumStep(const std::vector<std::string>& w) {
    // '.' and '|' are excluded because StepsLine reads them as silence and as a bar line.
    Require(w[1].size() == 1 && w[1] != "." && w[1] != "|", "a drum is one character");
    Drum d{.instrument = Find(instruments_, w[2], "instrument"), .volume = Number(w[3], 0, 64)};
    if (w.size() == 5) d.note = ParseNote(w[4]);
    // Redefining a character replaces it. Steps lines are resolved as they are read, so the change
    // affects only steps blocks that come later.
    drums_[w[1][0]] = d;
  }

  // Reads a letter, '-', '#' or 'b', and an octave digit. A flat or sharp can cross an octave:
  // "Cb4" gives semitone -1, which becomes B-3, and "B#4" gives 12, which becomes C-5. "Cb0" fails
  // the octave check.
  std::uint8_t ParseNote(const std::string& s) const {
    static const std::map<char, int> names = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                              {'G', 7}, {'A', 9}, {'B', 11}};
    Require(s.size() == 3 && names.contains(s[0]) &&
                std::string("-#b").find(s[1]) != std::string::npos && s[2] >= '0' && s[2] <= '9',
            "not a note: " + s);
    int semitone = names.at(s[0]) + (s[1] == '#' ? 1 : s[1] == 'b' ? -1 : 0);
    int octave = s[2] - '0';
    if (semitone < 0) semitone += 12, --octave;
    if (semitone > 11) semitone -= 12, ++octave;
    Require(octave >= 0 && octave <= 9, "note outside the octaves: " + s);
    return s3m::Note(octave, semitone);
  }

  // The name is registered at once with an empty track, which catches a duplicate name. A notes
  // track is filled only at EndBlock; a steps track is filled line by line.
  void OpenTrack(const std::string& name, BlockKind kind, std::uint8_t instrument) {
    Require(!tracks_.contains(name), "track " + name + " twice");
    block_ = kind;
    blockName_ = name;
    trackInstrument_ = instrument;
    trackVolume_ = -1;
    events_.clear();
    lastRows_ = 1;
    tracks_[name] = {};
  }

  void Block(const std::string& line, const std::vector<std::string>& words) {
    switch (block_) {
      case BlockKind::None:
        // Fail never returns, so this case does not fall through.
        Fail("an indented line outside a block");
      case BlockKind::Steps:
        StepsLine(line);
        break;
      case BlockKind::Notes:
        // Events are only collected here. They become rows at EndBlock, because the voice count
        // depends on the widest chord in the whole block.
        for (const std::string& word : words) {
          if (word != "|") events_.push_back(ParseEvent(word));
        }
        break;
      case BlockKind::Pattern:
        PatternLine(words);
        break;
    }
  }

  // Runs before every statement and once after the last line, so a block ends at the next
  // unindented line.
  void EndBlock() {
    if (block_ == BlockKind::Notes) tracks_[blockName_] = EventRows();
    if (block_ == BlockKind::Pattern) FinishPattern();
    block_ = BlockKind::None;
  }

  // Each character other than a blank or '|' is one row with one voice. '.' leaves a default cell.
  void StepsLine(const std::string& line) {
    Track& track = tracks_[blockName_];
    for (char c : line) {
      if (c == ' ' || c == '\t' || c == '|') continue;
      s3m::Cell cell;
      if (c != '.') {
        const auto d = drums_.find(c);
        if (d == drums_.end()) Fail(std::string("unknown drum ") + c);
        cell = {
            .note = d->second.note, .instrument = d->second.instrument, .volume = d->second.volume};
      }
      track.push_back({cell});
    }
  }

  // An event word has, in this order: notes joined by '+' (or '.' or '^'), then optional /ROWS,
  // vNN, and :Xhh or *Xhh. For "C-4+E-4+G-4/16", notes are read at 0, 4 and 8, and the '/' at 11
  // ends the chord.
  Event ParseEvent(const std::string& word) {
    Event e;
    std::size_t at = 0;
    if (word[0] == '.' || word[0] == '^') {
      if (word[0] == '^') e.notes.push_back(s3m::NoteCut);
      at = 1;
    } else {
      do {
        if (at > 0) ++at;  // the '+'
        // On a short word, substr gives fewer than three characters, which ParseNote rejects.
        e.notes.push_back(ParseNote(word.substr(at, 3)));
        at += 3;
      } while (at < word.size() && word[at] == '+');
    }
    // Reads the run of digits at `at` and moves `at` past it.
    auto digits = [&](int low, int high) {
      std::size_t end = at;
      while (end < word.size() && std::isdigit(static_cast<unsigned char>(word[end]))) ++end;
      Require(end > at, "a number is missing in " + word);
      const int value = Number(word.substr(at, end - at), low, high);
      at = end;
      return value;
    };
    // Rests and cuts do not take the track's volume. Only their own vNN sets one.
    const bool plays = !e.notes.empty() && e.notes[0] != s3m::NoteCut;
    if (plays) e.volume = trackVolume_;
    // For "A-2/4 B-2", B-2 also lasts four rows. lastRows_ is reset to 1 when each track opens.
    e.rows = lastRows_;
    if (at < word.size() && word[at] == '/') {
      ++at;
      e.rows = lastRows_ = digits(1, s3m::Rows);
    }
    if (at < word.size() && word[at] == 'v') {
      ++at;
      e.volume = digits(0, 64);
    }
    if (at < word.size() && (word[at] == ':' || word[at] == '*')) {
      e.everyRow = word[at] == '*';
      Require(word.size() == at + 4 && word[at + 1] >= 'A' && word[at + 1] <= 'Z',
              "an effect is a letter and two hex digits: " + word);
      // 'A' gives 1 and 'Z' gives 26.
      e.effect = static_cast<std::uint8_t>(word[at + 1] - '@');
      std::size_t used = 0;
      const std::string hex = word.substr(at + 2, 2);
      int info = -1;
      try {
        info = std::stoi(hex, &used, 16);
      } catch (const std::exception&) {
      }
      // used == 2 rejects a single digit followed by junk. info >= 0 rejects "-1", which stoi
      // reads fully.
      Require(used == 2 && info >= 0, "not two hex digits: " + hex);
      e.info = static_cast<std::uint8_t>(info);
      // An effect must end the word.
      at = word.size();
    }
    Require(at == word.size(), "cannot read the event " + word);
    return e;
  }

  // Rests, cuts and volume changes reach every voice; a chord gives one note a voice.
  Track EventRows() const {
    // The widest chord in the block, at least one voice, sets the width of every row.
    std::size_t voices = 1;
    for (const Event& e : events_) voices = std::max(voices, e.notes.size());
    Track track;
    for (const Event& e : events_) {
      // True for a rest or a cut. Their volume, and a cut's NoteCut, are written to every voice.
      const bool everyVoice =
          e.notes.size() <= 1 && (e.notes.empty() || e.notes[0] == s3m::NoteCut);
      for (int r = 0; r < e.rows; ++r) {
        std::vector<s3m::Cell> row(voices);
        for (std::size_t v = 0; v < voices; ++v) {
          // A single note or a narrower chord writes only its own voices. The other voices' cells
          // keep their defaults and do not interrupt what is playing there.
          if (v >= e.notes.size() && !everyVoice) continue;
          s3m::Cell& c = row[v];
          // Only the first row carries the note, instrument and volume. The following rows stay
          // empty, so the note sounds on. For "C-4+E-4/2" then "^", the rows are: C-4 and E-4,
          // then empty, then cut in both voices, then empty.
          if (r == 0) {
            // For a cut, min(v, size - 1) repeats the one NoteCut in every voice.
            c.note = e.notes.empty() ? s3m::NoNote : e.notes[std::min(v, e.notes.size() - 1)];
            if (c.note != s3m::NoNote && c.note != s3m::NoteCut) c.instrument = trackInstrument_;
            c.volume = e.volume;
          }
          if (r == 0 || e.everyRow) {
            c.effect = e.effect;
            c.info = e.info;
          }
        }
        track.push_back(row);
      }
    }
    return track;
  }

  void OpenPattern(const std::vector<std::string>& w) {
    // The words after ROWS come in pairs, so the word count is odd.
    Require(w.size() >= 3 && w.size() % 2 == 1, "pattern NAME ROWS [speed N] [tempo N]");
    Require(!patternIndex_.contains(w[1]), "pattern " + w[1] + " twice");
    Require(song_.patterns.size() < s3m::MaxPatterns, "too many patterns");
    // The index is the pattern's position in song_.patterns, assigned when it opens.
    patternIndex_[w[1]] = static_cast<std::uint8_t>(song_.patterns.size());
    patternName_ = w[1];
    patternRows_ = Number(w[2], 1, s3m::Rows);
    patternSpeed_ = patternTempo_ = 0;
    for (std::size_t i = 3; i < w.size(); i += 2) {
      if (w[i] == "speed") {
        patternSpeed_ = Number(w[i + 1], 1, 255);
      } else if (w[i] == "tempo") {
        patternTempo_ = Number(w[i + 1], 33, 255);
      } else {
        Fail("a pattern takes speed or tempo, not " + w[i]);
      }
    }
    song_.patterns.emplace_back(channelCount_);
    // Each channel may appear once per pattern.
    patternChannels_.clear();
    block_ = BlockKind::Pattern;
  }

  // cursor walks forward through the rows. @ROW may only move it forward, so tracks cannot
  // overlap, and rows that are skipped keep default cells.
  void PatternLine(const std::vector<std::string>& w) {
    const ChannelGroup& group = Find(channels_, w[0], "channel");
    Require(patternChannels_.insert(w[0]).second, "channel " + w[0] + " twice in a pattern");
    int cursor = 0;
    for (std::size_t i = 1; i < w.size(); ++i) {
      const std::string& item = w[i];
      if (item[0] == '@') {
        // @ROW is checked against the pattern's rows, so it cannot reach the pattern's end.
        const int row = Number(item.substr(1), 0, patternRows_ - 1);
        Require(row >= cursor, "tracks overlap before " + item);
        cursor = row;
        continue;
      }
      const auto star = item.find('*');
      const Track& track = Find(tracks_, item.substr(0, star), "track");
      Require(!track.empty(), "empty track " + item);
      const int length = static_cast<int>(track.size());
      int until = cursor + length;
      if (star != std::string::npos && star + 1 == item.size()) {
        const bool last = i + 1 == w.size();
        Require(last || w[i + 1][0] == '@', item + " must be last or followed by @ROW");
        // The following @ROW word is still handled by the next pass of the loop. It equals the new
        // cursor, so it passes the overlap check. For an 8-row track, "bass* @32" at cursor 0
        // fills rows 0 to 31, which is four plays.
        until = last ? patternRows_ : Number(w[i + 1].substr(1), 0, patternRows_ - 1);
      } else if (star != std::string::npos) {
        // For an 8-row track, "bass*3" at cursor 0 ends at row 24.
        until = cursor + length * Number(item.substr(star + 1), 1, s3m::Rows);
      }
      Require(until <= patternRows_, item + " runs past the pattern's end");
      Place(group, track, cursor, until);
      cursor = until;
    }
  }

  // The track repeats by wrapping its row index by its length, and each voice goes to the next
  // channel from group.first. A 3-voice track in a 4-channel group leaves the fourth channel as it
  // was. The track must not be empty, as checked before the call.
  void Place(const ChannelGroup& group, const Track& track, int from, int until) {
    // Every row of a track has the same width, so the first row stands for all of them.
    Require(static_cast<int>(track[0].size()) <= group.voices, "more voices than the channel has");
    auto& cells = song_.patterns.back().cells;
    for (int row = from; row < until; ++row) {
      const auto& voices = track[(row - from) % track.size()];
      for (std::size_t v = 0; v < voices.size(); ++v) cells[row][group.first + v] = voices[v];
    }
  }

  // Speed, tempo and the break go to the first channel with no effect on their row.
  void GlobalEffect(int row, std::uint8_t effect, std::uint8_t info) {
    // Channels are scanned from channel 0, and an effect already on the row is never overwritten.
    for (s3m::Cell& c : song_.patterns.back().cells[row]) {
      if (c.effect == s3m::NoEffect) {
        c.effect = effect;
        c.info = info;
        return;
      }
    }
    Fail("no channel is free on row " + std::to_string(row) + " of pattern " + patternName_ +
         " for a speed, tempo or break");
  }

  // Runs after all the pattern's lines, so these effects take channels the tracks left free. The
  // order is speed, tempo, then break. A 32-row pattern gets its break on row 31; a full-length
  // pattern gets none.
  void FinishPattern() {
    if (patternSpeed_ > 0) GlobalEffect(0, s3m::SetSpeed, static_cast<std::uint8_t>(patternSpeed_));
    if (patternTempo_ > 0) GlobalEffect(0, s3m::SetTempo, static_cast<std::uint8_t>(patternTempo_));
    if (patternRows_ < s3m::Rows) GlobalEffect(patternRows_ - 1, s3m::PatternBreak, 0);
  }

  // A reference: the maker must outlive the Parser. ParseSongText keeps it alive for the whole
  // parse.
  const InstrumentMaker& makeInstrument_;
  s3m::Song song_;
  // The number of the line being read, or 0 outside the loop.
  int line_ = 0;
  // The next free channel index; when parsing is done, the total channel count.
  int channelCount_ = 0;
  std::map<std::string, std::uint8_t> instruments_;
  std::map<std::string, ChannelGroup> channels_;
  std::map<char, Drum> drums_;
  // The rows of each track, indexed [row][voice].
  std::map<std::string, Track> tracks_;
  std::map<std::string, std::uint8_t> patternIndex_;

  // The fields from here on describe only the open block or pattern, and are reset when one opens.
  BlockKind block_ = BlockKind::None;
  std::string blockName_;
  std::uint8_t trackInstrument_ = 0;
  // -1 when the notes statement has no vNN.
  int trackVolume_ = -1;
  std::vector<Event> events_;
  int lastRows_ = 1;
  std::string patternName_;
  int patternRows_ = s3m::Rows, patternSpeed_ = 0, patternTempo_ = 0;
  // The channels already given lines in the current pattern.
  std::set<std::string> patternChannels_;
};

}  // namespace

// A fresh Parser for each call, so no names are carried over from an earlier text.
s3m::Song ParseSongText(const std::string& text, const InstrumentMaker& instruments) {
  return Parser(instruments).Parse(text);
}
