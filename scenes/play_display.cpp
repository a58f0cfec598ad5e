// The play display, drawn afresh every play frame from the play's state.
#include "scenes/play_display.h"

#include "platform/platform.h"
#include "scenes/difficulty.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/judgement.h"
#include "scenes/play_input.h"
#include "scenes/play_state.h"
#include "scenes/select_scene.h"
#include "settings/settings.h"
#include "songs/catalogue.h"

namespace {

// The bars under held keys step by 45, but for the last one.
constexpr int KeyBarX[9] = {12, 57, 102, 147, 192, 237, 282, 327, 373};

struct KeyLabel {
  const char* Text;  // code page 932
  int X;
  int Y;
};

// Lanes 1 to 9 from left to right, each label 7 px right of its bar in KeyBarX (12 and 19, 373 and
// 380). The texts are fixed: they don't follow the lanes' bindings in the settings.
constexpr KeyLabel KeyLabels[] = {
    {"L2", 19, 400},
    {"L1", 64, 400},
    {"\x81\xA9", 109, 400},  // ←
    {"\x81\xAA", 154, 400},  // ↑
    {"\x81\xA8", 199, 400},  // →
    {"\x81\xA1", 199, 430},  // ■, lane 5's second row
    {"\x81\xA3", 244, 400},  // ▲
    {"\x81\x9C", 289, 400},  // ●
    {"R1", 334, 400},
    {"R2", 380, 400},
};

void DrawDifficultyAndLevel() {
  int label;
  switch (PlayDifficulty) {
    case Basic: label = ImageSet.BasicLabel; break;
    case Advanced: label = ImageSet.AdvancedLabel; break;
    case Extreme: label = ImageSet.ExtremeLabel; break;
    // Any other difficulty draws neither label nor level, so label is never read unset.
    default: return;
  }
  DrawImage(470, 310, label, 1);
  const unsigned colour = DifficultyColour(PlayDifficulty);
  // Only an Extreme 10 takes its own font and place, 6 px further left and 7 px lower; a 10 on
  // another difficulty is drawn in LevelFont.
  if (PlayDifficulty == Extreme && PlayLevel == 10)
    DrawFormatWithFont(505, 343, colour, FontSet.LevelTenFont, "%d", PlayLevel);
  else
    DrawFormatWithFont(511, 336, colour, FontSet.LevelFont, "%d", PlayLevel);
}

}  // namespace

void DrawPlayTitle() {
  const SongRecord& song = SongCatalogue.Records[SongCursor];
  // Centred in 204 px from x 485: a title 100 px wide starts at 537, and one of 244 px at 465,
  // spilling 20 px over each side.
  const int x = 485 + (204 - song.TitleWidth) / 2;
  const int y = 380 + (135 - song.TitleFontSize) / 2;
  DrawFormatWithFont(x, y, DifficultyColour(DifficultyCursor), FontSet.PlayTitleFont, "%s",
                     song.Title.c_str());
}

void DrawPlayDisplay() {
  const unsigned white = MakeColor(255, 255, 255);
  DrawFormatWithFont(430, 50, white, FontSet.CounterFont, "SCORE   : %07d", PlayState.Score);
  // The rows stand 50 px apart, which leaves room at y 73 for DrawPacemaker's line under the
  // score.
  DrawFormatWithFont(430, 100, white, FontSet.CounterFont, "MAXCOMBO: %d", PlayState.MaxCombo);
  DrawFormatWithFont(430, 150, white, FontSet.CounterFont, "PERFECT : %d", PlayState.PerfectCount);
  DrawFormatWithFont(430, 200, white, FontSet.CounterFont, "GOOD    : %d", PlayState.GoodCount);
  DrawFormatWithFont(430, 250, white, FontSet.CounterFont, "MISS    : %d", PlayState.MissCount);

  // The brightness holds for whatever is drawn after it, so it dims the combo alone only because
  // it is put back to 255 straight after.
  SetBrightness(100, 100, 100);
  DrawFormatWithFont(185, 187, white, FontSet.ComboFont, "%d", PlayState.Combo);
  SetBrightness(255, 255, 255);

  DrawDifficultyAndLevel();
  DrawPlayTitle();

  // The bars light the band, raised with it by the lift.
  const int barY = 373 - PlayerSettings.Play.Lift;
  for (int lane = 1; lane <= LaneCount; ++lane)
    if (LaneHoldCount(lane) >= 1) DrawImage(KeyBarX[lane - 1], barY, ImageSet.KeyBar, 1);

  // Drawn after the bars, so a lit bar doesn't cover its label; the labels stay where they are
  // when the lift raises the bars.
  for (const KeyLabel& label : KeyLabels)
    DrawTextWithFont(label.X, label.Y, label.Text, white, FontSet.MainFont, 0, 0);
}
