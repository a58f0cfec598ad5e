// The song's clock from the samples mixed, against a simulated sound device: mixes at any phase of
// the device's period, mixes that come late while the device still has enough queued, a device
// that runs dry for 200 ms, one 100 ppm fast, and a song that stands still. What
// the device really plays is worked out beside the clock, and the clock (and a song kept in step
// by it) must follow that.
#include "platform/sound_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Buffer = 512;
constexpr double FramesPerFrame = 1000.0 / 60;  // a game frame, ms

// A device that asks for a buffer one buffer before it plays it, back to back at its own rate
// (ppm fast against the game's clock). Held up, it runs dry: silence, and the song goes on later.
// With LateMs, each mix runs up to that much after the ask (a mixing thread woken late) while the
// device, with enough queued, plays on as asked.
struct Device {
  double PeriodMs;          // a buffer's length on the game's clock
  double NextAskMs;         // when it asks for the next buffer
  double NextSongMs = 0;    // where in the song the next buffer mixed starts
  double LateMs = 0;
  unsigned Seed = 1;
  double NextLateMs = 0;    // how late the next mix runs
  std::vector<std::pair<double, double>> Played;  // each buffer: heard from, song at

  Device(double firstAskMs, double ppm, double lateMs = 0)
      : PeriodMs(Buffer * 1000.0 / Rate / (1 + ppm * 1e-6)), NextAskMs(firstAskMs), LateMs(lateMs) {
    DrawLate();
  }
  void DrawLate() {
    Seed = Seed * 1103515245u + 12345u;
    NextLateMs = LateMs * ((Seed >> 8) % 1000) / 1000.0;
  }
  double NextMixMs() const { return NextAskMs + NextLateMs; }

  double Speed() const { return (Buffer * 1000.0 / Rate) / PeriodMs; }
  // The song heard at nowMs: within the buffer playing then, or where the last one ended while the
  // device is dry; -1 before the first.
  double SongAt(double nowMs) const {
    double song = -1;
    for (const auto& [from, at] : Played) {
      if (from > nowMs) break;
      if (at >= 0) song = at + std::min(nowMs - from, PeriodMs) * Speed();
    }
    return song;
  }
  double FirstHeardMs() const { return Played.empty() ? -1 : Played.front().first; }
  // The ask that is due: mixed now, heard a buffer later, after the one queued before it.
  void Ask(SoundClock& clock, bool song = true) {
    Played.emplace_back(NextAskMs + PeriodMs, song ? NextSongMs : -1);
    SoundClockMixed(clock, NextMixMs(), Buffer, song);
    if (song) NextSongMs += Buffer * 1000.0 / Rate;
    NextAskMs += PeriodMs;
    DrawLate();
  }
};

struct DeviceRun {
  double WorstApartMs = 0;  // between what is heard and the timeline, after settleMs
  int Moves = 0;
};

// Runs the device and the clock from startMs to endMs, game frame by game frame, with a stall of
// stallMs from stallAtMs (no asks); inStep keeps the song on the timeline anchored at anchorMs
// (a move is mixed from the next ask).
DeviceRun Play(Device& device, SoundClock& clock, double startMs, double endMs, double anchorMs,
               bool inStep, double settleMs, double stallAtMs = -1, double stallMs = 0) {
  DeviceRun run;
  for (double now = startMs; now < endMs; now += FramesPerFrame) {
    while (device.NextMixMs() <= now) {
      if (device.NextAskMs >= stallAtMs && device.NextAskMs < stallAtMs + stallMs)
        device.NextAskMs = stallAtMs + stallMs;
      else
        device.Ask(clock);
    }
    if (inStep) {
      const double target = SoundInStepTarget(clock, now, anchorMs, 2);
      if (target >= 0) {
        StartSoundClock(clock, target);
        device.NextSongMs = target;
        ++run.Moves;
      }
    }
    const double heard = device.SongAt(now);
    if (now >= settleMs && heard >= 0)
      run.WorstApartMs = std::max(run.WorstApartMs, std::fabs(heard - (now - anchorMs)));
  }
  return run;
}

