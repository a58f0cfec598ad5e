// Grading notes when their lane's key goes down, the score rule, and the lane's blinking mark.
#pragma once
#include "songs/play_rules.h"

// The key of each lane, by lane - 1: S D F G Space H J K L unless the player chose others
// (UseControls); pads and controllers press these keys too.
extern int LaneKey[LaneCount];

// Grades the note in slot, of lane 1 to 9, by its height (GradeOfHeight) and scores it
// (PointsFor); a note at no grade's height stays as it is.
void JudgeNote(int slot, int lane);

// Shows the lane's last grade for 500 ms, blinking, as high above the band as the lift raises it;
// clears it after that. Other lanes: nothing.
void DrawLaneMark(int lane);
