// Sound on the SDL platform: the songs loaded, the one playing, and how its end is told.
// Internal to platform/sdl; needs SDL2_mixer.
#pragma once
#include <SDL2/SDL_mixer.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_sound_file.h"
#include "platform/sound_clock.h"

struct SoundSlot {
  SlotState State = SlotState::Loading;
  Mix_Music* Music = nullptr;   // streams from the file, which it owns
  WavPlace* Wav = nullptr;      // a WAV's, to be told where the song is put (sdl_sound_file.h)
  long long LengthMs = -2;      // the song's length once asked for; -1 where it can't be told
};

struct SoundState {
  bool AudioOpen = false;
  std::vector<std::unique_ptr<SoundSlot>> Sounds;  // the handle table
  int PlayingSound = 0;  // the handle whose music was started last
  // Where no sound device exists, SDL's dummy driver plays faster than real time: a song then
  // counts as playing for its own length on the game's clock, from when it was started.
  bool SoundClockedByGame = false;
  // GameMilliseconds() when PlayingSound was at its start: when it was started, less where in
  // the song it was started from.
  long long SoundStartedAt = 0;
  bool SoundLoops = false;  // started to play again and again
  bool CantMove = false;    // a move of PlayingSound failed: it is no longer kept in step
  // The playing song's clock on the steady clock, fed by the mixing thread after every mix while
  // ClockRunning (started, not paused or stopped); both under ClockLock, which is taken last: no
  // call into SDL or SDL_mixer while holding it.
  std::mutex ClockLock;
  SoundClock Clock;
  bool ClockRunning = false;
  int BytesPerFrame = 4;  // of the device's format, set when it opens
};

// The sound's state; the main thread's alone.
SoundState& SdlSound();

// The steady clock in fractions of a millisecond, as the mixing thread, the sound server's answers
// and the game all read it.
double SteadyMs();
// The sound server had played playedFrames of the frames mixed since the device opened ageMs ago,
// at rate frames a second. On the thread of SDL's libpulse main loop.
void SoundServerPlayed(double ageMs, long long playedFrames, int rate);
// Opens the sound device, or SDL's dummy driver where there is none. Songs load only while a
// device is open (AudioOpen), until EndSound.
void InitSound();
// Stops the song, frees every song and closes the device.
void EndSound();
// The song stands still with the game, and goes on where it was.
void PauseSound();
void ResumeSound();
