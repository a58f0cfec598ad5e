// Game pads and controllers on the SDL platform: those plugged in, the keys their buttons read
// as, and their events. Internal to platform/sdl; needs SDL2.
#pragma once
#include <SDL2/SDL.h>

#include <vector>

#include "platform/platform.h"

// A game pad or controller plugged in, known by SDL's instance id.
struct PadDevice {
  SDL_JoystickID Id = -1;
  SDL_GameController* Controller = nullptr;  // a game pad SDL knows the layout of, or
  SDL_Joystick* Joystick = nullptr;          // a controller read button by button
  Uint64 Down = 0;                           // bit b: its button b is down
};

// Those plugged in, and the keys each button reads as (0: none). Buttons pressed since the last
// ReadKeyboard and the last ReadButtons, bit b for button b: a press and release inside one frame
// still reads once in each.
struct PadState {
  bool Up = false;           // between InitPads and EndPads: buttons are read
  bool PadsStarted = false;  // SDL's game controller subsystem is up
  std::vector<PadDevice> Pads;
  unsigned char ButtonKeys[ButtonCount][4] = {};
  Uint64 ButtonsTappedForKeys = 0;
  Uint64 ButtonsTappedForButtons = 0;
};

// The pads' state; the main thread's alone.
PadState& SdlPads();

// Starts SDL's game controller subsystem; pads already plugged in arrive as events. ReadButtons
// refuses before it and after EndPads; where the subsystem can't start, no button is down.
void InitPads();
void EndPads();  // closes every pad and controller
// An event of a pad or controller being plugged in, pulled out, or a button or trigger moving;
// any other is ignored.
void HandlePadEvent(const SDL_Event& e);
// Every pad's buttons as SDL has them now: called once every event up to now has been handled,
// it mends what events were lost (a full event queue drops them) so that no button stays down.
void SyncPads();
// Marks every key bound to a button that is down, or was pressed since the last call, in keys.
void AddButtonKeys(unsigned char keys[256]);
