#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "picture/picture_format.h"
#include "tools/picture/encoder.h"
#include "tools/picture/run_plan.h"

namespace {

using picture_codec::CheapestPlan;
using picture_codec::RunRule;

constexpr int Unwritable = std::numeric_limits<int>::max() / 2;

// The fewest bytes for every run length up to `longest`, found by trying every code the
// decoder knows (every count of extra markers, every length byte) and every split.
std::vector<int> FewestBytesByTrial(PixelCoding coding, std::uint8_t key, std::uint8_t value,
                                    int longest) {
  std::vector<int> oneCode(longest + 1, Unwritable);
  auto offer = [&](int length, int bytes) {
    if (length >= 1 && length <= longest) oneCode[length] = std::min(oneCode[length], bytes);
  };
  if (coding == PixelCoding::MarkerRuns) {
    if (value != key) offer(1, 1);
    const int mostExtras = key == 0 ? 1 : longest / key + 1;
    for (int extras = 0; extras <= mostExtras; ++extras) {
      for (int lengthByte = 0; lengthByte <= 255; ++lengthByte) {
        if (lengthByte == key) continue;
        offer(MarkerRunLength(extras, key, static_cast<std::uint8_t>(lengthByte), value),
              3 + extras);
      }
    }
  } else {
    if (value < key) offer(1, 1);
    for (int lengthByte = key; lengthByte <= 255; ++lengthByte) {
      offer(ThresholdRunLength(static_cast<std::uint8_t>(lengthByte), key, value), 2);
    }
  }
  std::vector<int> fewest(longest + 1, Unwritable);
  fewest[0] = 0;
  for (int length = 1; length <= longest; ++length) {
    for (int first = 1; first <= length; ++first) {
      fewest[length] = std::min(fewest[length], oneCode[first] + fewest[length - first]);
    }
  }
  return fewest;
}

TEST(RunPlanTest, CheapestPlanMatchesEveryWayOfWritingTheRun) {
  struct Case {
    PixelCoding coding;
    std::uint8_t key, value;
    int longest;
  };
  std::vector<Case> cases;
  for (int key : {0, 1, 2, 26, 85, 86, 87, 88, 127, 128, 129, 200, 253, 254, 255}) {
    const auto k = static_cast<std::uint8_t>(key);
    const int longest = key == 1 || key == 87 || key == 254 ? 2600 : 900;
    cases.push_back({PixelCoding::MarkerRuns, k, k, longest});
    cases.push_back({PixelCoding::MarkerRuns, k, static_cast<std::uint8_t>(key ^ 1), longest});
    cases.push_back({PixelCoding::ThresholdRuns, k, static_cast<std::uint8_t>(key / 2), longest});
    cases.push_back(
        {PixelCoding::ThresholdRuns, k, static_cast<std::uint8_t>(255 - key / 4), longest});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.coding == PixelCoding::MarkerRuns ? "marker " : "threshold ") << int(c.key)
                 << ", value " << int(c.value));
    const std::vector<int> fewest = FewestBytesByTrial(c.coding, c.key, c.value, c.longest);
    const RunRule rule = c.coding == PixelCoding::MarkerRuns
                             ? picture_codec::MarkerRule(c.key, c.value)
                             : picture_codec::ThresholdRule(c.key, c.value);
    for (int length = 1; length <= c.longest; ++length) {
      const auto plan = CheapestPlan(rule, length);
      ASSERT_EQ(plan ? plan->bytes : Unwritable, fewest[length]) << "length " << length;
    }
  }
}

}  // namespace
