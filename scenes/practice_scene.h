// The practice screen, opened with F4 on song select: the part of the song and difficulty under
// the cursor to practise (start and end points in seconds), its rate, keep pitch and loop, the
// chart's density over the song; Enter makes the sound at the rate off the frame thread and plays.
#pragma once
#include <string>

#include "songs/practice_part.h"

// A point moves by this much with Left/Right, by the fine step with Shift held.
constexpr double PracticePointStepMs = 1000;
constexpr double PracticeFineStepMs = 100;

// Shows the practice screen for the song at SongCursor at DifficultyCursor from the next frame:
// its part the whole chart, at 1x, pitch kept, no loop, or the last part chosen for that chart.
void OpenPractice();
// Forgets the part last chosen: the next OpenPractice chooses afresh.
void ForgetPracticeChoice();
// One frame of it: Up/Down choose a row (start, end, rate, keep pitch, loop), Left/Right change
// it; Enter plays (once the sound at the rate is made), Backspace cancels the making or goes back
// to song select.
void RunPracticeScene();

// The screen's choices as they stand, and its one line on what went wrong ("" for none).
const PracticeChoice& PracticeChosen();
bool PracticeKeepsPitch();
const std::string& PracticeLine();
// True while the sound at the rate is being made.
bool PracticeMakingSound();
