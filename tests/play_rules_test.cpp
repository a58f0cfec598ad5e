// The play's rules: chart times as timeline frames.
#include "songs/play_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Checks that FrameOfTime turns seconds into 60ths of a second, and gives INT_MIN for infinity,
// NaN and times too large for an int, even positive ones.
TEST(FrameOfTimeTest, RoundsToTheNearestFrameHalvesUp) {
  // 0.025 s is 1.5 frames and becomes 2; -0.025 s is -1.5 and becomes -1, not -2.
  const std::pair<double, int> cases[] = {
      {0.025, 2}, {0.024, 1}, {1.0, 60}, {0.0, 0}, {-0.01, -1}, {-0.025, -1}, {120.5, 7230},
      {1e300, INT_MIN}, {-1e300, INT_MIN}, {std::numeric_limits<double>::infinity(), INT_MIN},
      {std::nan(""), INT_MIN},
  };
  for (const auto& [seconds, frame] : cases) EXPECT_EQ(frame, FrameOfTime(seconds)) << seconds;
}

}  // namespace
