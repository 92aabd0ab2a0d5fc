#pragma once
// The cheapest way to write one run of equal pixels under a coding and its key.
// Runs never share a code, so a picture's cheapest coding is the sum over its runs.

#include <cstdint>
#include <optional>
#include <vector>

namespace picture_codec {

// What one code of a run can do.
struct RunRule {
  int codeBytes = 0;  // bytes of one code without extra markers
  int step = 0;       // pixels each extra marker adds (0: extra markers add nothing)
  int shortest = 0;   // pixels of one code without extra markers ...
  int longest = 0;
  int hole = -1;  // ... except this length, which needs the marker as length byte (-1: none)
  bool literals = false;  // a pixel may stand as itself (one byte)
};

RunRule MarkerRule(std::uint8_t marker, std::uint8_t value);
RunRule ThresholdRule(std::uint8_t threshold, std::uint8_t value);

struct RunPlan {
  int literals = 0;
  int codes = 0;
  int extraMarkers = 0;  // all on the first code
  int bytes = 0;
};

// Empty when the rule cannot write the run at all.
std::optional<RunPlan> CheapestPlan(const RunRule& rule, int length);
// The lengths without extra markers of the plan's codes.
std::vector<int> CodeLengths(const RunRule& rule, const RunPlan& plan, int length);

}  // namespace picture_codec
