// The song's clock from the samples mixed, and from what the sound server says it has played.
#include "platform/sound_clock.h"

#include <algorithm>

namespace {

double FramesToMs(const SoundClock& clock, double frames) { return frames * 1000.0 / clock.Rate; }

// The least of kept values whose times lie within the window before the latest; false for none.
bool LeastInWindow(const double* atMs, const double* values, int count, double latestMs, double& least) {
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (atMs[i] < latestMs - SoundClockWindowMs) continue;
    if (!any || values[i] < least) least = values[i];
    any = true;
  }
  return any;
}

// When the device's frames are mixed and heard: the game's time less the device position (ms) at
// which it mixes on time (the least of the mixes kept that ran within the window before the
// latest), and at which it is heard.
struct Leads {
  double MixMs = 0;
  double HeardMs = 0;
};

// A frame is heard when the server's earliest answer of the window has it played, where it
// answered within the window of the latest mix; else one buffer after its mix.
Leads DeviceLeads(const SoundClock& clock) {
  Leads leads;
  LeastInWindow(clock.MixAtMs, clock.LeadMs, clock.KeptCount, clock.LastMixMs, leads.MixMs);
  const bool answered = clock.AnswerCount > 0 && clock.LastMixMs - clock.LastAnswerMs <= SoundClockWindowMs &&
                        LeastInWindow(clock.AnswerAtMs, clock.PlayedLeadMs, clock.AnswerCount,
                                      clock.LastAnswerMs, leads.HeardMs);
  if (!answered) leads.HeardMs = leads.MixMs + FramesToMs(clock, clock.BufferFrames);
  return leads;
}

// Where in the song the sound heard at nowMs is, the device's leads given.
double HeardAtLead(const SoundClock& clock, double nowMs, const Leads& leads) {
  if (!clock.Mixing) return FramesToMs(clock, static_cast<double>(clock.FromFrame));
  const double deviceHeard = (nowMs - leads.HeardMs) * clock.Rate / 1000.0;
  const double intoSegment = deviceHeard - static_cast<double>(clock.SegmentDeviceFrame);
  const double mixed = static_cast<double>(clock.FromFrame + clock.SongFrames - clock.SegmentSongFrame);
  return FramesToMs(clock, static_cast<double>(clock.SegmentSongFrame) + std::clamp(intoSegment, 0.0, mixed));
}

// When the part playing now is first heard, the device's leads given.
double StartAtLead(const SoundClock& clock, const Leads& leads) {
  return leads.HeardMs + FramesToMs(clock, static_cast<double>(clock.SegmentDeviceFrame));
}

}  // namespace

void StartSoundClock(SoundClock& clock, double fromMs) {
  clock.FromFrame = static_cast<long long>(std::max(0.0, fromMs) * clock.Rate / 1000.0 + 0.5);
  clock.SongFrames = 0;
  clock.SegmentPending = true;
  clock.Mixing = false;
  clock.PendingMoved = false;
}

void MoveSoundClock(SoundClock& clock, double toMs) {
  StartSoundClock(clock, toMs);
  clock.PendingMoved = true;
}

void ResumeSoundClock(SoundClock& clock) {
  clock.SegmentPending = true;
  clock.PendingMoved = false;
}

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
      clock.PendingMoved = false;
    }
    clock.SongFrames += frames;
    clock.Mixing = true;
  }
  clock.DeviceFrames += frames;
  clock.LastFrames = frames;
  clock.LastMixMs = atMs;
}

void SoundClockPlayed(SoundClock& clock, double atMs, long long playedFrames) {
  if (playedFrames < 0) return;
  clock.AnswerAtMs[clock.NextAnswer] = atMs;
  clock.PlayedLeadMs[clock.NextAnswer] = atMs - FramesToMs(clock, static_cast<double>(playedFrames));
  clock.NextAnswer = (clock.NextAnswer + 1) % SoundClock::KeptAnswers;
  clock.AnswerCount = std::min(clock.AnswerCount + 1, SoundClock::KeptAnswers);
  clock.LastAnswerMs = std::max(clock.LastAnswerMs, atMs);
}

double HeardSoundMs(const SoundClock& clock, double nowMs) {
  return HeardAtLead(clock, nowMs, DeviceLeads(clock));
}

double SoundClockStartMs(const SoundClock& clock) {
  return clock.Mixing ? StartAtLead(clock, DeviceLeads(clock)) : -1;
}

double SoundInStepTarget(const SoundClock& clock, double nowMs, double anchorMs, double toleranceMs) {
  if (clock.DeviceFrames == 0) return -1;
  // While no mix comes (a device run dry, a game standing still) nothing can be moved: the song
  // is caught up once mixes come again.
  if (nowMs - clock.LastMixMs > 3 * FramesToMs(clock, std::max(clock.LastFrames, clock.BufferFrames))) return -1;
  const Leads leads = DeviceLeads(clock);
  // The next mix is due when the device reaches what has been mixed; a late one runs now. Its
  // first frame is heard as long after it as an on-time mix's.
  const double nextMix = std::max(nowMs, leads.MixMs + FramesToMs(clock, static_cast<double>(clock.DeviceFrames)));
  const double heardFrom = nextMix + leads.HeardMs - leads.MixMs;
  double apart;
  if (clock.SegmentPending) {
    // A part not yet mixed is heard from the next mix, with the song where it stands now.
    if (clock.PendingMoved) return -1;
    apart = FramesToMs(clock, static_cast<double>(clock.FromFrame + clock.SongFrames)) - (heardFrom - anchorMs);
  } else {
    if (nowMs < StartAtLead(clock, leads)) return -1;
    apart = HeardAtLead(clock, nowMs, leads) - (nowMs - anchorMs);
  }
  if (apart >= -toleranceMs && apart <= toleranceMs) return -1;
  return std::max(0.0, heardFrom - anchorMs);
}
