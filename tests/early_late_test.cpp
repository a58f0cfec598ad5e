// FAST and SLOW by the lane marks, by the calls a play makes: the error the timing page keeps of
// each PERFECT and GOOD, early or late, for the half second its mark shows; nothing below the
// threshold, and nothing at all with the option off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "scenes/judgement.h"
#include "scenes/play_timing.h"
#include "tests/play_fixture.h"

namespace {

class EarlyLateTest : public PlayFixture {
 protected:
  // The texts this frame drew where lane's FAST or SLOW goes, each as "y:text", in order.
  static std::string TextsBy(int lane) {
    std::string texts;
    for (const std::string& call : FakeCalls()) {
      int x, y, n = 0;
      if (std::sscanf(call.c_str(), "DrawTextWithFont(%d,%d,%n", &x, &y, &n) != 2 || n == 0 ||
          x != LaneMarkX(lane) + 12)
        continue;
      const std::string text = call.substr(n, call.find(',', n) - n);
      texts += (texts.empty() ? "" : " ") + std::to_string(y) + ":" + text;
    }
    return texts;
  }
};

// One note at 0.1 s (frame 6): PERFECT pressed in play frames 100 to 102, its middle 101; GOOD in
// 97 to 99 and 103 to 106. The press age moves the error earlier by up to a frame.
TEST_F(EarlyLateTest, EachGradeShowsTheTimingPagesErrorByItsLane) {
  const struct {
    const char* Name;
    int Lane, Press, AgeMs, ThresholdMs, Lift, CoverTop;
    const char* Shown;  // "" for nothing
  } cases[] = {
      {"a frame early", 1, 100, -1, 8, 0, 0, "293:FAST 17ms"},
      {"a frame late", 1, 102, -1, 8, 0, 0, "293:SLOW 17ms"},
      {"GOOD, early, a line higher", 4, 98, -1, 8, 0, 0, "277:FAST 50ms"},
      {"GOOD, late", 4, 104, -1, 8, 0, 0, "277:SLOW 50ms"},
      {"the middle, the key down 4 ms before", 1, 101, 4, 8, 0, 0, ""},
      {"the same, no threshold", 1, 101, 4, 0, 0, 0, "293:FAST 4ms"},
      {"late by just over the threshold", 1, 102, 8, 8, 0, 0, "293:SLOW 9ms"},
      {"just below it", 1, 102, 8, 9, 0, 0, ""},
      {"the middle exactly", 1, 101, -1, 0, 0, 0, ""},
      {"lifted with the marks", 9, 100, -1, 8, 60, 0, "233:FAST 17ms"},
      {"over the covers", 9, 102, -1, 8, 0, 100, "293:SLOW 17ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    PlayerSettings.Play.EarlyLate = true;
    PlayerSettings.Play.EarlyLateMs = c.ThresholdMs;
    PlayerSettings.Play.Lift = c.Lift;
    PlayerSettings.Play.CoverTop = c.CoverTop;
    const int key = DefaultLaneKeys[c.Lane - 1];
    if (c.AgeMs >= 0) FakeSetKeyPressAge(key, c.AgeMs);
    Chart({{0.1, c.Lane}});
    RunTo(c.Press - 1);
    Frame({key});
    ASSERT_EQ(1, PlayTiming.HitCount);
    EXPECT_EQ(c.Shown, TextsBy(c.Lane));
    if (*c.Shown) {
      // The very error the timing page keeps, in whole ms.
      char ms[16];
      std::snprintf(ms, sizeof ms, " %.0fms", std::fabs(PlayTiming.Hits[0].ErrorMs));
      EXPECT_NE(std::string::npos, TextsBy(c.Lane).find(ms));
    }
    // Half a second, as the mark shows: 30 frames at 60 a second.
    RunTo(c.Press + 29);
    EXPECT_EQ(c.Shown, TextsBy(c.Lane));
    Frame();
    EXPECT_EQ("", TextsBy(c.Lane));
  }
}

TEST_F(EarlyLateTest, OffShowsNothingOnTheSameGrade) {
  PlayerSettings.Play.EarlyLateMs = 0;
  Chart({{0.1, 1}});
  RunTo(99);
  Frame({DefaultLaneKeys[0]});
  ASSERT_EQ(1, PlayState.PerfectCount);
  EXPECT_EQ("", TextsBy(1));
}

}  // namespace
