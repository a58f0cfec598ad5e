// Watching a play again: the play just made, from the result screen, or the best play of a chart,
// from song select. The play screen runs it with its sound and "REPLAY" on screen; Backspace
// leaves it early, and no other key changes it.
#pragma once

// The longest replay watched: ten hours of frames. A longer one ends there.
constexpr int MaxReplayFrames = 60 * 60 * 60 * 10;

// Watches LastPlay; the result screen shows again, as the play left it, afterwards.
void WatchLastPlay();
// Song select's Backspace: watches the best play of the current song at DifficultyCursor, song
// select following it. It starts at once where its replay is at hand (a best of this run), else
// once the records keeper has read it (WatchAskedBestPlay). Nothing where the chart has no best.
void WatchBestPlay();
// A frame of song select in which the player did nothing else: the best play asked for starts
// once its replay is there, while its song and difficulty are the ones shown (else it is
// forgotten). One whose replay can't be read or is damaged starts not, and BestPlayTrouble says so
// until another song or difficulty is shown.
void WatchAskedBestPlay();
// Forgets the best play asked for and not yet started, and what was said of one that could not
// be: the player did something else.
void ForgetAskedBestPlay();
// The line song select shows of the best play that could not be watched; "" for none.
const char* BestPlayTrouble();
// A frame of a replay after its step: ends it at its last frame or on Backspace, stopping its
// sound and going back where it came from. True when it ended.
bool EndReplayIfDone();
