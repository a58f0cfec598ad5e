// The song's clock from the samples mixed, against a simulated sound device behind a simulated
// sound server: mixes at any phase of the device's period, mixes that come late while the device
// still has enough queued, a device that runs dry for 200 ms, one 100 ppm fast, a song that
// stands still, and a server that holds more or less than the game's buffer after each mix and
// says how far it has played. What the device really plays is worked out beside the clock, and
// the clock (and a song kept in step by it) must follow that.
#include "platform/sound_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Buffer = 512;
constexpr double FramesPerFrame = 1000.0 / 60;  // a game frame, ms
constexpr double BufferMs = Buffer * 1000.0 / Rate;
// The server's answer to how far it has played is current when it says, or up to this much before.
constexpr double StaleMs = 1;

// A device that asks for a buffer one buffer before it plays it, back to back at its own rate
// (ppm fast against the game's clock). Held up, it runs dry: silence, and the song goes on later.
// With LateMs, each mix runs up to that much after the ask (a mixing thread woken late) while the
// device, with enough queued, plays on as asked. The server between them holds HeldMs more than
// the game's buffer (less where below 0) before a mix is heard; where it Answers, it says after
// each mix how far it has played.
struct Device {
  double PeriodMs;          // a buffer's length on the game's clock
  double NextAskMs;         // when it asks for the next buffer
  double NextSongMs = 0;    // where in the song the next buffer mixed starts
  double LateMs = 0;
  double HeldMs = 0;
  bool Answers = false;
  unsigned Seed = 1;
  double NextLateMs = 0;    // how late the next mix runs
  std::vector<std::pair<double, double>> Played;  // each buffer mixed: heard from, song at (-1: none)

  Device(double firstAskMs, double ppm, double lateMs = 0, double heldMs = 0, bool answers = false)
      : PeriodMs(BufferMs / (1 + ppm * 1e-6)), NextAskMs(firstAskMs), LateMs(lateMs), HeldMs(heldMs),
        Answers(answers) {
    DrawLate();
  }
  void DrawLate() {
    Seed = Seed * 1103515245u + 12345u;
    NextLateMs = LateMs * ((Seed >> 8) % 1000) / 1000.0;
  }
  double NextMixMs() const { return NextAskMs + NextLateMs; }

  double Speed() const { return BufferMs / PeriodMs; }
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
  double FirstHeardMs() const {
    for (const auto& [from, at] : Played)
      if (at >= 0) return from;
    return -1;
  }
  // The device's frames played by nowMs.
  long long PlayedFrames(double nowMs) const {
    double frames = 0;
    for (size_t i = 0; i < Played.size() && Played[i].first <= nowMs; ++i)
      frames = i * Buffer + std::min(nowMs - Played[i].first, PeriodMs) / PeriodMs * Buffer;
    return static_cast<long long>(frames);
  }
  // The ask that is due: mixed now, heard a buffer (and what the server holds more) later, after
  // the one queued before it. The server's answer comes a moment after the mix, and may say what
  // was so a little before it.
  void Ask(SoundClock& clock, bool song = true) {
    Played.emplace_back(NextAskMs + PeriodMs + HeldMs, song ? NextSongMs : -1);
    const double mixMs = NextMixMs();
    SoundClockMixed(clock, mixMs, Buffer, song);
    // Before it plays anything, a server has nothing to say.
    const double answerMs = mixMs + 0.3;
    const long long played = PlayedFrames(answerMs - StaleMs * ((Seed >> 4) % 100) / 100.0);
    if (Answers && played > 0) SoundClockPlayed(clock, answerMs, played);
    if (song) NextSongMs += BufferMs;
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
// (a move is mixed from the next ask). settleMs below 0: from the song's first sound.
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
        MoveSoundClock(clock, target);
        device.NextSongMs = target;
        ++run.Moves;
      }
    }
    // Every frame, and the moment the song is first heard, which may fall between two frames.
    const double first = device.FirstHeardMs();
    for (const double at : {now, first}) {
      const double heard = device.SongAt(at);
      if (at >= 0 && at <= now && at >= (settleMs < 0 ? first : settleMs) && heard >= 0)
        run.WorstApartMs = std::max(run.WorstApartMs, std::fabs(heard - (at - anchorMs)));
    }
  }
  return run;
}

