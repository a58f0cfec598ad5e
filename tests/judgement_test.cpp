// Grading, the score rule and the lane's blinking mark.
#include "scenes/judgement.h"

#include <gtest/gtest.h>

#include "tests/play_fixture.h"

namespace {

// The tests put notes straight into PlayState, call JudgeNote, StepNote or DrawLaneMark, and read
// the score, combo and marks back. Slots count from 0 but lanes from 1, so the mark of lane 4 is
// LaneMark[3]. The clock set before JudgeNote is the moment a mark starts, and later settings
// decide whether DrawLaneMark draws it.
class JudgementTest : public PlayFixture {};

// A single active note of lane L at height y in slot 0, with n notes in the play.
void NoteAt(int y, int n) {
  PlayState.NoteCount = n;
  PlayState.NoteActive[0] = true;
  PlayState.NoteY[0] = y;
}

TEST_F(JudgementTest, WindowsAndPointsByHeightAndNoteCount) {
  struct Case {
    int Y;
    int Notes;
    int Points;
    int Perfect;
    int Good;
  };
  // The points match 1,000,000 / Notes for a perfect and 700,000 / Notes for a good, rounded down:
  // 142857 for a perfect of 7 notes, 2333 for a good of 300. Heights 383 and 384 pin the edge
  // between the two grades.
  const Case cases[] = {
      {356, 3, 0, 0, 0},       {360, 3, 233333, 0, 1}, {368, 3, 233333, 0, 1},
      {372, 3, 333333, 1, 0},  {380, 3, 333333, 1, 0}, {383, 3, 333333, 1, 0},
      {384, 3, 233333, 0, 1},  {396, 3, 233333, 0, 1}, {398, 3, 233333, 0, 1},
      {400, 3, 0, 0, 0},       {372, 300, 3333, 1, 0}, {360, 300, 2333, 0, 1},
      {372, 1, 1000000, 1, 0}, {396, 1, 700000, 0, 1}, {372, 7, 142857, 1, 0},
  };
  for (const Case& c : cases) {
    // The framework runs SetUp once per test; without this call the scores of earlier cases would
    // add up.
    SetUp();
    NoteAt(c.Y, c.Notes);
    JudgeNote(0, 4);
    EXPECT_EQ(c.Points, PlayState.Score) << "y " << c.Y << ", " << c.Notes << " notes";
    EXPECT_EQ(c.Perfect, PlayState.PerfectCount) << c.Y;
    EXPECT_EQ(c.Good, PlayState.GoodCount) << c.Y;
    EXPECT_EQ(c.Points ? 0 : 1, PlayState.NoteActive[0]) << "an ungraded note keeps falling";
    EXPECT_EQ(c.Perfect ? 1 : c.Good ? 2 : 0, PlayState.LaneMark[3]);
  }
}

TEST_F(JudgementTest, ThreePerfectsOfThreeNotesScore999999) {
  PlayState.NoteCount = 3;
  for (int i = 0; i < 3; ++i) {
    PlayState.NoteActive[i] = true;
    PlayState.NoteY[i] = 376;
    JudgeNote(i, 1);
  }
  // Rounding down happens per note, so 3 x 333333 falls one short of a million.
  EXPECT_EQ(999999, PlayState.Score);
  EXPECT_EQ(3, PlayState.MaxCombo);
}

TEST_F(JudgementTest, LostNoteBreaksTheComboButKeepsTheMaximum) {
  PlayState.NoteCount = 3;
  PlayState.Combo = PlayState.MaxCombo = 5;
  PlayState.NoteActive[0] = true;
  // Height 400 is past the graded range, so the step counts a miss.
  PlayState.NoteY[0] = 400;
  StepNote(0);
  EXPECT_EQ(0, PlayState.Combo);
  EXPECT_EQ(5, PlayState.MaxCombo);
  EXPECT_EQ(1, PlayState.MissCount);
  NoteAt(372, 3);
  JudgeNote(0, 1);
  EXPECT_EQ(1, PlayState.Combo);
  EXPECT_EQ(5, PlayState.MaxCombo);
}

TEST_F(JudgementTest, InactiveNoteIsNotGraded) {
  NoteAt(372, 3);
  // Height 372 would be a perfect, so only the cleared flag can keep the score at 0.
  PlayState.NoteActive[0] = false;
  JudgeNote(0, 1);
  EXPECT_EQ(0, PlayState.Score + PlayState.Combo + PlayState.LaneMark[0]);
}

TEST_F(JudgementTest, MarkShowsHalfASecondAndBlinksOnMultiplesOfThree) {
  const int lanes[] = {1, 9};
  for (int lane : lanes) {
    SetUp();
    FakeSetClock(50000);
    NoteAt(376, 3);
    JudgeNote(0, lane);
    // Lane 1 gives x = 10 and lane 9 gives x = 338.
    const std::string mark = "DrawImage(" + std::to_string(41 * lane - 31) + ",309,16,1)";
    for (int e : {0, 1, 2, 3, 4, 5, 6, 298, 299, 499}) {
      FakeSetClock(50000 + e);
      FakeClearLog();
      DrawLaneMark(lane);
      EXPECT_EQ(e % 3 ? mark : "", FakeLog("DrawImage")) << "lane " << lane << ", " << e << " ms";
      EXPECT_EQ(1, PlayState.LaneMark[lane - 1]);
    }
    // 500 isn't a multiple of three, so an empty log here means the mark has ended, not that it is
    // in a blink.
    FakeSetClock(50500);
    FakeClearLog();
    DrawLaneMark(lane);
    EXPECT_EQ("", FakeLog("DrawImage"));
    EXPECT_EQ(0, PlayState.LaneMark[lane - 1]) << "cleared at 500 ms";
    FakeSetClock(50501);
    DrawLaneMark(lane);
    EXPECT_EQ("", FakeLog("DrawImage"));
  }
}

TEST_F(JudgementTest, GoodMarkAndLanesWithoutMarks) {
  FakeSetClock(70000);
  NoteAt(392, 3);
  JudgeNote(0, 5);
  // At 0 ms the mark is in its hidden phase, so the clock moves on by 1 ms.
  FakeSetClock(70001);
  FakeClearLog();
  DrawLaneMark(5);
  DrawLaneMark(0);
  DrawLaneMark(10);
  DrawLaneMark(-7);
  EXPECT_EQ("DrawImage(174,309,17,1)", FakeLog("DrawImage"));
}

}  // namespace
