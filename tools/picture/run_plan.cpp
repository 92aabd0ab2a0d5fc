#include "tools/picture/run_plan.h"

#include <algorithm>
#include <stdexcept>

#include "picture/picture_format.h"

namespace picture_codec {
namespace {

// Whether `codes` codes without extra markers can hold exactly `pixels` pixels. A code
// spans over 250 lengths, so with two codes or more the hole can be stepped round,
// except where all codes but one sit at an end and the last would land on the hole.
bool Fits(const RunRule& rule, int pixels, int codes) {
  if (codes == 0) return pixels == 0;
  if (pixels < codes * rule.shortest || pixels > codes * rule.longest) return false;
  if (rule.hole < 0) return true;
  if (codes == 1) return pixels != rule.hole;
  if (rule.hole == rule.shortest + 1 && pixels == codes * rule.shortest + 1) return false;
  if (rule.hole == rule.longest - 1 && pixels == codes * rule.longest - 1) return false;
  return true;
}

int CeilingOfQuotient(int dividend, int divisor) {
  return dividend <= 0 ? 0 : (dividend + divisor - 1) / divisor;
}

}  // namespace

RunRule MarkerRule(std::uint8_t marker, std::uint8_t value) {
  // The length byte is any byte but the marker.
  const std::uint8_t lowest = marker == 0 ? 1 : 0;
  const std::uint8_t highest = marker == 255 ? 254 : 255;
  RunRule rule{.codeBytes = 3,
               .step = marker,
               .shortest = MarkerRunLength(0, marker, lowest, value),
               .longest = MarkerRunLength(0, marker, highest, value),
               .literals = value != marker};
  if (marker > lowest && marker < highest) rule.hole = MarkerRunLength(0, marker, marker, value);
  return rule;
}

RunRule ThresholdRule(std::uint8_t threshold, std::uint8_t value) {
  return RunRule{.codeBytes = 2,
                 .shortest = ThresholdRunLength(threshold, threshold, value),
                 .longest = ThresholdRunLength(255, threshold, value),
                 .literals = value < threshold};
}

std::optional<RunPlan> CheapestPlan(const RunRule& rule, int length) {
  std::optional<RunPlan> best;
  auto consider = [&](int codes, int extraMarkers, int literals) {
    if (extraMarkers < 0 || (literals > 0 && !rule.literals)) return;
    if (!Fits(rule, length - literals - extraMarkers * rule.step, codes)) return;
    const int bytes = codes * rule.codeBytes + extraMarkers + literals;
    if (!best || bytes < best->bytes) best = RunPlan{literals, codes, extraMarkers, bytes};
  };
  consider(0, 0, length);
  if (rule.longest == 0 && rule.step == 0) return best;
  const int mostCodes = length / std::max(rule.longest, 1) + 2;
  for (int codes = 1; codes <= mostCodes; ++codes) {
    // Extra markers pay until the codes reach the run's length, one fewer leaves a rest
    // for literals, one more steps off the hole.
    const int uncovered = length - codes * rule.longest;
    const int fewest = rule.step > 0 ? CeilingOfQuotient(uncovered, rule.step) : 0;
    for (int extraMarkers = fewest - 1; extraMarkers <= fewest + 1; ++extraMarkers) {
      if (rule.step == 0 && extraMarkers != 0) continue;
      const int rest = uncovered - extraMarkers * rule.step;
      consider(codes, extraMarkers, rule.literals ? std::max(0, rest) : 0);
    }
  }
  return best;
}

std::vector<int> CodeLengths(const RunRule& rule, const RunPlan& plan, int length) {
  std::vector<int> lengths;
  int pixels = length - plan.literals - plan.extraMarkers * rule.step;
  for (int left = plan.codes; left > 0; --left) {
    int take = std::min(rule.longest, pixels - (left - 1) * rule.shortest);
    while (take >= rule.shortest && (take == rule.hole || !Fits(rule, pixels - take, left - 1))) {
      --take;
    }
    if (take < rule.shortest) throw std::logic_error("run plan does not fit its rule");
    lengths.push_back(take);
    pixels -= take;
  }
  return lengths;
}

}  // namespace picture_codec
