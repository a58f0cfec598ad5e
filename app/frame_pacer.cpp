// Frame pacing on the platform's millisecond clock and sleep.
#include "app/frame_pacer.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "songs/play_rules.h"

FramePacerState FramePacer;

namespace {

// Whole milliseconds since the cycle began; a wrapped clock never makes a wait of about 2^31 ms.
int SinceCycleStart() {
  return static_cast<int>(MillisecondsSince(FramePacer.CycleStart, NowMilliseconds()));
}

}  // namespace

void PaceFrame() {
  const int k = FramePacer.FrameIndex;
  int wait = 0;
  if (k != 0) {
    // The slot offsets: 16, 33, 50, 66, 83, 100, 116, ..., 966, 983.
    const int slot = static_cast<int>(k * (1000.0 / FramesPerSecond));
    wait = slot - SinceCycleStart();
  } else if (FramePacer.LastFrameTime != 0) {
    wait = 1000 - SinceCycleStart();
  }
  if (wait > 0) SleepMilliseconds(wait);
  const int t = NowMilliseconds();
  if (k == 0) FramePacer.CycleStart = t;
  FramePacer.LastFrameTime = t;
  FramePacer.FrameIndex = (k + 1) % FramesPerSecond;
}
