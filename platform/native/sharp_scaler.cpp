/*
 * Scales a 320x200 picture, given as palette indices with a colour table or as 32-bit pixels, into
 * the largest centred 4:3 box of an output. Each output column and row takes one source pixel, or
 * blends two when it straddles the edge between them. Plan computes these taps per box. RowsFrom
 * scales each needed source row once into a small cache and hands each box row to a sink. DrawFrom
 * copies the rows into a surface and blacks the bars.
 */
#include "platform/native/sharp_scaler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int SourceWidth = 320, SourceHeight = 200;

// Per 8-bit channel: a * w / 256 + b * (256 - w) / 256.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  if (w == 256) return a;
  const std::uint32_t v = 256 - w;
  // Channels 0 and 2 are weighted in one multiply and channels 1 and 3 in another after a shift
  // down. Each channel times a weight of at most 256 fits in its 16-bit lane, and the 0xFF00FF00
  // mask divides the second product by 256 in place.
  const std::uint32_t rb = ((a & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * v) >> 8;
  const std::uint32_t ag = ((a >> 8) & 0x00FF00FFu) * w + ((b >> 8) & 0x00FF00FFu) * v;
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Mix across two rows of count pixels, a channel at a time: what Mix gives for each pair,
// in 16-bit steps a vector unit does many of at once (no sum exceeds 255 * 256).
void MixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count,
             std::uint16_t w) {
  const auto* from = reinterpret_cast<const std::uint8_t*>(a);
  const auto* to = reinterpret_cast<const std::uint8_t*>(b);
  auto* mixed = reinterpret_cast<std::uint8_t*>(out);
  const std::uint16_t v = 256 - w;
  // Four bytes per pixel, each mixed alone, so the channel order does not matter.
  for (std::size_t i = 0; i < 4 * static_cast<std::size_t>(count); ++i) {
    mixed[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(from[i] * w + to[i] * v) >> 8);
  }
}

}  // namespace

