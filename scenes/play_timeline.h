// The note timeline's rules as one step of a play's state: each spawned note falls or is lost,
// a pressed lane grades its note, and at most one note spawns. The play draws through hooks;
// the pacemaker steps a state of its own with no hooks, headless, by the same rules.
#pragma once
#include "scenes/play_state.h"
#include "songs/play_rules.h"

// What a drawn play does at points of the step; any may be null (a headless step has none).
struct TimelineHooks {
  void (*Falling)(int slot) = nullptr;                     // a falling note, before it moves
  void (*Graded)(int slot, int lane, Grade grade) = nullptr;  // a note graded and scored
  void (*SlotDone)(int lane) = nullptr;                    // after each spawned slot, by its lane
};

// Moves the falling note in slot 4 px down, or loses it once past LossHeight (a miss, the combo
// ended). Nothing for a slot not falling.
void FallNote(PlayStateData& play, int slot);
// Grades the falling note in slot, of lane 1 to 9, by its height (GradeOfHeight) and scores it
// (PointsFor); GradeNone, the note as it was, at no grade's height or for a slot not falling.
Grade GradeNote(PlayStateData& play, int slot, int lane);

// One frame of the timeline: the spawned notes from the newest to the oldest (from slot lowest:
// a caller that knows none below it falls may skip them), each falling a step, then graded where
// its lane reads a press in this frame (holds by lane - 1, exactly 1); then at most one note
// spawns, and the frame counter moves on unless the next note shares the frame.
void StepTimeline(PlayStateData& play, const int holds[LaneCount], const TimelineHooks& hooks, int lowest = 0);
