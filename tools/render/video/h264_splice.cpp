#include "tools/render/video/h264_splice.h"

#include <algorithm>

namespace h264 {

namespace {

// Level 6.2's limit: 8192x4320 and a little more.
constexpr std::uint64_t MostMacroblocks = 139264;

enum UnitType { NonIdrSlice = 1, IdrSlice = 5, SequenceSet = 7, PictureSet = 8 };

int TypeOf(Unit unit) {
  return unit.empty() ? 0 : unit[0] & 0x1F;
}
bool IsSlice(Unit unit) {
  return TypeOf(unit) == NonIdrSlice || TypeOf(unit) == IdrSlice;
}
bool IsReference(Unit unit) {
  return (unit[0] >> 5) != 0;
}

void SkipScalingList(BitReader& bits, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size && next != 0; ++j) {
    next = (last + bits.Signed() + 256) % 256;
    if (next != 0) last = next;
  }
}

// The profiles whose sequence sets carry the chroma format and bit depths.
bool HighProfile(std::uint32_t profile) {
  for (const std::uint32_t p : {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135}) {
    if (profile == p) return true;
  }
  return false;
}

void ReadSequenceSet(BitReader bits, GridSplicer::Parameters& p) {
  const std::uint32_t profile = bits.Bits(8);
  bits.Bits(16);  // constraints, level
  bits.Unsigned();
  if (HighProfile(profile)) {
    const std::uint32_t chromaFormat = bits.Unsigned();
    p.separateColourPlanes = chromaFormat == 3 && bits.Flag();
    p.chroma = chromaFormat != 0 && !p.separateColourPlanes;
    bits.Unsigned();
    bits.Unsigned();
    bits.Flag();
    if (bits.Flag()) {
      for (int i = 0; i < (chromaFormat != 3 ? 8 : 12); ++i) {
        if (bits.Flag()) SkipScalingList(bits, i < 6 ? 16 : 64);
      }
    }
  }
  const std::uint32_t frameNumBits = bits.Unsigned() + 4;
  if (frameNumBits > 16) throw StreamError("frame_num longer than 16 bits");
  p.frameNumBits = static_cast<int>(frameNumBits);
  if (bits.Unsigned() != 2) {
    throw StreamError("pictures ordered by count, not by frame_num (B-frames are on)");
  }
  bits.Unsigned();  // reference frames
  bits.Flag();
  const std::uint64_t width = bits.Unsigned() + 1ull, height = bits.Unsigned() + 1ull;
  if (!bits.Flag()) throw StreamError("interlaced pictures");
  if (width * height > MostMacroblocks) throw StreamError("a picture larger than any level");
  p.macroblocks = static_cast<int>(width * height);
}

void ReadPictureSet(BitReader bits, GridSplicer::Parameters& p) {
  const std::uint32_t id = bits.Unsigned();
  if (id > 255) throw StreamError("a picture parameter set numbered past 255");
  p.pictureSetId = static_cast<int>(id);
  bits.Unsigned();
  p.cabac = bits.Flag();
  bits.Flag();
  if (bits.Unsigned() != 0) throw StreamError("slice groups");
  const std::uint32_t references = bits.Unsigned();
  if (references > 31) throw StreamError("more than 32 references");
  p.defaultReferences = static_cast<int>(references) + 1;
  bits.Unsigned();
  p.weightedPrediction = bits.Flag();
  bits.Bits(2);
  bits.Signed();
  bits.Signed();
  bits.Signed();
  p.deblockingControl = bits.Flag();
  bits.Flag();
  p.redundantPictureCount = bits.Flag();
}

}  // namespace

std::vector<Picture> Pictures(std::span<const std::uint8_t> stream) {
  std::vector<Picture> pictures;
  bool sliceSeen = false;
  for (const Unit unit : SplitNalUnits(stream)) {
    if (unit.empty()) continue;
    // A new picture begins with units before its slices, or with a slice that starts at
    // the first macroblock (first_mb_in_slice 0 is the single bit 1).
    const bool starts = IsSlice(unit) ? unit.size() > 1 && (unit[1] & 0x80) : true;
    if (pictures.empty() || (sliceSeen && starts)) {
      pictures.emplace_back();
      sliceSeen = false;
    }
    pictures.back().push_back(unit);
    sliceSeen = sliceSeen || IsSlice(unit);
  }
  if (!pictures.empty() && !sliceSeen) throw StreamError("a picture without slices");
  return pictures;
}

