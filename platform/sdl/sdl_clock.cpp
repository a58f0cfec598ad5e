// The SDL platform's clock and sleep, both on the steady clock, in whole milliseconds.
// Needs nothing but the standard library.
#include "platform/sdl/sdl_clock.h"

#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/sdl_lasting.h"

ClockState& SdlClock() { return LastingState<ClockState>(); }

void InitClock() { SdlClock().Up = true; }

void EndClock() { SdlClock().Up = false; }

long long SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long GameMilliseconds() { return SteadyMilliseconds() - SdlClock().StoodStillMs; }

int NowMilliseconds() {
  if (!SdlClock().Up) return -1;
  return static_cast<int>(GameMilliseconds() & 0x7FFFFFFF);
}

void SleepMilliseconds(int ms) {
  if (ms <= 0) return;
  // Like a system timer that ticks every millisecond: wake on the tick ms ticks from now, so a
  // wait worked out from the millisecond clock ends right at the start of its millisecond
  // instead of up to a millisecond after it.
  using namespace std::chrono;
  const auto tick = floor<milliseconds>(steady_clock::now().time_since_epoch());
  std::this_thread::sleep_until(steady_clock::time_point(tick + milliseconds(ms)));
}
