// Judgement and scoring.
#include "scenes/judgement.h"

#include "app/clock.h"
#include "app/images_and_fonts.h"
#include "platform/platform.h"
#include "scenes/play_state.h"

int LaneKey[9] = {31, 32, 33, 34, 57, 35, 36, 37, 38};

namespace {

constexpr int MarkPerfect = 1;
constexpr int MarkGood = 2;
constexpr int MarkMilliseconds = 500;

void Grade(int slot, int lane, int mark, int points) {
  PlayState.NoteActive[slot] = false;
  PlayState.LaneMark[lane - 1] = mark;
  LaneHitTime[lane - 1] = NowMilliseconds();
  ++PlayState.Combo;
  PlayState.Score += points;
}

}  // namespace

void JudgeNote(int slot, int lane) {
  if (!PlayState.NoteActive[slot] || !LaneExists(lane)) return;
  const int y = PlayState.NoteY[slot];
  // A note can only be graded once it has spawned, so NoteCount is at least 1 here.
  const int perNote = 1000000 / PlayState.NoteCount;
  if (y >= 372 && y <= 383) {
    ++PlayState.PerfectCount;
    Grade(slot, lane, MarkPerfect, perNote);
  } else if (y >= 357 && y <= 398) {
    ++PlayState.GoodCount;
    Grade(slot, lane, MarkGood, static_cast<int>(perNote * 0.7));
  }
  if (PlayState.MaxCombo < PlayState.Combo) PlayState.MaxCombo = PlayState.Combo;
}

void DrawLaneMark(int lane) {
  if (!LaneExists(lane)) return;
  int& mark = PlayState.LaneMark[lane - 1];
  const double hitTime = LaneHitTime[lane - 1];
  if (MillisecondsSince(hitTime, NowMilliseconds()) < MarkMilliseconds) {
    // The mark blinks: hidden whenever the whole milliseconds since the grade divide by 3.
    const int elapsed = static_cast<int>(MillisecondsSince(hitTime, NowMilliseconds()));
    if (elapsed % 3 == 0) return;
    const int x = 41 * lane - 31;
    if (mark == MarkPerfect) DrawImage(x, 309, ImageSet.PerfectMark, 1);
    if (mark == MarkGood) DrawImage(x, 309, ImageSet.GoodMark, 1);
  } else {
    mark = 0;
  }
}
