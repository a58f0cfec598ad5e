// Frame pacing on the platform's millisecond clock and sleep.
#include "app/frame_pacer.h"

#include "platform/platform.h"

FramePacerState FramePacer;

namespace {

// Milliseconds from since to now on the 31-bit clock, so a reading that wrapped past 2^31 still
// gives the real, small difference and never a wait of about 2^31 ms.
int ElapsedSince(int since, int now) {
  return static_cast<int>((static_cast<unsigned>(now) - static_cast<unsigned>(since)) & 0x7FFFFFFFu);
}

}  // namespace

void PaceFrame() {
  const int k = FramePacer.FrameIndex;
  int wait = 0;
  if (k != 0) {
    // The slot offsets: 16, 33, 50, 66, 83, 100, 116, ..., 966, 983.
    const int slot = static_cast<int>(k * 16.666666666666668);
    wait = slot - ElapsedSince(FramePacer.CycleStart, NowMilliseconds());
  } else if (FramePacer.LastFrameTime != 0) {
    wait = 1000 - ElapsedSince(FramePacer.CycleStart, NowMilliseconds());
  }
  if (wait > 0) SleepMilliseconds(wait);
  const int t = NowMilliseconds();
  if (k == 0) FramePacer.CycleStart = t;
  FramePacer.LastFrameTime = t;
  FramePacer.FrameIndex = (k + 1) % 60;
}
