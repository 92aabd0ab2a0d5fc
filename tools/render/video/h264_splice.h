#pragma once
// An H.264 stream on the 1/70 s grid from an encoder that saw only the changes of the
// screen: the encoder's pictures go where the screen changed, and every other point of the
// grid gets a picture of a few bytes that repeats the one before (every macroblock skipped).
// Players then show each picture for 1/70 s, and seeking to any moment finds its picture.
// Every picture is a reference, so frame_num counts them all: the encoder's pictures are
// renumbered as they pass.

#include <cstdint>
#include <span>
#include <vector>

#include "tools/render/video/h264_bits.h"

namespace h264 {

using Unit = std::span<const std::uint8_t>;
using Picture = std::vector<Unit>;

// A stream's units grouped by picture, each with the parameter sets and messages before it.
std::vector<Picture> Pictures(std::span<const std::uint8_t> stream);
// An IDR picture: decoding can begin with it.
bool IsKey(const Picture& picture);

class GridSplicer {
 public:
  // The encoder's next picture, renumbered, as Annex B onto `out`.
  void Encoded(const Picture& picture, Bytes& out);
  // A picture that repeats the last one.
  void Repeat(Bytes& out);

  // What the headers of a repeat depend on, from the stream's parameter sets.
  struct Parameters {
    int frameNumBits = 0;  // 0 until a sequence parameter set was read
    int macroblocks = 0;
    bool separateColourPlanes = false;
    bool chroma = true;     // colour planes weighted apart from luma
    int pictureSetId = -1;  // -1 until a picture parameter set was read
    bool cabac = false;
    int defaultReferences = 1;
    bool weightedPrediction = false;
    bool deblockingControl = false;
    bool redundantPictureCount = false;
  };

 private:
  void Renumber(Bytes& slice, std::uint32_t number) const;
  bool RenumberedCopy(Unit slice, std::uint32_t number, Bytes& out) const;
  void Advance(std::uint32_t number);  // after a reference picture of this number

  Parameters parameters_;
  std::uint32_t nextFrameNum_ = 0;
};

}  // namespace h264