// For a 1920x1080 output, 1920 * 3 / 4 = 1440 rows do not fit, so the box is 1440x1080 at (240,
// 0).
Box Letterbox(int width, int height) {
  int w = width, h = width * 3 / 4;
  if (h > height) {
    h = height;
    w = height * 4 / 3;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

// Output pixel i covers source [i * n / length, (i + 1) * n / length); in 1/256ths.
std::vector<SharpScaler::Tap> SharpScaler::Taps(int sourceLength, int length) {
  std::vector<Tap> taps(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const long begin = 256L * i * sourceLength / length;
    const long end = 256L * (i + 1) * sourceLength / length;
    const long first = std::min<long>(begin / 256, sourceLength - 1);
    const long edge = (first + 1) * 256;
    // Shrinking, or no edge inside the pixel: the one source pixel under its middle.
    if (length < sourceLength || end <= edge || first + 1 >= sourceLength) {
      // Take 320 columns scaled to 1440. Column 3 spans 170 to 227, inside source pixel 0, and
      // takes it whole. Column 4 spans 227 to 284 and crosses the edge at 256, so it blends pixel
      // 0 at weight (256 - 227) * 256 / 57 = 130 with pixel 1.
      taps[i] = {static_cast<std::uint16_t>(std::min<long>((begin + end) / 512, sourceLength - 1)),
                 256};
    } else {
      taps[i] = {static_cast<std::uint16_t>(first),
                 static_cast<std::uint16_t>((edge - begin) * 256 / (end - begin))};
    }
  }
  return taps;
}

void SharpScaler::Plan(const Box& box) {
  // The taps depend only on the box, so an output of the same size reuses them.
  if (box == box_ && !columns_.empty()) return;
  box_ = box;
  columns_ = Taps(SourceWidth, box.width);
  mixedColumns_.clear();
  runs_.fill({});
  for (int x = 0; x < box.width; ++x) {
    const Tap t = columns_[x];
    // The unblended columns of one source pixel lie side by side, so each source pixel gets one
    // run [begin, end) of them. Blended columns are listed to be written one by one.
    if (t.weight != 256) {
      mixedColumns_.push_back(x);
    } else if (Run& run = runs_[t.first]; run.begin == run.end) {
      run = {x, x + 1};
    } else {
      run.end = x + 1;
    }
  }
  rows_ = Taps(SourceHeight, box.height);
  // The RunStep extra pixels take what the last run's final step spills past the box width.
  for (ScaledRow& row : scaled_) row.pixels.resize(static_cast<std::size_t>(box.width) + RunStep);
  mixedRow_.resize(static_cast<std::size_t>(box.width));
}

void SharpScaler::Draw(const std::uint8_t* frame, const std::array<std::uint32_t, 256>& colours,
                       std::uint32_t* out, int pitch, int width, int height) {
  DrawFrom({.indices = frame, .colours = &colours}, out, pitch, width, height);
}

void SharpScaler::Draw(const std::uint32_t* frame, std::uint32_t* out, int pitch, int width,
                       int height) {
  DrawFrom({.pixels = frame}, out, pitch, width, height);
}

void SharpScaler::DrawRows(const std::uint8_t* frame, const std::array<std::uint32_t, 256>& colours,
                           int width, int height, const RowSink& row) {
  RowsFrom({.indices = frame, .colours = &colours}, width, height, row);
}

void SharpScaler::DrawRows(const std::uint32_t* frame, int width, int height, const RowSink& row) {
  RowsFrom({.pixels = frame}, width, height, row);
}

void SharpScaler::DrawFrom(const Source& source, std::uint32_t* out, int pitch, int width,
                           int height) {
  const Box box = Letterbox(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
    if (y < box.y || y >= box.y + box.height) {
      std::fill_n(row, width, 0u);
    } else {
      std::fill_n(row, box.x, 0u);
      std::fill(row + box.x + box.width, row + width, 0u);
    }
  }
  RowsFrom(source, width, height, [&](int y, const std::uint32_t* pixels) {
    std::memcpy(out + static_cast<std::ptrdiff_t>(y) * pitch + box.x, pixels,
                static_cast<std::size_t>(box.width) * sizeof(std::uint32_t));
  });
}

void SharpScaler::RowsFrom(const Source& source, int width, int height, const RowSink& row) {
  const Box box = Letterbox(width, height);
  if (box.width <= 0 || box.height <= 0) return;
  Plan(box);
  for (ScaledRow& scaled : scaled_) scaled.source = -1;  // rows of another frame
  const std::uint32_t* pixels = nullptr;
  for (int y = box.y; y < box.y + box.height; ++y) {
    // The first box row never repeats the one above it, so pixels is set before use. A repeating
    // row reuses the pointer above, which is then a cached scaled row.
    if (!RepeatsRowAbove(y)) pixels = BoxRow(source, rows_[y - box.y]);
    row(y, pixels);
  }
}

const std::uint32_t* SharpScaler::BoxRow(const Source& source, Tap row) {
  const std::uint32_t* first = Scaled(source, row.first);
  if (row.weight == 256) return first;
  const std::uint32_t* next = Scaled(source, row.first + 1);
  // A straddling row blends source rows first and first + 1 into mixedRow_, which the next blended
  // row overwrites.
  MixRows(first, next, mixedRow_.data(), box_.width, row.weight);
  return mixedRow_.data();
}

const std::uint32_t* SharpScaler::Scaled(const Source& source, int sourceRow) {
  for (const ScaledRow& row : scaled_) {
    if (row.source == sourceRow) return row.pixels.data();
  }
  // Rows are asked for going down: the one further up is done with.
  ScaledRow& row = scaled_[0].source < scaled_[1].source ? scaled_[0] : scaled_[1];
  row.source = sourceRow;
  const std::uint32_t* line = sourceColours_.data();
  if (source.pixels != nullptr) {
    line = source.pixels + sourceRow * SourceWidth;
  } else {
    const std::uint8_t* src = source.indices + sourceRow * SourceWidth;
    for (int s = 0; s < SourceWidth; ++s) sourceColours_[s] = (*source.colours)[src[s]];
  }
  std::uint32_t* out = row.pixels.data();
  // Each source pixel fills its run, RunStep pixels at a time: what a run's last step spills
  // over is written again by the runs and mixed columns after it, or lies past the box.
  for (int s = 0; s < SourceWidth; ++s) {
    for (int x = runs_[s].begin; x < runs_[s].end; x += RunStep)
      std::fill_n(out + x, RunStep, line[s]);
  }
  const Tap* taps = columns_.data();
  for (const int x : mixedColumns_) {
    out[x] = Mix(line[taps[x].first], line[taps[x].first + 1], taps[x].weight);
  }
  return row.pixels.data();
}

bool SharpScaler::RepeatsRowAbove(int y) const {
  const auto bar = [this](int row) { return row < box_.y || row >= box_.y + box_.height; };
  if (y <= 0) return false;
  // Two bar rows count as repeats, and a bar row never repeats a box row. Inside the box, a row
  // repeats only when it and the row above both take the same whole source row.
  if (bar(y) || bar(y - 1)) return bar(y) && bar(y - 1);
  const Tap above = rows_[y - 1 - box_.y], tap = rows_[y - box_.y];
  return tap.weight == 256 && above.weight == 256 && tap.first == above.first;
}
