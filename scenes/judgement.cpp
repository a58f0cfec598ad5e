// Judgement and scoring.
#include "scenes/judgement.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_state.h"
#include "scenes/play_timeline.h"
#include "scenes/play_timing.h"
#include "settings/settings.h"

int LaneKey[LaneCount] = {DefaultLaneKeys[0], DefaultLaneKeys[1], DefaultLaneKeys[2],
                          DefaultLaneKeys[3], DefaultLaneKeys[4], DefaultLaneKeys[5],
                          DefaultLaneKeys[6], DefaultLaneKeys[7], DefaultLaneKeys[8]};

// GradeNote works on the shared PlayState; only a real grade goes on to NoteGraded, so a press
// that grades nothing leaves the lane's earlier mark and its time alone.
void JudgeNote(int slot, int lane) {
  const Grade grade = GradeNote(PlayState, slot, lane);
  if (grade != GradeNone) NoteGraded(slot, lane, grade);
}

// Indexes by lane - 1 unchecked, so lane must be 1 to 9. The timing comes from NoteY[slot], so
// call this before the slot takes another note.
void NoteGraded(int slot, int lane, Grade grade) {
  PlayState.LaneMark[lane - 1] = grade;
  LaneHitTime[lane - 1] = NowMilliseconds();
  RecordHitTiming(PlayState.NoteY[slot], lane, grade);
}

void DrawLaneMark(int lane) {
  if (!LaneExists(lane)) return;
  Grade& mark = PlayState.LaneMark[lane - 1];
  const double hitTime = LaneHitTime[lane - 1];
  if (MillisecondsSince(hitTime, NowMilliseconds()) < MarkMilliseconds) {
    // The mark blinks: hidden whenever the whole milliseconds since the grade divide by 3.
    const int elapsed = static_cast<int>(MillisecondsSince(hitTime, NowMilliseconds()));
    // At 100 ms the remainder is 1 and the mark shows; at 0 or 102 ms it is hidden.
    if (elapsed % 3 == 0) return;
    const int x = LaneMarkX(lane);
    const int y = LaneMarkY - PlayerSettings.Play.Lift;
    if (mark == GradePerfect) DrawImage(x, y, ImageSet.PerfectMark, 1);
    if (mark == GradeGood) DrawImage(x, y, ImageSet.GoodMark, 1);
  } else {
    // Written through the reference into PlayState, where DrawEarlyLate also reads GradeNone as no
    // mark.
    mark = GradeNone;
  }
}
