// The SDL platform's events: the window's focus and closing, the keyboard, and the pads' events
// handed on. Internal to platform/sdl; needs nothing.
#pragma once

// A new start: the window not closed, no key down, and no text taken (the game takes none). The
// calls of platform.h that read events refuse before it and after EndEvents.
void InitEvents();
void EndEvents();
// Handles the events that have come (window, keyboard, pads), at most a frame's worth.
void DrainEvents();
// Whether the player has closed the window (or the process was asked to quit).
bool WindowClosed();
