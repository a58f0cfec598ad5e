// The result screen after a play: score, counters and rank, the chart's best before the play and
// "NEW RECORD"; Right turns to the timing page, Backspace watches the play again, F2 plays the
// chart again, Enter returns to song select.
#pragma once

// The picture of the rank of a score (RankOfScore).
int RankPicture(int score);

// The page shown: 0 the scores, 1 the timing.
extern int ResultPage;

// Shows the result of the play that just ended from the next frame, on its scores page.
void OpenResult();
// One frame of the screen.
void RunResultScene();
