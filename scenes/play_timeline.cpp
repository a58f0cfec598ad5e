// The timeline's step: fall, loss, grade, spawn.
#include "scenes/play_timeline.h"

namespace {

// Whether slot is a note of this difficulty whose frame has come. Slots past the difficulty's
// notes never spawn, so an empty chart or one whose notes all fall on frame 0 makes no phantom
// notes, and no slot past the last one is read.
bool SpawnsNow(const PlayStateData& play, int slot) {
  return slot < play.NoteCount && play.NoteFrame[slot] == play.FrameCounter;
}

}  // namespace

void FallNote(PlayStateData& play, int slot) {
  if (!play.NoteActive[slot]) return;
  if (play.NoteY[slot] > LossHeight) {
    play.NoteActive[slot] = false;
    ++play.MissCount;
    play.Combo = 0;
  } else {
    play.NoteY[slot] += NoteStep;
  }
}

Grade GradeNote(PlayStateData& play, int slot, int lane) {
  if (!play.NoteActive[slot] || !LaneExists(lane)) return GradeNone;
  const Grade grade = GradeOfHeight(play.NoteY[slot]);
  if (grade != GradeNone) {
    ++(grade == GradePerfect ? play.PerfectCount : play.GoodCount);
    play.NoteActive[slot] = false;
    ++play.Combo;
    // A note can only be graded once it has spawned, so NoteCount is at least 1 here.
    play.Score += PointsFor(grade, play.NoteCount);
  }
  if (play.MaxCombo < play.Combo) play.MaxCombo = play.Combo;
  return grade;
}

void StepTimeline(PlayStateData& play, const int holds[LaneCount], const TimelineHooks& hooks, int lowest) {
  // Newest first, so the oldest notes are drawn on top.
  for (int slot = play.NewestNote; slot >= lowest; --slot) {
    if (play.NoteActive[slot] && hooks.Falling) hooks.Falling(slot);
    FallNote(play, slot);
    const int lane = play.NoteLane[slot];
    if (LaneExists(lane) && holds[lane - 1] == 1) {
      const Grade grade = GradeNote(play, slot, lane);
      if (grade != GradeNone && hooks.Graded) hooks.Graded(slot, lane, grade);
    }
    if (hooks.SlotDone) hooks.SlotDone(lane);
  }
  // At most one note spawns a frame: when the next one shares its frame, the counter holds
  // and it spawns in the next frame.
  if (SpawnsNow(play, play.NewestNote + 1)) {
    play.NoteActive[play.NewestNote + 1] = true;
    ++play.NewestNote;
  }
  if (!SpawnsNow(play, play.NewestNote + 1)) ++play.FrameCounter;
}
