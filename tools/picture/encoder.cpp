/*
 * Encodes a 64000-pixel picture as the mark, a format byte, a key byte for run codings, the
 * palette for palette formats, and then the pixels, either raw or as runs. For run codings the
 * pixels are first put in the format's order and split into maximal runs of equal value. Every key
 * from 0 to 255 is then priced: each distinct (value, length) pair is priced once with
 * CheapestPlan and multiplied by how often it occurs, and the cheapest key is kept. AppendRun then
 * writes each run as its literals and codes, following the plan CheapestPlan gives for that key.
 */
#include "tools/picture/encoder.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "picture/picture_format.h"
#include "tools/picture/run_plan.h"

namespace picture_codec {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::array<std::uint8_t, 64000>;

// Bytes 0-2 of a header are free; ours say what wrote the picture.
constexpr std::array<std::uint8_t, 3> HeaderMark = {'P', 'I', 'C'};

struct Run {
  std::uint8_t value;
  int length;
};

Pixels InCodingOrder(const Pixels& pixels, int format) {
  if (!FormatInColumns(format)) return pixels;
  Pixels ordered;
  // Position n of the result holds the pixel that ColumnOrderPosition(n) names; formats that do
  // not use columns pass the pixels through unchanged.
  for (int n = 0; n < FrameSize; ++n) ordered[n] = pixels[ColumnOrderPosition(n)];
  return ordered;
}

std::vector<Run> RunsOf(const Pixels& pixels) {
  std::vector<Run> runs;
  for (int n = 0; n < FrameSize; ++n) {
    // A new run starts only where the value changes, so a run can be longer than any single code
    // holds, and the plan splits it.
    if (runs.empty() || runs.back().value != pixels[n]) {
      runs.push_back({pixels[n], 0});
    }
    ++runs.back().length;
  }
  return runs;
}

RunRule RuleFor(PixelCoding coding, std::uint8_t key, std::uint8_t value) {
  return coding == PixelCoding::MarkerRuns ? MarkerRule(key, value) : ThresholdRule(key, value);
}

// The coded size of all runs under one key; empty when the key cannot code them all.
// Runs of equal value and length cost the same, so each pair is priced once.
std::optional<long> CodedSize(const std::map<std::pair<int, int>, int>& runCounts,
                              PixelCoding coding, std::uint8_t key) {
  long total = 0;
  for (const auto& [run, count] : runCounts) {
    const auto plan =
        CheapestPlan(RuleFor(coding, key, static_cast<std::uint8_t>(run.first)), run.second);
    // A single pair that cannot be coded rules the key out.
    if (!plan) return std::nullopt;
    total += static_cast<long>(plan->bytes) * count;
  }
  return total;
}

std::uint8_t BestKey(const std::vector<Run>& runs, PixelCoding coding) {
  std::map<std::pair<int, int>, int> runCounts;
  for (const Run& run : runs) ++runCounts[{run.value, run.length}];
  std::optional<long> smallest;
  std::uint8_t best = 0;
  for (int key = 0; key <= 255; ++key) {
    const auto size = CodedSize(runCounts, coding, static_cast<std::uint8_t>(key));
    // The strict less-than keeps the lowest key when two keys tie.
    if (size && (!smallest || *size < *smallest)) {
      smallest = size;
      best = static_cast<std::uint8_t>(key);
    }
  }
  return best;
}

// `length`: the pixels of the code without its extra markers.
void AppendCode(Bytes& out, PixelCoding coding, std::uint8_t key, std::uint8_t value,
                int extraMarkers, int length) {
  if (coding == PixelCoding::MarkerRuns) {
    // bonus is what MarkerRunLength gives for a count of 0, so the count byte stores the length
    // minus it.
    const int bonus = MarkerRunLength(0, key, 0, value);
    // The key is repeated 1 + extraMarkers times before the count byte.
    out.insert(out.end(), 1 + extraMarkers, key);
    out.push_back(static_cast<std::uint8_t>(length - bonus));
  } else {
    const int bonus = ThresholdRunLength(key, key, value);
    // A threshold code carries the length in its own byte, offset from the key: the byte is key +
    // length - bonus.
    out.push_back(static_cast<std::uint8_t>(key + length - bonus));
  }
  out.push_back(value);
}

void AppendRun(Bytes& out, PixelCoding coding, std::uint8_t key, const Run& run) {
  const RunRule rule = RuleFor(coding, key, run.value);
  const RunPlan plan = *CheapestPlan(rule, run.length);
  // Literal pixels go before any codes and are written as the value itself.
  out.insert(out.end(), plan.literals, run.value);
  int extraMarkers = plan.extraMarkers;
  for (int length : CodeLengths(rule, plan, run.length)) {
    AppendCode(out, coding, key, run.value, extraMarkers, length);
    // Only the first code of a run carries the plan's extra markers.
    extraMarkers = 0;
  }
}

void AppendPalette(Bytes& out, const std::array<std::uint8_t, 768>& palette) {
  const auto brightest = std::max_element(palette.begin(), palette.end());
  // Palette levels are 6-bit DAC values, and any level above 63 stops the encode with an
  // exception.
  if (*brightest > 63) {
    throw std::invalid_argument("palette level " + std::to_string(*brightest) + " is above 63");
  }
  out.insert(out.end(), palette.begin(), palette.end());
}

}  // namespace

std::vector<std::uint8_t> Encode(const Picture& picture, int format) {
  if (format < 0 || format >= PictureFormatCount) {
    throw std::invalid_argument("no picture format " + std::to_string(format));
  }
  if (FormatHasPalette(format) && !picture.palette) {
    throw std::invalid_argument("format " + std::to_string(format) + " needs a palette");
  }
  Bytes out(HeaderMark.begin(), HeaderMark.end());
  out.push_back(static_cast<std::uint8_t>(format));
  const PixelCoding coding = FormatCoding(format);
  std::vector<Run> runs;
  std::uint8_t key = 0;
  if (coding != PixelCoding::Raw) {
    runs = RunsOf(InCodingOrder(picture.pixels, format));
    key = BestKey(runs, coding);
    out.push_back(key);
  }
  if (FormatHasPalette(format)) AppendPalette(out, *picture.palette);
  if (coding == PixelCoding::Raw)
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
  for (const Run& run : runs) AppendRun(out, coding, key, run);
  return out;
}

std::vector<std::uint8_t> EncodeSmallest(const Picture& picture) {
  Bytes smallest;
  for (int format = 0; format < PictureFormatCount; ++format) {
    // A picture with a palette is tried only in palette formats and one without only in the
    // others; on equal sizes the earlier format is kept.
    if (FormatHasPalette(format) != picture.palette.has_value()) continue;
    Bytes coded = Encode(picture, format);
    if (smallest.empty() || coded.size() < smallest.size()) smallest = std::move(coded);
  }
  return smallest;
}

}  // namespace picture_codec
