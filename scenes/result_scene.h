// The result screen after a play: score, counters and rank; Enter returns to song select.
#pragma once

enum Rank { RankS, RankA, RankB, RankC };

// The rank of a score: S from 900000, A from 750000, B from 500000, else C.
Rank RankOfScore(int score);
// The picture of that rank.
int RankPicture(int score);

// One frame of the screen.
void RunResultScene();
