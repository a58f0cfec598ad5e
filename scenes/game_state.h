// The state every screen shares: the key and button hold counters and the screen that runs next.
#pragma once
#include "platform/platform.h"  // ButtonCount
#include "songs/play_rules.h"   // the game's own keys

// Frames each key has been down in a row, by DirectInput key code; 0 while up. Exactly 1 is a
// press in this frame, so a held key acts once. Written by the frame loop before any screen runs.
extern int KeyHoldTable[256];
// Frames a held key waits before it repeats, and then the frames between repeats.
constexpr int KeyRepeatAfter = 30;
constexpr int KeyRepeatEvery = 3;
// Whether key is pressed in this frame, or held long enough to repeat in it.
bool PressedOrRepeated(int key);
// The same for the buttons of pads and controllers, by the platform's button number; a button
// also presses the keys it is bound to, so only the options screen reads these.
extern int ButtonHoldTable[ButtonCount];

// The screens. A value that names none of them shows the title.
enum class Scene : int {
  SceneTitle = 0,
  SceneSelect = 50,
  ScenePlay = 51,
  SceneResult = 52,
  SceneOptions = 53,
  SceneCalibration = 54,
  ScenePractice = 55,
};
using enum Scene;

// The screen that runs in the next frame; screens change only by writing it.
extern Scene SceneId;
