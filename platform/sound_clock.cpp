// The song's clock from the samples mixed.
#include "platform/sound_clock.h"

#include <algorithm>

namespace {

double FramesToMs(const SoundClock& clock, double frames) { return frames * 1000.0 / clock.Rate; }

}  // namespace

void StartSoundClock(SoundClock& clock, double fromMs) {
  clock.FromFrame = static_cast<long long>(std::max(0.0, fromMs) * clock.Rate / 1000.0 + 0.5);
  clock.MixedFrames = 0;
  clock.LastFrames = 0;
  clock.LastMixMs = 0;
  clock.Mixing = false;
}

void SoundClockMixed(SoundClock& clock, double atMs, int frames) {
  if (frames <= 0) return;
  clock.MixedFrames += frames;
  clock.LastFrames = frames;
  clock.LastMixMs = atMs;
  if (!clock.Mixing) clock.FirstMixMs = atMs;
  clock.Mixing = true;
}

double HeardSoundMs(const SoundClock& clock, double nowMs) {
  const double from = FramesToMs(clock, static_cast<double>(clock.FromFrame));
  if (!clock.Mixing) return from;
  // The latest mix is heard once the buffer queued before it has played: its first frame one
  // buffer after the mix.
  const double latestStarts = clock.LastMixMs + FramesToMs(clock, clock.BufferFrames);
  const double before = FramesToMs(clock, static_cast<double>(clock.MixedFrames - clock.LastFrames));
  const double heard = before + (nowMs - latestStarts);
  const double mixed = FramesToMs(clock, static_cast<double>(clock.MixedFrames));
  return from + std::clamp(heard, 0.0, mixed);
}

double SoundClockStartMs(const SoundClock& clock) {
  return clock.Mixing ? clock.FirstMixMs + FramesToMs(clock, clock.BufferFrames) : -1;
}

double SoundInStepTarget(const SoundClock& clock, double nowMs, double anchorMs, double toleranceMs) {
  if (!clock.Mixing || nowMs < SoundClockStartMs(clock)) return -1;
  // While no mix comes (a device run dry, a game standing still) nothing can be moved: the song
  // is caught up once mixes come again.
  if (nowMs - clock.LastMixMs > 3 * FramesToMs(clock, std::max(clock.LastFrames, clock.BufferFrames))) return -1;
  const double apart = HeardSoundMs(clock, nowMs) - (nowMs - anchorMs);
  if (apart >= -toleranceMs && apart <= toleranceMs) return -1;
  const double period = FramesToMs(clock, clock.LastFrames);
  const double heardFrom = std::max(nowMs, clock.LastMixMs + period) + FramesToMs(clock, clock.BufferFrames);
  return std::max(0.0, heardFrom - anchorMs);
}
