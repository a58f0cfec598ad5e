// The SDL platform's clock: the steady clock less the time the game stood still, so that after a
// stand-still everything goes on where it stood. Internal to platform/sdl; needs nothing.
#pragma once

struct ClockState {
  bool Up = false;  // between InitClock and EndClock
  // The milliseconds the game stood still so far (while its window was inactive).
  long long StoodStillMs = 0;
};

// The clock's state; the main thread's alone.
ClockState& SdlClock();

// The game's clock is read from here on (NowMilliseconds refuses before), until EndClock.
void InitClock();
void EndClock();

// The steady clock in milliseconds, standing still or not.
long long SteadyMilliseconds();
// The game's clock in milliseconds, not wrapped: the steady clock less the time the game stood
// still (NowMilliseconds is its low 31 bits).
long long GameMilliseconds();
