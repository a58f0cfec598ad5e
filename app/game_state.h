// The state every screen shares: the key hold counters and the screen that runs next.
#pragma once

// DirectInput key codes the game reads.
constexpr int KeyEsc = 1;
constexpr int KeyEnter = 28;
constexpr int KeyBackspace = 14;
constexpr int KeyF1 = 59;
constexpr int KeyUp = 200;
constexpr int KeyLeft = 203;
constexpr int KeyRight = 205;
constexpr int KeyDown = 208;

// Frames each key has been down in a row, by DirectInput key code; 0 while up. Exactly 1 is a
// press in this frame, so a held key acts once. Written by the frame loop before any screen runs.
extern int KeyHoldTable[256];
// The same for the buttons of pads and controllers, by the platform's button number; a button
// also presses the keys it is bound to, so only the options screen reads these.
extern int ButtonHoldTable[64];

// The screen that runs in the next frame; any value but the three below shows the title.
constexpr int SceneTitle = 0;
constexpr int SceneSelect = 50;
constexpr int ScenePlay = 51;
constexpr int SceneResult = 52;
constexpr int SceneOptions = 53;
constexpr int SceneCalibration = 54;
extern int SceneId;
