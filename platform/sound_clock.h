// The song's clock from the samples actually mixed: each mix of the sound device says when it ran
// and how many sample frames it handed on, and the position being heard at any moment follows
// from that. A start, a device that runs fast or dry moves the clock with the sound, not with the
// call that asked for it. Pure: no device, no locks.
//
// The device's pace is read from the mixes of the last half second: a mix is never early, but
// one can come late while the device still has enough queued (the mixing thread woke late), so
// the earliest of them tells where the device is. A device that really ran dry is late in all of
// them, and the clock follows within half a second.
//
// How long after its mix a frame is heard is what the sound server holds then, which only it can
// tell: where it says how far it has played the device's frames, the earliest of its answers of
// the last half second tells when each frame is heard (an answer is never early, for the same
// reason). Where it says nothing, a frame is taken to be heard one buffer (what the game itself
// queues) after its mix.
#pragma once

struct SoundClock {
  int Rate = 44100;          // sample frames a second
  int BufferFrames = 512;    // the game's own buffer, queued after each mix
  // The device, mixed since it opened, whether a song played or not.
  long long DeviceFrames = 0;   // frames mixed
  int LastFrames = 0;           // in the latest mix
  double LastMixMs = 0;         // the game's clock at the latest mix
  static constexpr int KeptMixes = 128;
  double MixAtMs[KeptMixes] = {};  // the latest mixes: when each ran
  double LeadMs[KeptMixes] = {};   // and that less the device's position at its start, in ms
  int KeptCount = 0;
  int NextKept = 0;
  // The server's latest answers: when each was current, and that less the device position it had
  // played then, in ms.
  static constexpr int KeptAnswers = 64;
  double AnswerAtMs[KeptAnswers] = {};
  double PlayedLeadMs[KeptAnswers] = {};
  int AnswerCount = 0;
  int NextAnswer = 0;
  double LastAnswerMs = 0;
  // The song: started FromFrame into it; the part playing now began at SegmentSongFrame, mixed at
  // the device's SegmentDeviceFrame (the start, or where it went on after standing still).
  long long FromFrame = 0;
  long long SongFrames = 0;         // the song's frames mixed since its start
  long long SegmentSongFrame = 0;
  long long SegmentDeviceFrame = 0;
  bool SegmentPending = true;       // the next mix of the song begins a part
  bool Mixing = false;              // the song has been mixed at least once since its start
  bool PendingMoved = false;        // the pending part was put where its timeline will be
};

// How much of the past the device's pace is read from.
constexpr double SoundClockWindowMs = 500;

// The song was started fromMs into it; it is heard from its next mix on.
void StartSoundClock(SoundClock& clock, double fromMs);
// The song was moved to toMs, where SoundInStepTarget said; it is heard from its next mix on.
void MoveSoundClock(SoundClock& clock, double toMs);
// The song goes on after standing still (not mixed meanwhile), from its next mix.
void ResumeSoundClock(SoundClock& clock);
// A mix at the game's time atMs handed frames on to the device; songToo: frames of the song.
void SoundClockMixed(SoundClock& clock, double atMs, int frames, bool songToo);
// The sound server said that by atMs it had played playedFrames of the frames mixed since the
// device opened (counted as SoundClockMixed counts them). Ignored below 0.
void SoundClockPlayed(SoundClock& clock, double atMs, long long playedFrames);
// Where in the song the sound heard at nowMs is, in ms; what is not yet mixed can't be heard, so
// a device that runs dry holds it. Before the start is heard: the start.
double HeardSoundMs(const SoundClock& clock, double nowMs);
// When the part of the song playing now (SegmentSongFrame on) is, or was, first heard, on the
// game's clock; -1 before the song's first mix.
double SoundClockStartMs(const SoundClock& clock);

// Keeping a song in step with a timeline on which it should be at (now - anchorMs) ms: where to
// move it so that it is there again, or -1 while it is within toleranceMs. A move is heard from
// the next mix on, when the device plays what it mixes next: the place is the one the timeline has
// then. A song just started or going on again is put in its place before its first mix, from
// where the next mix will be heard, so that it is on its timeline from its first sound. Before a
// part that was moved or has been mixed is heard, before the device's first mix, or while no mix
// has come for three buffers, nothing can be done: -1.
double SoundInStepTarget(const SoundClock& clock, double nowMs, double anchorMs, double toleranceMs);
