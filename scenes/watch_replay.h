// Watching a play again: the play just made, from the result screen, or the best play of a chart,
// from song select. The play screen runs it with its sound and "REPLAY" on screen; Backspace
// leaves it early, and no other key changes it.
#pragma once

// The longest replay watched: ten hours of frames. A longer one ends there.
constexpr int MaxReplayFrames = 60 * 60 * 60 * 10;

// Watches LastPlay; the result screen shows again, as the play left it, afterwards.
void WatchLastPlay();
// Watches the best play of the current song at DifficultyCursor; song select follows. False (and
// nothing changes) where the chart has no play, or its replay is damaged.
bool WatchBestPlay();
// A frame of a replay after its step: ends it at its last frame or on Backspace, stopping its
// sound and going back where it came from. True when it ended.
bool EndReplayIfDone();
