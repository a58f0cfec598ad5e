// Preparing a play: the chosen difficulty's notes in the slots, and a fresh state for every play.
#include "scenes/play_state.h"

#include <gtest/gtest.h>

#include "tests/play_fixture.h"

namespace {

// Checks what PreparePlay copies from a song into PlayState and what it clears there. The tests
// fill the fixture's song, prepare it, and read the slots and counters directly; one plays some
// frames first, so that there is something to clear.
class PlayStateTest : public PlayFixture {};

TEST_F(PlayStateTest, PrepareFillsEverySlotFromTheChosenDifficulty) {
  Song().ChartTimes[Advanced][0] = 0.5;
  Song().ChartLanes[Advanced][0] = 4;
  Song().ChartTimes[Advanced][1] = 1.0;
  Song().ChartLanes[Advanced][1] = 9;
  Song().ChartTimes[Advanced][2] = 2.0;
  Song().ChartLanes[Advanced][2] = 1;
  Song().ChartCounts[Advanced] = 3;
  // A different count for Basic shows up if the wrong difficulty is read.
  Song().ChartCounts[Basic] = 1;
  PlayDifficulty = Advanced;
  PreparePlay(Song());
  EXPECT_EQ(3, PlayState.NoteCount);
  EXPECT_EQ(30, PlayState.NoteFrame[0]);
  EXPECT_EQ(9, PlayState.NoteLane[1]);
  EXPECT_EQ(120, PlayState.NoteFrame[2]);
  // Slots past the three notes are zeroed up to the last one.
  EXPECT_EQ(0, PlayState.NoteFrame[3]);
  EXPECT_EQ(0, PlayState.NoteLane[599]);
  EXPECT_EQ(-1, PlayState.NewestNote);
}

TEST_F(PlayStateTest, ASecondPlayStartsFreshButKeepsTheLaneHitTimes) {
  Chart({{0.0, 1}, {0.0, 2}});
  RunTo(96);
  // Key 31 is lane 1, and play frame 97 is in the GOOD window of a note at frame 0, so the first
  // play has a score to lose.
  Frame({31});
  ASSERT_GT(PlayState.Score, 0);
  const double hit = LaneHitTime[0];
  PlayState.MissCount = 4;
  Chart({{1.0, 3}});
  EXPECT_EQ(0, PlayState.Score + PlayState.Combo + PlayState.MaxCombo + PlayState.PerfectCount +
                   PlayState.GoodCount + PlayState.MissCount);
  EXPECT_EQ(0, PlayState.FrameCounter);
  for (int y : PlayState.NoteY) ASSERT_EQ(0, y);
  for (int mark : PlayState.LaneMark) ASSERT_EQ(0, mark);
  EXPECT_EQ(hit, LaneHitTime[0]);
}

TEST_F(PlayStateTest, NoteCountNeverNamesMoreSlotsThanExist) {
  // The count is clamped at both ends: 5000 to MaxChartNotes, -3 to 0.
  Song().ChartCounts[Basic] = 5000;
  PreparePlay(Song());
  EXPECT_EQ(MaxChartNotes, PlayState.NoteCount);
  Song().ChartCounts[Basic] = -3;
  PreparePlay(Song());
  EXPECT_EQ(0, PlayState.NoteCount);
}

}  // namespace
