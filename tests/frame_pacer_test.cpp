// Frame pacing on the recording platform: its clock only moves when a test moves it or the pacer
// sleeps, so every wait is exact.
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "tests/game_state_reset.h"

namespace {

class FramePacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    PlatformInit();
  }

  // Runs PaceFrame and returns how long it slept (0 when it did not sleep at all).
  int Pace() {
    FakeClearLog();
    const int before = FakeClock();
    PaceFrame();
    const std::string sleeps = FakeLog("SleepMilliseconds");
    if (sleeps.empty()) return 0;
    const int slept = (FakeClock() - before) & 0x7FFFFFFF;  // across the clock's wrap too
    EXPECT_GT(slept, 0) << "a sleep call must have a positive wait";
    return slept;
  }
};

TEST_F(FramePacerTest, FirstCallNeverSleepsAndAnchorsTheCycle) {
  FakeSetClock(5000);
  EXPECT_EQ(0, Pace());
  EXPECT_EQ(5000, FramePacer.CycleStart);
  EXPECT_EQ(5000, FramePacer.LastFrameTime);
  EXPECT_EQ(1, FramePacer.FrameIndex);
}

TEST_F(FramePacerTest, IdleFramesLandOnTheSlotsOfTheCycle) {
  FakeSetClock(1000);
  Pace();
  // Frame k of the cycle ends at floor(1000 k / 60) ms after the cycle's start.
  const int expectedOffsets[] = {16, 33, 50, 66, 83, 100, 116};
  for (int offset : expectedOffsets) {
    Pace();
    EXPECT_EQ(1000 + offset, FakeClock());
  }
  for (int k = 8; k < 60; ++k) {
    Pace();
    EXPECT_EQ(1000 + 1000 * k / 60, FakeClock()) << "frame " << k;
  }
  EXPECT_EQ(1983, FakeClock());
  // Frame 0 of the next cycle waits for the 1000 ms mark and anchors there.
  EXPECT_EQ(17, Pace());
  EXPECT_EQ(2000, FramePacer.CycleStart);
  EXPECT_EQ(1, FramePacer.FrameIndex);
}

TEST_F(FramePacerTest, SlotsAlternateSixteenAndSeventeen) {
  FakeSetClock(100);
  Pace();
  std::string pattern;
  for (int k = 1; k <= 6; ++k) pattern += std::to_string(Pace()) + " ";
  EXPECT_EQ("16 17 17 16 17 17 ", pattern);
}

TEST_F(FramePacerTest, LateFrameIsMadeUpInsideItsCycle) {
  FakeSetClock(1000);
  Pace();
  FakeSetClock(1040);          // frame 1 took 40 ms: past the slots at 16 and 33
  EXPECT_EQ(0, Pace());
  EXPECT_EQ(0, Pace());        // frame 2, slot 33: still late, no sleep
  EXPECT_EQ(10, Pace());       // frame 3 waits for its own slot at 50
  EXPECT_EQ(1050, FakeClock());
}

TEST_F(FramePacerTest, FrameExactlyOnItsSlotDoesNotSleep) {
  FakeSetClock(1000);
  Pace();
  FakeSetClock(1016);
  EXPECT_EQ(0, Pace());
  EXPECT_EQ(1016, FramePacer.LastFrameTime);
}

TEST_F(FramePacerTest, LateCycleBecomesTheNewAnchor) {
  FakeSetClock(1000);
  Pace();
  for (int k = 1; k < 60; ++k) Pace();
  FakeSetClock(2300);          // the cycle ran 300 ms over
  EXPECT_EQ(0, Pace());
  EXPECT_EQ(2300, FramePacer.CycleStart);
  EXPECT_EQ(16, Pace());       // the lost time is not made up
  EXPECT_EQ(2316, FakeClock());
}

TEST_F(FramePacerTest, ClockWrapNeverCausesALongSleep) {
  const int nearWrap = 0x7FFFFFFF - 20;
  FakeSetClock(nearWrap);
  Pace();
  Pace();                      // slot 16: still before the wrap
  EXPECT_EQ(nearWrap + 16, FakeClock());
  Pace();                      // slot 33 lies 13 ms past the wrap
  EXPECT_EQ(12, FakeClock());  // 2^31 - 21 + 33 wraps to 12
  for (int k = 3; k < 60; ++k) EXPECT_LE(Pace(), 17);
  EXPECT_EQ(17, Pace());       // frame 0 of the next cycle, across the wrap
  EXPECT_EQ(979, FakeClock());  // 2^31 - 21 + 1000, wrapped
}

}  // namespace
