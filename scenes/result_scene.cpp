// The result screen.
#include "scenes/result_scene.h"

#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_state.h"

int RankPicture(int score) {
  switch (RankOfScore(score)) {
    case RankS: return ImageSet.RankS;
    case RankA: return ImageSet.RankA;
    case RankB: return ImageSet.RankB;
    default: return ImageSet.RankC;
  }
}

void RunResultScene() {
  // The numbers go first: the background covers them but where it is transparent.
  const unsigned white = MakeColor(255, 255, 255);
  const int numbers[] = {PlayState.Score, PlayState.MaxCombo, PlayState.PerfectCount,
                         PlayState.GoodCount, PlayState.MissCount};
  for (int row = 0; row < 5; ++row)
    DrawFormatWithFont(407, 192 + 51 * row, white, FontSet.MainFont, "%d", numbers[row]);
  DrawImage(0, 0, ImageSet.ResultBackground, 1);
  DrawImage(300, 80, RankPicture(PlayState.Score), 1);
  if (KeyHoldTable[KeyEnter] == 1) {
    AwaitingFirstPlayFrame = true;
    SceneId = SceneSelect;
  }
}
