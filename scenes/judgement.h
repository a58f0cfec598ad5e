// Grading notes when their lane's key goes down, the score rule, and the lane's blinking mark.
#pragma once
#include "songs/play_rules.h"

// The key of each lane, by lane - 1: S D F G Space H J K L unless the player chose others
// (UseControls); pads and controllers press these keys too.
extern int LaneKey[LaneCount];

// How long a lane's mark shows after its grade, and where: its picture's top left, the lift
// raising it with the band.
constexpr int MarkMilliseconds = 500;
constexpr int LaneMarkX(int lane) { return 41 * lane - 31; }
constexpr int LaneMarkY = 309;

// Grades the note in slot, of lane 1 to 9, by its height (GradeOfHeight) and scores it
// (PointsFor); a note at no grade's height stays as it is. A grade is marked (NoteGraded).
void JudgeNote(int slot, int lane);
// What the play keeps of a note of lane just graded: the lane's mark from now, and the grade's
// timing (scenes/play_timing.h).
void NoteGraded(int slot, int lane, Grade grade);

// Shows the lane's last grade for 500 ms, blinking, as high above the band as the lift raises it;
// clears it after that. Other lanes: nothing.
void DrawLaneMark(int lane);
