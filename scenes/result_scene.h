// The result screen after a play: score, counters and rank; Enter returns to song select.
#pragma once

// The picture of the rank of a score (RankOfScore).
int RankPicture(int score);

// One frame of the screen.
void RunResultScene();
