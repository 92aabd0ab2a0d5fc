#include "tools/data/show_pictures.h"

#include "fx/tables.h"
#include "tools/picture/encoder.h"

namespace {
// Each pass of an animation goes through the four run codings, rows and columns, marker and
// threshold.
constexpr std::array<int, 4> PlainRunFormats{2, 3, 6, 7};
constexpr std::array<int, 4> PaletteRunFormats{0, 1, 4, 5};
constexpr int RawPlain = 9, RawWithPalette = 8;

std::vector<int> Cycle(const std::array<int, 4>& formats, std::size_t count) {
  std::vector<int> cycle;
  for (std::size_t i = 0; i < count; ++i) cycle.push_back(formats[i % formats.size()]);
  return cycle;
}

// The phong frames are shown in the title ramp and carry it.
std::vector<Picture> WithTitleRamp(std::vector<Picture> pictures) {
  for (Picture& p : pictures) p.palette = TitleRamp;
  return pictures;
}

// The smaller of the run codings that keep the picture's palette.
int SmallestPaletteRunFormat(const Picture& picture) {
  int best = PaletteRunFormats[0];
  std::size_t bestSize = SIZE_MAX;
  for (const int format : PaletteRunFormats) {
    const std::size_t size = picture_codec::Encode(picture, format).size();
    if (size < bestSize) {
      bestSize = size;
      best = format;
    }
  }
  return best;
}
}  // namespace

std::vector<PictureFile> ShowPictureFiles() {
  std::vector<Picture> montage = PearTurnFrames();
  std::vector<Picture> phong = WithTitleRamp(PhongTurnFrames());
  // The grain of the first still and every pixel of the rings differ from their neighbours,
  // so runs would only cost them.
  std::vector<Picture> stills{PearAndApple(), ChromePear(), PearContours(), StillLife()};
  const std::vector<int> stillFormats{RawPlain, SmallestPaletteRunFormat(stills[1]), RawWithPalette,
                                      SmallestPaletteRunFormat(stills[3])};
  const std::vector<int> montageFormats = Cycle(PlainRunFormats, montage.size());
  const std::vector<int> phongFormats = Cycle(PaletteRunFormats, phong.size());
  std::vector<PictureFile> files;
  files.push_back({"data.000", std::move(montage), montageFormats, TitleRamp});
  files.push_back({"data.001", std::move(phong), phongFormats, TitleRamp});
  files.push_back({"data.003", std::move(stills), stillFormats, GreyRamp});
  return files;
}

std::vector<std::uint8_t> EncodePictureFile(const PictureFile& file) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < file.pictures.size(); ++i) {
    const std::vector<std::uint8_t> picture =
        picture_codec::Encode(file.pictures[i], file.formats[i]);
    bytes.insert(bytes.end(), picture.begin(), picture.end());
  }
  return bytes;
}
