// The window as the player shapes it, kept in the player's settings: opened as it was left,
// and written back once it has kept a new shape for a moment, never during a play.
#pragma once

// How long a new shape must stay before it is written: a window dragged to a new size changes
// many times a second.
constexpr int WindowSettleMilliseconds = 500;

// Reads the settings file and tells the platform how the window opens. Before PlatformInit.
void OpenWindowAsLeft();
// Once a frame: takes a shape the player gave the window into the settings, and writes them
// once it has settled, outside plays.
void FollowWindowShape();
// At shutdown: writes a shape that hasn't been written yet.
void KeepWindowShapeAtShutDown();
