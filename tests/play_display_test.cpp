// The play display as drawn for a few states of a play.
#include "scenes/play_display.h"

#include <gtest/gtest.h>

#include "tests/play_fixture.h"

namespace {

// Checks the play display as text: the recording platform keeps drawing calls as strings, and the
// tests compare them by position or by prefix. A test sets the globals that the drawing reads,
// clears the log, draws once and reads the log back. Clearing has to come just before drawing,
// since calls left from an earlier round would shift the positions. The font and image numbers in
// the expected strings hold only as long as the fixture loads pictures and fonts in the same
// order.
class PlayDisplayTest : public PlayFixture {};

// Font handles in the order the game makes them: 25, 21, 60, 15, 35, 31.
constexpr int MainFont = 2001, CounterFont = 2002, ComboFont = 2003, PlayTitleFont = 2004,
              LevelFont = 2005, LevelTenFont = 2006;

TEST_F(PlayDisplayTest, CountersScoreAndComboInTheirFormats) {
  PlayState.Score = 12345;
  PlayState.MaxCombo = 17;
  PlayState.PerfectCount = 9;
  PlayState.GoodCount = 8;
  PlayState.MissCount = 3;
  PlayState.Combo = 0;
  FakeClearLog();
  DrawPlayDisplay();
  const auto& c = FakeCalls();
  // The entries are read by index below, so a shorter log has to end the test here.
  ASSERT_GE(c.size(), 8u);
  EXPECT_EQ("DrawFormatWithFont(430,50,FFFFFF,2002,SCORE   : 0012345)", c[0]);
  EXPECT_EQ("DrawFormatWithFont(430,100,FFFFFF,2002,MAXCOMBO: 17)", c[1]);
  EXPECT_EQ("DrawFormatWithFont(430,150,FFFFFF,2002,PERFECT : 9)", c[2]);
  EXPECT_EQ("DrawFormatWithFont(430,200,FFFFFF,2002,GOOD    : 8)", c[3]);
  EXPECT_EQ("DrawFormatWithFont(430,250,FFFFFF,2002,MISS    : 3)", c[4]);
  // The combo number stands between a lowering of the brightness and its return to 255. A combo of
  // 0 is drawn as 0, not left out.
  EXPECT_EQ("SetBrightness(100,100,100)", c[5]);
  EXPECT_EQ("DrawFormatWithFont(185,187,FFFFFF,2003,0)", c[6]);
  EXPECT_EQ("SetBrightness(255,255,255)", c[7]);
  (void)CounterFont;
  (void)ComboFont;
}

TEST_F(PlayDisplayTest, ScoreShowsSevenDigits) {
  // 0 and 999999 show the zero padding; 1000000 fills all seven digits and gets none.
  for (const auto& [score, text] : {std::pair{0, "0000000"}, {1000000, "1000000"}, {999999, "0999999"}}) {
    PlayState.Score = score;
    FakeClearLog();
    DrawPlayDisplay();
    EXPECT_EQ(std::string("DrawFormatWithFont(430,50,FFFFFF,2002,SCORE   : ") + text + ")",
              FakeCalls()[0]);
  }
}

TEST_F(PlayDisplayTest, DifficultyLabelAndLevelWithTheSmallFontForExtremeTen) {
  struct Case {
    int Difficulty;
    int Level;
    std::string Drawn;
  };
  // Level 10 alone doesn't bring the small font: Advanced 10 keeps font 2005 at 511,336, while
  // Extreme 10 moves to font 2006 at 505,343.
  const Case cases[] = {
      {Basic, 3, "DrawImage(470,310,18,1) DrawFormatWithFont(511,336,7ECEF4,2005,3)"},
      {Advanced, 10, "DrawImage(470,310,19,1) DrawFormatWithFont(511,336,FFF100,2005,10)"},
      {Extreme, 9, "DrawImage(470,310,20,1) DrawFormatWithFont(511,336,E72E28,2005,9)"},
      {Extreme, 10, "DrawImage(470,310,20,1) DrawFormatWithFont(505,343,E72E28,2006,10)"},
  };
  for (const Case& c : cases) {
    PlayDifficulty = DifficultyCursor = c.Difficulty;
    PlayLevel = c.Level;
    FakeClearLog();
    DrawPlayDisplay();
    const auto& calls = FakeCalls();
    // Entries 0 to 7 are the counters and the combo with its brightness calls, so the label and
    // the level come at 8 and 9.
    EXPECT_EQ(c.Drawn, calls[8] + " " + calls[9]) << c.Difficulty << "/" << c.Level;
  }
  (void)LevelFont;
  (void)LevelTenFont;
}

TEST_F(PlayDisplayTest, TitleCentredByTheSelectScreensMeasures) {
  // The title is centred on x 587 in whole pixels: a width of 261 starts at 587 - 130 = 457, a
  // width of 100 at 537. A smaller font sits lower by half the difference in size: 425 + (45 - 30)
  // / 2 = 432.
  const struct {
    int Width;
    int Size;
    const char* At;
  } cases[] = {{261, 45, "457,425"}, {100, 30, "537,432"}, {0, 45, "587,425"}};
  Song().Title = "Song";
  DifficultyCursor = Advanced;
  for (const auto& c : cases) {
    Song().TitleWidth = c.Width;
    Song().TitleFontSize = c.Size;
    FakeClearLog();
    DrawPlayTitle();
    EXPECT_EQ(std::string("DrawFormatWithFont(") + c.At + ",FFF100,2004,Song)", FakeLog());
  }
  (void)PlayTitleFont;
}

TEST_F(PlayDisplayTest, BarsUnderHeldKeysAndTheKeyLabels) {
  KeyHoldTable[57] = 1;   // Space, lane 5
  KeyHoldTable[38] = 40;  // L, lane 9, held for a while
  KeyHoldTable[31] = 0;
  FakeClearLog();
  DrawPlayDisplay();
  // The prefixes pick out the bars by the first digit of x, which leaves out the difficulty label
  // at 470. Hold counts of 1 and 40 give the same bar.
  EXPECT_EQ("DrawImage(192,373,21,1) DrawImage(373,373,21,1)", FakeLog("DrawImage(1") + " " +
                                                                    FakeLog("DrawImage(3"));
  EXPECT_EQ(
      "DrawTextWithFont(19,400,L2,FFFFFF,2001,0,0) DrawTextWithFont(64,400,L1,FFFFFF,2001,0,0) "
      "DrawTextWithFont(109,400,\x81\xA9,FFFFFF,2001,0,0) "
      "DrawTextWithFont(154,400,\x81\xAA,FFFFFF,2001,0,0) "
      "DrawTextWithFont(199,400,\x81\xA8,FFFFFF,2001,0,0) "
      "DrawTextWithFont(199,430,\x81\xA1,FFFFFF,2001,0,0) "
      "DrawTextWithFont(244,400,\x81\xA3,FFFFFF,2001,0,0) "
      "DrawTextWithFont(289,400,\x81\x9C,FFFFFF,2001,0,0) "
      "DrawTextWithFont(334,400,R1,FFFFFF,2001,0,0) DrawTextWithFont(380,400,R2,FFFFFF,2001,0,0)",
      FakeLog("DrawTextWithFont"));
  // One pair in the whole frame: the brightness is back at 255 before the drawing ends.
  EXPECT_EQ("SetBrightness(100,100,100) SetBrightness(255,255,255)", FakeLog("SetBrightness"));
  (void)MainFont;
}

}  // namespace
