// The play options changed by keys: in a play (and while watching one) Up and Down change the
// scroll speed, Left and Right move the top cover, the bottom cover or the lift, whichever F1
// last chose; on song select F5 and F6 change the speed and F7 the lane order. What changed shows
// for a moment with the time a note is now seen; a play's changes are written to the settings
// file once it is over.
#pragma once

// How long a change shows.
constexpr int OptionChangeShowsMs = 2000;
// Pixels a cover or the lift moves for each press of Left or Right, or each repeat while held.
constexpr int CoverStep = 5;

// A play frame's option keys into PlayerSettings.Play, before anything of the frame is drawn.
void TakePlayOptionKeys();
// For a moment after a play's change: what changed, its value and the time a note is seen, in
// the right-hand panel.
void DrawPlayOptionChange();

// Song select's F5, F6 and F7, and its line of the speed, the time a note is seen and the lane
// order (while not off): while the options are not the defaults, and for a moment after a change.
void TakeSelectOptionKeys();
void DrawSelectPlayOptions();

// Between frames: options changed in a play are written once the play is over.
void KeepChangedPlayOptions();
// At shutdown: written if they were changed and not yet written, a play or not.
void KeepPlayOptionsAtShutDown();
// As the program starts: nothing changed, Left and Right on the top cover.
void ResetPlayOptionKeys();
