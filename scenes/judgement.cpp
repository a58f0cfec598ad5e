// Judgement and scoring.
#include "scenes/judgement.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_state.h"
#include "scenes/play_timing.h"
#include "settings/settings.h"

int LaneKey[LaneCount] = {DefaultLaneKeys[0], DefaultLaneKeys[1], DefaultLaneKeys[2],
                          DefaultLaneKeys[3], DefaultLaneKeys[4], DefaultLaneKeys[5],
                          DefaultLaneKeys[6], DefaultLaneKeys[7], DefaultLaneKeys[8]};

namespace {

constexpr int MarkMilliseconds = 500;

}  // namespace

void JudgeNote(int slot, int lane) {
  if (!PlayState.NoteActive[slot] || !LaneExists(lane)) return;
  const Grade grade = GradeOfHeight(PlayState.NoteY[slot]);
  if (grade != GradeNone) {
    ++(grade == GradePerfect ? PlayState.PerfectCount : PlayState.GoodCount);
    PlayState.NoteActive[slot] = false;
    PlayState.LaneMark[lane - 1] = grade;
    LaneHitTime[lane - 1] = NowMilliseconds();
    RecordHitTiming(PlayState.NoteY[slot], lane, grade);
    ++PlayState.Combo;
    // A note can only be graded once it has spawned, so NoteCount is at least 1 here.
    PlayState.Score += PointsFor(grade, PlayState.NoteCount);
  }
  if (PlayState.MaxCombo < PlayState.Combo) PlayState.MaxCombo = PlayState.Combo;
}

void DrawLaneMark(int lane) {
  if (!LaneExists(lane)) return;
  Grade& mark = PlayState.LaneMark[lane - 1];
  const double hitTime = LaneHitTime[lane - 1];
  if (MillisecondsSince(hitTime, NowMilliseconds()) < MarkMilliseconds) {
    // The mark blinks: hidden whenever the whole milliseconds since the grade divide by 3.
    const int elapsed = static_cast<int>(MillisecondsSince(hitTime, NowMilliseconds()));
    if (elapsed % 3 == 0) return;
    const int x = 41 * lane - 31;
    // The lift raises the marks with the band.
    const int y = 309 - PlayerSettings.Play.Lift;
    if (mark == GradePerfect) DrawImage(x, y, ImageSet.PerfectMark, 1);
    if (mark == GradeGood) DrawImage(x, y, ImageSet.GoodMark, 1);
  } else {
    mark = GradeNone;
  }
}
