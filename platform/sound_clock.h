// The song's clock from the samples actually mixed: each mix of the sound device says when it ran
// and how many of the song's sample frames it handed on, and the position being heard at any
// moment follows from that, one buffer (what the game itself queues after a mix) behind. A start,
// a late mix or a device that runs fast or dry moves the clock with the sound, not with the call
// that asked for it. Pure: no device, no locks.
#pragma once

struct SoundClock {
  int Rate = 44100;          // sample frames a second
  int BufferFrames = 512;    // the game's own buffer, queued after each mix
  long long FromFrame = 0;   // where in the song it was started
  long long MixedFrames = 0; // the song's frames handed on since its start
  int LastFrames = 0;        // frames of the song in the latest mix
  double LastMixMs = 0;      // the game's clock at the latest mix
  double FirstMixMs = 0;     // and at the first mix since the start
  bool Mixing = false;       // the song has been mixed at least once since its start
};

// The song was started (or moved) fromMs into it; it is heard from the next mix on.
void StartSoundClock(SoundClock& clock, double fromMs);
// A mix at the game's time atMs handed frames of the song on to the device.
void SoundClockMixed(SoundClock& clock, double atMs, int frames);
// Where in the song the sound heard at nowMs is, in ms; what is not yet mixed can't be heard, so
// a device that runs dry holds it. Before the start is heard (SoundClockStartMs): the start.
double HeardSoundMs(const SoundClock& clock, double nowMs);
// When the start (fromMs) is, or was, heard, on the game's clock; -1 before the first mix.
double SoundClockStartMs(const SoundClock& clock);

// Keeping a song in step with a timeline on which it should be at (now - anchorMs) ms: where to
// move it so that it is there again, or -1 while it is within toleranceMs. A move is heard from
// the mix after next, one mix period and one buffer after the latest mix: the place is the one
// the timeline has then. Before the start is heard, or while no mix has come for three buffers,
// nothing can be done: -1.
double SoundInStepTarget(const SoundClock& clock, double nowMs, double anchorMs, double toleranceMs);
