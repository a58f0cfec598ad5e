// FAST and SLOW during a play: by each lane's mark, while it shows, whether its PERFECT or GOOD
// was pressed early or late and by how many ms, the error the timing page shows of it. Errors
// below the player's threshold show nothing.
#pragma once

// Takes the error of the grade just written down for lane (the last of scenes/play_timing.h).
void TakeEarlyLate(int lane);
// Over the lane marks, lifted with them: "FAST 17ms" or "SLOW 17ms", the error in whole ms, for
// each lane whose mark shows and whose error is at least [play] early_late_ms.
void DrawEarlyLate();
