#include "tools/render/video/mp4_tracks.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint8_t TrackEnabled = 0x01;
// Far more than the index of the longest show needs.
constexpr std::uint64_t LargestIndex = 256 << 20;

struct Box {
  std::uint64_t start, size;  // the whole box, its header included
  std::uint64_t body;         // where its contents start
  std::string type;
};

std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// The box at `at` of the bytes [at, end), or nothing when it does not fit in them.
std::optional<Box> BoxAt(const std::uint8_t* bytes, std::uint64_t at, std::uint64_t end) {
  if (end - at < 8) return std::nullopt;
  Box box{at, BigEndian(bytes + at, 4), at + 8, std::string(bytes + at + 4, bytes + at + 8)};
  if (box.size == 1) {
    if (end - at < 16) return std::nullopt;
    box.size = BigEndian(bytes + at + 8, 8);
    box.body = at + 16;
  } else if (box.size == 0) {
    box.size = end - at;
  }
  if (box.size < box.body - at || box.size > end - at) return std::nullopt;
  return box;
}

std::vector<Box> Children(const std::uint8_t* bytes, const Box& parent) {
  std::vector<Box> boxes;
  const std::uint64_t end = parent.start + parent.size;
  for (std::uint64_t at = parent.body; at < end;) {
    const std::optional<Box> box = BoxAt(bytes, at, end);
    if (!box) break;
    boxes.push_back(*box);
    at += box->size;
  }
  return boxes;
}

std::optional<Box> Child(const std::uint8_t* bytes, const Box& parent, std::string_view type) {
  for (const Box& box : Children(bytes, parent)) {
    if (box.type == type) return box;
  }
  return std::nullopt;
}

// A track whose media handler is "sbtl" (or QuickTime's "subt"): its header's flags.
void TurnOffIfSubtitles(std::vector<std::uint8_t>& moov, const Box& trak) {
  const std::uint8_t* bytes = moov.data();
  const auto tkhd = Child(bytes, trak, "tkhd");
  const auto mdia = Child(bytes, trak, "mdia");
  const auto hdlr = mdia ? Child(bytes, *mdia, "hdlr") : std::nullopt;
  // hdlr: version and flags, pre-defined, then the handler's type
  if (!tkhd || !hdlr || hdlr->start + hdlr->size - hdlr->body < 12 ||
      tkhd->start + tkhd->size - tkhd->body < 4) {
    return;
  }
  const std::string handler(bytes + hdlr->body + 8, bytes + hdlr->body + 12);
  if (handler == "sbtl" || handler == "subt") moov[tkhd->body + 3] &= ~TrackEnabled;
}

}  // namespace

std::string TurnOffSubtitleTracks(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return "cannot open " + path;
  // The top level's boxes, header by header, up to the index.
  for (std::uint64_t at = 0;;) {
    std::uint8_t header[16];
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) break;
    // Any size fits here: the file's end is not known.
    const std::optional<Box> box = BoxAt(header, 0, UINT64_MAX);
    if (!box || box->size == UINT64_MAX) break;  // the last box, to the file's end
    if (box->type != "moov") {
      at += box->size;
      continue;
    }
    if (box->size > LargestIndex) break;
    std::vector<std::uint8_t> moov(box->size);
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(moov.data()),
                   static_cast<std::streamsize>(moov.size()))) {
      break;
    }
    const Box whole{0, box->size, box->body, "moov"};
    for (const Box& trak : Children(moov.data(), whole)) {
      if (trak.type == "trak") TurnOffIfSubtitles(moov, trak);
    }
    file.seekp(static_cast<std::streamoff>(at));
    file.write(reinterpret_cast<const char*>(moov.data()),
               static_cast<std::streamsize>(moov.size()));
    file.flush();
    return file ? std::string() : "cannot write " + path;
  }
  return "no index found in " + path;
}
