// The result screen after a play: score, counters and rank; Enter returns to song select.
#pragma once

// The rank picture for a score: S from 900000, A from 750000, B from 500000, else C.
int RankPicture(int score);

// One frame of the screen.
void RunResultScene();
