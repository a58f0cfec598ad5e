// The song's clock from the samples mixed.
#include "platform/sound_clock.h"

#include <algorithm>

namespace {

double FramesToMs(const SoundClock& clock, double frames) { return frames * 1000.0 / clock.Rate; }

// The device's lead: the game's time less the device position (ms) at which it mixes on time,
// the least of the mixes kept that ran within the window before the latest.
double DeviceLeadMs(const SoundClock& clock) {
  double lead = 0;
  bool any = false;
  for (int i = 0; i < clock.KeptCount; ++i) {
    if (clock.MixAtMs[i] < clock.LastMixMs - SoundClockWindowMs) continue;
    if (!any || clock.LeadMs[i] < lead) lead = clock.LeadMs[i];
    any = true;
  }
  return lead;
}

// Where in the song the sound heard at nowMs is, the device's lead given (DeviceLeadMs): the
// device position then is a mix's first frame one buffer after it would have run on time.
double HeardAtLead(const SoundClock& clock, double nowMs, double leadMs) {
  if (!clock.Mixing) return FramesToMs(clock, static_cast<double>(clock.FromFrame));
  const double deviceHeard = (nowMs - leadMs - FramesToMs(clock, clock.BufferFrames)) * clock.Rate / 1000.0;
  const double intoSegment = deviceHeard - static_cast<double>(clock.SegmentDeviceFrame);
  const double mixed = static_cast<double>(clock.FromFrame + clock.SongFrames - clock.SegmentSongFrame);
  return FramesToMs(clock, static_cast<double>(clock.SegmentSongFrame) + std::clamp(intoSegment, 0.0, mixed));
}

// When the part playing now is first heard, the device's lead given.
double StartAtLead(const SoundClock& clock, double leadMs) {
  return leadMs + FramesToMs(clock, static_cast<double>(clock.SegmentDeviceFrame + clock.BufferFrames));
}

}  // namespace

void StartSoundClock(SoundClock& clock, double fromMs) {
  clock.FromFrame = static_cast<long long>(std::max(0.0, fromMs) * clock.Rate / 1000.0 + 0.5);
  clock.SongFrames = 0;
  clock.SegmentPending = true;
  clock.Mixing = false;
}

void ResumeSoundClock(SoundClock& clock) { clock.SegmentPending = true; }

void SoundClockMixed(SoundClock& clock, double atMs, int frames, bool songToo) {
  if (frames <= 0) return;
  if (clock.DeviceFrames == 0) clock.BufferFrames = frames;  // what the device granted
  clock.MixAtMs[clock.NextKept] = atMs;
  clock.LeadMs[clock.NextKept] = atMs - FramesToMs(clock, static_cast<double>(clock.DeviceFrames));
  clock.NextKept = (clock.NextKept + 1) % SoundClock::KeptMixes;
  clock.KeptCount = std::min(clock.KeptCount + 1, SoundClock::KeptMixes);
  if (songToo) {
    if (clock.SegmentPending) {
      clock.SegmentSongFrame = clock.FromFrame + clock.SongFrames;
      clock.SegmentDeviceFrame = clock.DeviceFrames;
      clock.SegmentPending = false;
    }
    clock.SongFrames += frames;
    clock.Mixing = true;
  }
  clock.DeviceFrames += frames;
  clock.LastFrames = frames;
  clock.LastMixMs = atMs;
}

double HeardSoundMs(const SoundClock& clock, double nowMs) {
  return HeardAtLead(clock, nowMs, DeviceLeadMs(clock));
}

double SoundClockStartMs(const SoundClock& clock) {
  return clock.Mixing ? StartAtLead(clock, DeviceLeadMs(clock)) : -1;
}

double SoundInStepTarget(const SoundClock& clock, double nowMs, double anchorMs, double toleranceMs) {
  if (!clock.Mixing || clock.SegmentPending) return -1;
  const double lead = DeviceLeadMs(clock);
  if (nowMs < StartAtLead(clock, lead)) return -1;
  // While no mix comes (a device run dry, a game standing still) nothing can be moved: the song
  // is caught up once mixes come again.
  if (nowMs - clock.LastMixMs > 3 * FramesToMs(clock, std::max(clock.LastFrames, clock.BufferFrames))) return -1;
  const double apart = HeardAtLead(clock, nowMs, lead) - (nowMs - anchorMs);
  if (apart >= -toleranceMs && apart <= toleranceMs) return -1;
  // The next mix is due when the device reaches what has been mixed; a late one runs now.
  const double nextMix = std::max(nowMs, lead + FramesToMs(clock, static_cast<double>(clock.DeviceFrames)));
  const double heardFrom = nextMix + FramesToMs(clock, clock.BufferFrames);
  return std::max(0.0, heardFrom - anchorMs);
}
