// The result screen.
#include "scenes/result_scene.h"

#include <string>

#include "platform/platform.h"
#include "records/records_keeper.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_leaving.h"
#include "scenes/play_records.h"
#include "scenes/play_state.h"
#include "scenes/timing_page.h"
#include "scenes/watch_replay.h"
#include "songs/lane_order.h"

// Shows the play that has just ended, on a scores page or a timing page, and leads on to song
// select, a retry or a replay. OpenResult resets both pages and switches the scene; RunResultScene
// then draws the page ResultPage names and only afterwards reads the keys, so a page turned shows
// from the next frame. The numbers come straight from PlayState, LastPlay and Practice, which must
// still hold the finished play.
int ResultPage = 0;

int RankPicture(int score) {
  switch (RankOfScore(score)) {
    case RankS: return ImageSet.RankS;
    case RankA: return ImageSet.RankA;
    case RankB: return ImageSet.RankB;
    default: return ImageSet.RankC;
  }
}

namespace {

void DrawScoresPage() {
  // The numbers go first: the background covers them but where it is transparent.
  const unsigned white = MakeColor(255, 255, 255);
  // The order is that of the rows on screen, 51 pixels apart: the score at y 192, the misses at
  // 192 + 51 * 4 = 396.
  const int numbers[] = {PlayState.Score, PlayState.MaxCombo, PlayState.PerfectCount,
                         PlayState.GoodCount, PlayState.MissCount};
  for (int row = 0; row < 5; ++row)
    DrawFormatWithFont(407, 192 + 51 * row, white, FontSet.MainFont, "%d", numbers[row]);
  DrawImage(0, 0, ImageSet.ResultBackground, 1);
  DrawImage(300, 80, RankPicture(PlayState.Score), 1);

  // The records, right of the rank.
  if (LastPlay.BestBefore >= 0)
    DrawFormatWithFont(430, 96, white, FontSet.CounterFont, "BEST %07d", LastPlay.BestBefore);
  else
    DrawTextWithFont(430, 96, "BEST -", white, FontSet.CounterFont, 0, 0);
  if (LastPlay.NewRecord)
    DrawTextWithFont(430, 124, "NEW RECORD", MakeColor(255, 241, 0), FontSet.MainFont, 0, 0);
  // Asked again each frame, so a save that fails while the screen is up still gets its line.
  // Ticket 0 is never asked about.
  if (LastPlay.SaveTicket != 0 && SaveOutcome(LastPlay.SaveTicket) == SaveState::NotSaved)
    DrawTextWithFont(430, 156, "record not saved", MakeColor(231, 46, 40), FontSet.PlayTitleFont, 0, 0);
  // The lane order it was played in, over the lanes' picture: "RANDOM 352719846".
  if (const std::string lanes = LaneOrderLine(PlayState.Lanes); !lanes.empty())
    DrawTextWithFont(28, 160, lanes.c_str(), white, FontSet.PlayTitleFont, 0, 0);
  if (Practice.On) {
    const PracticeChoice& part = Practice.Part.Choice;
    DrawFormatWithFont(28, 132, MakeColor(90, 200, 255), FontSet.PlayTitleFont, "PRACTICE %.2fx %.1f-%.1f s%s",
                       part.Rate, part.StartMs / 1000, part.EndMs / 1000, part.Loop ? " loop" : "");
  }
  DrawTextWithFont(16, 454, "Right: timing", white, FontSet.PlayTitleFont, 0, 0);
  DrawTextWithFont(490, 454, "Backspace: replay", white, FontSet.PlayTitleFont, 0, 0);
}

}  // namespace

void OpenResult() {
  ResultPage = 0;
  ResetTimingPage();
  SceneId = SceneResult;
}

void RunResultScene() {
  if (ResultPage == 1) DrawTimingPage();
  else DrawScoresPage();
  // Enter and F2 return at once, so a frame that leaves the screen does nothing else; Enter wins
  // if both are pressed.
  if (KeyHoldTable[KeyEnter] == 1) {
    AwaitingFirstPlayFrame = true;
    SceneId = SceneSelect;
    return;
  }
  if (KeyHoldTable[KeyF2] == 1) {
    RetryPlay();
    return;
  }
  // One chain, so a frame takes one action at most, and Right and Left pressed together can't turn
  // the page there and back. Up works only on the timing page, Backspace only on the scores page.
  if (ResultPage == 0 && KeyHoldTable[KeyRight] == 1) ResultPage = 1;
  else if (ResultPage == 1 && KeyHoldTable[KeyLeft] == 1) ResultPage = 0;
  else if (ResultPage == 1 && KeyHoldTable[KeyUp] == 1) ApplyMeanErrorToOffset();
  else if (ResultPage == 0 && KeyHoldTable[KeyBackspace] == 1) WatchLastPlay();
}
