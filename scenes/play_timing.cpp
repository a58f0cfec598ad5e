// Timing of the presses: a grade's frames from the PERFECT middle, refined by the key's own time.
#include "scenes/play_timing.h"

#include <algorithm>
#include <cmath>

#include "scenes/play_input.h"

PlayTimingData PlayTiming;

namespace {

constexpr double FrameMs = 1000.0 / FramesPerSecond;
constexpr int MiddleHeight = NoteHeightAfter(PerfectMiddleFrames);

// The first and last frames from the middle at which a note stands at a height from top to
// bottom: heights are whole steps.
int FirstFrameAt(int top) { return static_cast<int>(std::ceil((top - MiddleHeight) / double(NoteStep))); }
int LastFrameAt(int bottom) { return static_cast<int>(std::floor((bottom - MiddleHeight) / double(NoteStep))); }

}  // namespace

double TimingErrorMs(int y, int pressAgeMs) {
  const double frames = (y - MiddleHeight) / double(NoteStep);
  const double age = pressAgeMs < 0 ? 0 : std::min<double>(pressAgeMs, FrameMs);
  return frames * FrameMs - age;
}

// A press read by a frame went down within the frame before it: each window opens one frame
// earlier than its first frame.
double PerfectEarlyEdgeMs() { return (FirstFrameAt(PerfectTop) - 1) * FrameMs; }
double PerfectLateEdgeMs() { return LastFrameAt(PerfectBottom) * FrameMs; }
double GoodEarlyEdgeMs() { return (FirstFrameAt(GoodTop) - 1) * FrameMs; }
double GoodLateEdgeMs() { return LastFrameAt(GoodBottom) * FrameMs; }

void ResetPlayTiming() { PlayTiming.HitCount = 0; }

void RecordHitTiming(int y, int lane, Grade grade) {
  // A note is graded once, so a play has no more grades than slots; the bound holds regardless.
  if (PlayTiming.HitCount >= MaxChartNotes) return;
  PlayTiming.Hits[PlayTiming.HitCount++] = {TimingErrorMs(y, LanePressAge(lane)), PlayFrame, grade};
}

TimingSummary SummariseTiming() {
  TimingSummary summary;
  const int n = PlayTiming.HitCount;
  if (n == 0) return summary;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double e = PlayTiming.Hits[i].ErrorMs;
    sum += e;
    if (e < 0) ++summary.Early;
    if (e > 0) ++summary.Late;
  }
  summary.MeanMs = sum / n;
  if (n >= 2) {
    double squares = 0;
    for (int i = 0; i < n; ++i) squares += std::pow(PlayTiming.Hits[i].ErrorMs - summary.MeanMs, 2);
    summary.SpreadMs = std::sqrt(squares / (n - 1));
  }
  return summary;
}