// A device that has mixed for a second before the song is started, as the game's does.
Device Running(SoundClock& clock, double untilMs, double phaseMs, double heldMs = 0, bool answers = false) {
  Device device(untilMs - 1000 + phaseMs, 0, 0, heldMs, answers);
  while (device.NextMixMs() <= untilMs) device.Ask(clock, false);
  return device;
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

TEST(SoundClockTest, ASongKeptInStepIsOnItsTimelineFromItsFirstSoundWhateverThePhase) {
  // The timeline: the song at 0 ms at game time 2000, when it is started. It can't be heard before
  // the next mix is, so it is put where the timeline will be then, before that mix: from its first
  // sound on it is where the timeline has it, with one move at most. So too behind a server that
  // holds a graph cycle more than the game's buffer and says how far it has played.
  for (const bool server : {false, true}) {
    for (double phase = 0; phase < 11.6; phase += 1.3) {
      SoundClock clock;
      Device device = Running(clock, 2000, phase, server ? 11 : 0, server);
      StartSoundClock(clock, 0);
      const DeviceRun run = Play(device, clock, 2000, 4000, 2000, true, -1);
      EXPECT_LE(run.WorstApartMs, 2.1) << "phase " << phase << (server ? ", the server answering" : "");
      EXPECT_LE(run.Moves, 1) << "phase " << phase << (server ? ", the server answering" : "");
    }
  }
}

TEST(SoundClockTest, TheSongIsHeardWhenTheServerSaysItPlaysItWhateverItHolds) {
  struct Case {
    const char* Name;
    double HeldMs;  // more than the game's buffer before a mix is heard
  } cases[] = {
      {"a server's target length below the game's buffer", -5.8},
      {"a graph cycle and a queue more than the game's buffer", 11},
      {"a queue grown by writes the server never asked for", 480},
  };
  for (const Case& c : cases) {
    SoundClock clock;
    Device device = Running(clock, 2000, 3.1, c.HeldMs, true);
    StartSoundClock(clock, 0);
    const DeviceRun run = Play(device, clock, 2000, 8000, 2000, true, -1);
    EXPECT_LE(run.WorstApartMs, 2.1) << c.Name;
    EXPECT_LE(run.Moves, 1) << c.Name;
    EXPECT_NEAR(device.FirstHeardMs(), SoundClockStartMs(clock), 1) << c.Name;
    // Counting its mixes alone, the clock takes a frame for heard a buffer after its mix.
    SoundClock unanswered;
    Device silent = Running(unanswered, 2000, 3.1, c.HeldMs, false);
    StartSoundClock(unanswered, 0);
    EXPECT_GT(Play(silent, unanswered, 2000, 8000, 2000, true, -1).WorstApartMs, std::fabs(c.HeldMs) - 1)
        << c.Name << ", the server saying nothing";
  }
}

TEST(SoundClockTest, ThreeMinutesOnADevice100PpmFastStayWithin2Ms) {
  for (const bool server : {false, true}) {
    SoundClock clock;
    StartSoundClock(clock, 0);
    Device device(1003.3, 100, 0, server ? 11 : 0, server);
    const DeviceRun run = Play(device, clock, 1000, 1000 + 180000, 1000, true, 2000);
    EXPECT_LE(run.WorstApartMs, 2.1) << (server ? "the server answering" : "");
  }
  Device drifting(1003.3, 100);
  SoundClock unfollowed;
  StartSoundClock(unfollowed, 0);
  EXPECT_GT(Play(drifting, unfollowed, 1000, 1000 + 180000, 1000, false, 2000).WorstApartMs, 10)
      << "left alone, the song starts a mix and a buffer late, and drifts";
}

TEST(SoundClockTest, ALoopedPartKeptInStepIsBackAtItsStartPointEachLapWithin2Ms) {
  // A practice loop: the part from 60 s into the sound, a lap 7,919 ms of play, for three minutes
  // on a device 100 ppm fast. Each lap's start moves the sound back; from the mix after the move
  // is heard on (three frames, behind a server holding a graph cycle), it is where the lap's
  // timeline has it.
  constexpr double StartMs = 1000, PartMs = 60000, LapMs = 7919;
  for (const bool server : {false, true}) {
    SoundClock clock;
    StartSoundClock(clock, PartMs);
    Device device(1003.3, 100, 0, server ? 11 : 0, server);
    device.NextSongMs = PartMs;
    for (int lap = 0; StartMs + lap * LapMs < 181000; ++lap) {
      const double from = StartMs + lap * LapMs;
      const DeviceRun run = Play(device, clock, from, from + LapMs, from - PartMs, true,
                                 lap == 0 ? 2000 : from + 3 * FramesPerFrame);
      EXPECT_LE(run.WorstApartMs, 2.1) << "lap " << lap << (server ? ", the server answering" : "");
      EXPECT_LE(run.Moves, 2) << "lap " << lap;
    }
  }
}

TEST(SoundClockTest, AfterA200MsDropoutTheSongIsBackInStepWithinASecond) {
  for (const bool server : {false, true}) {
    SoundClock clock;
    StartSoundClock(clock, 0);
    Device device(1005.1, 0, 0, server ? 11 : 0, server);
    // The stall at 30 s; from 31 s on the song must be in step again.
    Play(device, clock, 1000, 31000, 1000, true, 1e9, 30000, 200);
    const DeviceRun after = Play(device, clock, 31000, 60000, 1000, true, 31000);
    EXPECT_LE(after.WorstApartMs, 2.1) << (server ? "the server answering" : "");
  }
  // While the device is dry the clock holds: it can't hear what was never mixed.
  SoundClock dry;
  StartSoundClock(dry, 0);
  SoundClockMixed(dry, 100, Buffer, true);
  EXPECT_NEAR(HeardSoundMs(dry, 500), BufferMs, 1e-9);
}

TEST(SoundClockTest, MixesThatComeLateWhileTheDeviceHasEnoughMoveNothing) {
  // Each mix up to 8 ms late, the device playing on: a clock that took the latest mix for the
  // device's pace would see the song behind after every late one, and push it ahead a little
  // each time.
  for (const bool server : {false, true}) {
    for (const double late : {3.0, 8.0}) {
      SoundClock clock;
      StartSoundClock(clock, 0);
      Device device(1002.2, 0, late, server ? 11 : 0, server);
      const DeviceRun run = Play(device, clock, 1000, 61000, 1000, true, 2000);
      EXPECT_LE(run.WorstApartMs, 2.1) << "late by up to " << late << " ms" << (server ? ", the server answering" : "");
      EXPECT_LE(run.Moves, 2) << "late by up to " << late << " ms" << (server ? ", the server answering" : "");
    }
  }
}

TEST(SoundClockTest, ASongThatStoodStillGoesOnFromWhereItStopped) {
  // The song plays 5 s, stands still 2 s while the device goes on mixing silence, then goes on;
  // the game's timeline stood still as long. It goes on where the timeline has it from its first
  // sound after.
  SoundClock clock;
  StartSoundClock(clock, 0);
  Device device(1001.7, 0);
  Play(device, clock, 1000, 6000, 1000, true, 1e9);
  const double stoppedAt = HeardSoundMs(clock, 6000);
  while (device.NextMixMs() <= 8000) device.Ask(clock, false);
  EXPECT_NEAR(stoppedAt, HeardSoundMs(clock, 8000), 12) << "standing still, the clock holds";
  ResumeSoundClock(clock);
  const size_t resumedAt = device.Played.size();
  const DeviceRun run = Play(device, clock, 8000, 20000, 3000, true, 8100);
  EXPECT_LE(run.WorstApartMs, 2.1);
  EXPECT_LE(run.Moves, 1);
  EXPECT_NEAR(device.SongAt(device.Played[resumedAt].first), device.Played[resumedAt].first - 3000, 2.1)
      << "its first sound after";
}

}  // namespace