TEST(SoundClockTest, TheStartIsWhenTheFirstMixIsHeardWhateverThePhase) {
  for (double phase = 0; phase < 11.6; phase += 0.7) {
    SoundClock clock;
    StartSoundClock(clock, 0);
    Device device(1000 + phase, 0);
    Play(device, clock, 1000, 1100, 0, false, 1e9);
    EXPECT_NEAR(device.FirstHeardMs(), SoundClockStartMs(clock), 0.01) << "phase " << phase;
    EXPECT_NEAR(device.SongAt(1090), HeardSoundMs(clock, 1090), 0.05) << "phase " << phase;
  }
}

TEST(SoundClockTest, ASongKeptInStepStartsOnItsTimelineWhateverThePhase) {
  // The timeline: the song at 0 ms at game time 2000; it was asked to start at 2000, and is heard
  // one mix and a buffer later, then moved to where the timeline is.
  for (double phase = 0; phase < 11.6; phase += 1.3) {
    SoundClock clock;
    StartSoundClock(clock, 0);
    Device device(2000 + phase, 0);
    const DeviceRun run = Play(device, clock, 2000, 4000, 2000, true, 2100);
    EXPECT_LE(run.WorstApartMs, 2.1) << "phase " << phase;
    EXPECT_LE(run.Moves, 2) << "phase " << phase;
  }
}

TEST(SoundClockTest, ThreeMinutesOnADevice100PpmFastStayWithin2Ms) {
  SoundClock clock;
  StartSoundClock(clock, 0);
  Device device(1003.3, 100);
  const DeviceRun run = Play(device, clock, 1000, 1000 + 180000, 1000, true, 2000);
  EXPECT_LE(run.WorstApartMs, 2.1);
  Device drifting(1003.3, 100);
  SoundClock unfollowed;
  StartSoundClock(unfollowed, 0);
  EXPECT_GT(Play(drifting, unfollowed, 1000, 1000 + 180000, 1000, false, 2000).WorstApartMs, 10)
      << "left alone, the song starts a mix and a buffer late, and drifts";
}

TEST(SoundClockTest, AfterA200MsDropoutTheSongIsBackInStepWithinASecond) {
  SoundClock clock;
  StartSoundClock(clock, 0);
  Device device(1005.1, 0);
  // The stall at 30 s; from 31 s on the song must be in step again.
  Play(device, clock, 1000, 31000, 1000, true, 1e9, 30000, 200);
  const DeviceRun after = Play(device, clock, 31000, 60000, 1000, true, 31000);
  EXPECT_LE(after.WorstApartMs, 2.1);
  // While the device is dry the clock holds: it can't hear what was never mixed.
  SoundClock dry;
  StartSoundClock(dry, 0);
  SoundClockMixed(dry, 100, Buffer, true);
  EXPECT_NEAR(HeardSoundMs(dry, 500), Buffer * 1000.0 / Rate, 1e-9);
}

TEST(SoundClockTest, MixesThatComeLateWhileTheDeviceHasEnoughMoveNothing) {
  // Each mix up to 8 ms late, the device playing on: a clock that took the latest mix for the
  // device's pace would see the song behind after every late one, and push it ahead a little
  // each time.
  for (const double late : {3.0, 8.0}) {
    SoundClock clock;
    StartSoundClock(clock, 0);
    Device device(1002.2, 0, late);
    const DeviceRun run = Play(device, clock, 1000, 61000, 1000, true, 2000);
    EXPECT_LE(run.WorstApartMs, 2.1) << "late by up to " << late << " ms";
    EXPECT_LE(run.Moves, 2) << "late by up to " << late << " ms";
  }
}

TEST(SoundClockTest, ASongThatStoodStillGoesOnFromWhereItStopped) {
  // The song plays 5 s, stands still 2 s while the device goes on mixing silence, then goes on;
  // the game's timeline stood still as long.
  SoundClock clock;
  StartSoundClock(clock, 0);
  Device device(1001.7, 0);
  Play(device, clock, 1000, 6000, 1000, true, 1e9);
  const double stoppedAt = HeardSoundMs(clock, 6000);
  while (device.NextMixMs() <= 8000) device.Ask(clock, false);
  EXPECT_NEAR(stoppedAt, HeardSoundMs(clock, 8000), 12) << "standing still, the clock holds";
  ResumeSoundClock(clock);
  const DeviceRun run = Play(device, clock, 8000, 20000, 3000, true, 8100);
  EXPECT_LE(run.WorstApartMs, 2.1);
  EXPECT_LE(run.Moves, 1);
}

}  // namespace