bool IsKey(const Picture& picture) {
  return std::any_of(picture.begin(), picture.end(),
                     [](Unit unit) { return TypeOf(unit) == IdrSlice; });
}

void GridSplicer::Encoded(const Picture& picture, Bytes& out) {
  const bool reference = std::any_of(picture.begin(), picture.end(),
                                     [](Unit unit) { return IsSlice(unit) && IsReference(unit); });
  const std::uint32_t number = IsKey(picture) ? 0 : nextFrameNum_;
  for (const Unit unit : picture) {
    if (IsSlice(unit) && RenumberedCopy(unit, number, out)) continue;
    Bytes payload = Unescape(unit);
    const BitReader afterHeader(Unit(payload).subspan(1));
    if (TypeOf(unit) == SequenceSet) ReadSequenceSet(afterHeader, parameters_);
    if (TypeOf(unit) == PictureSet) ReadPictureSet(afterHeader, parameters_);
    if (IsSlice(unit)) Renumber(payload, number);
    AppendEscaped(out, payload);
  }
  if (reference) Advance(number);
}

// Slices are most of the stream: one whose first bytes have no emulation prevention, and
// get none when renumbered, is copied as it is but for those bytes.
bool GridSplicer::RenumberedCopy(Unit slice, std::uint32_t number, Bytes& out) const {
  constexpr std::size_t HeaderBytes = 16;  // holds frame_num after the first codes
  if (slice.size() < HeaderBytes + 2) return false;
  const auto escaped = [](const Bytes& bytes) {
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
      if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] <= 3) return true;
    }
    return false;
  };
  Bytes head(slice.begin(), slice.begin() + HeaderBytes + 2);
  if (escaped(head)) return false;
  Renumber(head, number);
  if (escaped(head)) return false;
  out.insert(out.end(), {0, 0, 0, 1});
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), slice.begin() + HeaderBytes + 2, slice.end());
  return true;
}

void GridSplicer::Renumber(Bytes& slice, std::uint32_t number) const {
  if (parameters_.frameNumBits == 0) throw StreamError("a slice before its parameter sets");
  BitReader bits(Unit(slice).subspan(1));
  bits.Unsigned();  // first macroblock
  bits.Unsigned();  // slice type
  bits.Unsigned();  // picture set
  if (parameters_.separateColourPlanes) bits.Bits(2);
  OverwriteBits(slice, 8 + bits.Position(), number, parameters_.frameNumBits);
}

void GridSplicer::Advance(std::uint32_t number) {
  nextFrameNum_ = (number + 1) % (1u << parameters_.frameNumBits);
}

// A P slice over the whole picture that skips every macroblock: each copies its place in
// the picture before, since with nothing coded around it its motion is zero.
void GridSplicer::Repeat(Bytes& out) {
  const Parameters& p = parameters_;
  if (p.frameNumBits == 0 || p.pictureSetId < 0) throw StreamError("a repeat before any picture");
  if (p.cabac) throw StreamError("arithmetic coding (CABAC) is on");
  BitWriter bits;
  bits.Bits(0x41, 8);  // a reference, a slice of a picture that is not IDR
  bits.Unsigned(0);    // first macroblock
  bits.Unsigned(5);    // P, as every slice of the picture
  bits.Unsigned(static_cast<std::uint32_t>(p.pictureSetId));
  if (p.separateColourPlanes) bits.Bits(0, 2);
  bits.Bits(nextFrameNum_, p.frameNumBits);
  if (p.redundantPictureCount) bits.Unsigned(0);
  // One reference: the picture before.
  bits.Flag(p.defaultReferences != 1);
  if (p.defaultReferences != 1) bits.Unsigned(0);
  bits.Flag(false);  // the list as it is
  if (p.weightedPrediction) {
    bits.Unsigned(0);  // weight denominators
    if (p.chroma) bits.Unsigned(0);
    bits.Flag(false);  // no weights
    if (p.chroma) bits.Flag(false);
  }
  bits.Flag(false);                           // references kept by the sliding window
  bits.Signed(0);                             // quantiser as the picture set's
  if (p.deblockingControl) bits.Unsigned(1);  // nothing to smooth
  bits.Unsigned(static_cast<std::uint32_t>(p.macroblocks));  // all skipped
  bits.Trailing();
  AppendEscaped(out, bits.Data());
  Advance(nextFrameNum_);
}

}  // namespace h264
