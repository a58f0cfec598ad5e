// Everything on the play screen but the background, notes and marks: score and counters, combo,
// difficulty and level, title, held-key bars and key labels.
#pragma once

// Draws the display for this frame; leaves the brightness at full.
void DrawPlayDisplay();
// The song's title, centred by the measures taken for the select screen.
void DrawPlayTitle();
