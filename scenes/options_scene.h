// The options screen, opened from the title with F1: on its first page each lane's key and
// buttons, the sound offset, its calibration, the window's scaling and fullscreen; on its second
// the play options. Every change is written to the player's settings file at once.
#pragma once
#include <string>

// The entries, top to bottom.
constexpr int OptionLane1 = 0;  // to OptionLane1 + 8: lanes 1 to 9
constexpr int OptionSoundOffset = 9;
constexpr int OptionCalibrate = 10;
constexpr int OptionScaling = 11;
constexpr int OptionFullscreen = 12;
constexpr int OptionDefaultControls = 13;
constexpr int OptionSpeed = 14;  // the second page, the play's
constexpr int OptionCoverTop = 15;
constexpr int OptionCoverBottom = 16;
constexpr int OptionLift = 17;
constexpr int OptionLaneOrder = 18;
constexpr int OptionEarlyLate = 19;
constexpr int OptionEarlyLateMs = 20;
constexpr int OptionPacemaker = 21;
constexpr int OptionCount = 22;
// The first entry of each page; Page Up and Page Down go to the other page's.
constexpr int OptionPages[] = {OptionLane1, OptionSpeed};

// Shows the options screen from the next frame, its cursor on the first entry.
void OpenOptions();
// One frame of the options screen.
void RunOptionsScene();
// Back from calibration with a new offset, or without one (offsetTaken false).
void ReturnFromCalibration(bool offsetTaken);

// The state a test looks at: the entry under the cursor, the lane waiting for its key or button
// (0: none), and the line the screen shows under the entries.
int OptionCursor();
int OptionLaneWaiting();
const std::string& OptionMessage();

// The background of the options and calibration screens, loaded when they first open.
void DrawOptionsBackground();
