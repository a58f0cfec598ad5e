// Leaving and retrying a play. During a play (not a replay) Backspace ends it and goes back to
// song select, and F2 starts the same chart again from its first frame; the result screen's F2
// does so too. Neither a left nor a retried play is kept in the records; play options changed in
// it are written once the plays are over, as always.
#pragma once

// A play frame's Backspace and F2, after its step: true when the play was left or started again.
bool TakeLeaveAndRetryKeys();
// The chart of SongCursor at PlayDifficulty played again from its first frame: its sound from its
// start, the counters, timing and lane recording fresh. A library's song whose chart can't be
// read any more goes back to song select.
void RetryPlay();
