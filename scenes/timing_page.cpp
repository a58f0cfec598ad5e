// The timing page of the result screen.
#include "scenes/timing_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_records.h"
#include "scenes/play_state.h"
#include "scenes/play_timing.h"
#include "settings/control_settings.h"
#include "settings/settings.h"

namespace {

// Draws the timing page from the hits in PlayTiming and offers to add their mean error to the
// sound offset. The histogram and the plot over the song share one horizontal extent but scale it
// differently, the first by error and the second by play frame. The preview line and
// ApplyMeanErrorToOffset both use OffsetWithMeanError, so the value shown is the value stored.
// Applied allows one change per play and must be cleared by ResetTimingPage before the next.
constexpr int Bins = 2 * TimingAxisMs / TimingBinMs;
// The histogram: errors across from AxisLeft, counts up from HistogramBase.
constexpr int AxisLeft = 60;
constexpr int BinWidth = 13;
// 40 bins of 13 pixels make 520, so the axis runs from x 60 to 580.
constexpr int AxisWidth = Bins * BinWidth;
constexpr int HistogramBase = 240;
constexpr int HistogramHeight = 150;
// The errors over the song: time across, the error up from ScatterMiddle.
constexpr int ScatterMiddle = 385;
constexpr int ScatterHalfHeight = 45;

const unsigned Background = 0x100C24;
const unsigned PerfectColour = 0xFFF100;
const unsigned GoodColour = 0x7ECEF4;

bool Applied = false;
// Holds a meaningful value only while Applied is true.
int OffsetBefore = 0;

// Errors beyond the axis land on its ends. -100 ms gives x 60, 0 gives 320 and +50 gives 60 + 150
// * 520 / 200 = 450.
int XOfError(double ms) {
  const double clamped = std::clamp(ms, -double(TimingAxisMs), double(TimingAxisMs));
  return AxisLeft + static_cast<int>(std::lround((clamped + TimingAxisMs) * AxisWidth / (2.0 * TimingAxisMs)));
}

// The values must match the format as for printf; text longer than 159 bytes is cut.
void Text(int x, int y, int font, unsigned colour, const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  DrawTextWithFont(x, y, text, colour, font, 0, 0);
}

// The window as a band behind the bars.
void Band(double fromMs, double toMs, unsigned colour) {
  const int left = XOfError(fromMs);
  DrawBox(left, HistogramBase - HistogramHeight, XOfError(toMs) - left, HistogramHeight, colour);
}

void DrawHistogram() {
  int counts[Bins] = {};
  for (int i = 0; i < PlayTiming.HitCount; ++i) {
    // The upper limit stays just under the axis end because exactly +100 would give index 40, one
    // past the last bin. An error of +7 gives 107 / 5 = 21.4, bin 21, and anything past either end
    // is counted in the outermost bin.
    const double e = std::clamp(PlayTiming.Hits[i].ErrorMs, -double(TimingAxisMs), TimingAxisMs - 0.001);
    ++counts[static_cast<int>(std::floor((e + TimingAxisMs) / TimingBinMs))];
  }
  // At least 1, so that a play without hits doesn't divide by zero below.
  const int most = std::max(1, *std::max_element(counts, counts + Bins));
  Band(GoodEarlyEdgeMs(), GoodLateEdgeMs(), 0x16323C);
  // Drawn after the GOOD band so that PERFECT's colour wins where they overlap; the bars then go
  // over both.
  Band(PerfectEarlyEdgeMs(), PerfectLateEdgeMs(), 0x3C3616);
  for (int b = 0; b < Bins; ++b) {
    // The fullest bin takes the whole 150 pixels and the others scale to it, rounded down: 3 hits
    // against a most of 12 give 37.
    const int height = counts[b] * HistogramHeight / most;
    // Leaving a pixel free on each side of an 11-pixel bar keeps neighbouring bins apart.
    DrawBox(AxisLeft + b * BinWidth + 1, HistogramBase - height, BinWidth - 2, height, 0xE0E0FF);
  }
  DrawBox(AxisLeft, HistogramBase, AxisWidth, 1, 0x808080);
  DrawBox(XOfError(0), HistogramBase - HistogramHeight, 1, HistogramHeight, 0x808080);
  const unsigned grey = MakeColor(170, 170, 190);
  Text(AxisLeft - 16, HistogramBase + 4, FontSet.PlayTitleFont, grey, "-%d ms", TimingAxisMs);
  Text(XOfError(0) - 3, HistogramBase + 4, FontSet.PlayTitleFont, grey, "0");
  Text(AxisLeft + AxisWidth - 40, HistogramBase + 4, FontSet.PlayTitleFont, grey, "+%d ms", TimingAxisMs);
  Text(AxisLeft, HistogramBase - HistogramHeight - 20, FontSet.PlayTitleFont, PerfectColour,
       "PERFECT %+.0f to %+.0f ms", PerfectEarlyEdgeMs(), PerfectLateEdgeMs());
  Text(AxisLeft + 220, HistogramBase - HistogramHeight - 20, FontSet.PlayTitleFont, GoodColour,
       "GOOD %+.0f to %+.0f ms", GoodEarlyEdgeMs(), GoodLateEdgeMs());
}

void DrawOverTheSong() {
  // At least 1, because the frame count divides below.
  const int frames = std::max(1, LastPlay.Frames);
  DrawBox(AxisLeft, ScatterMiddle, AxisWidth, 1, 0x808080);
  for (int i = 0; i < PlayTiming.HitCount; ++i) {
    const HitTiming& hit = PlayTiming.Hits[i];
    // The product is taken in long long so that a large frame number can't overflow int. Frame
    // 1800 of 7200 lands at 60 + 130 = 190.
    const int x = AxisLeft + static_cast<int>(static_cast<long long>(std::clamp(hit.Frame, 0, frames)) * AxisWidth / frames);
    const double e = std::clamp(hit.ErrorMs, -double(TimingAxisMs), double(TimingAxisMs));
    const int y = ScatterMiddle + static_cast<int>(std::lround(e * ScatterHalfHeight / TimingAxisMs));
    DrawBox(x - 1, y - 1, 3, 3, hit.Grading == GradePerfect ? PerfectColour : GoodColour);
  }
  Text(AxisLeft, ScatterMiddle - ScatterHalfHeight - 18, FontSet.PlayTitleFont, MakeColor(170, 170, 190),
       "over the song: late above, early below");
}

}  // namespace

int OffsetWithMeanError() {
  // Rounded to a whole millisecond: an offset of 10 with a mean of -7.6 becomes 10 - 8 = 2, if the
  // range allows it. Without hits the mean is 0.
  const long long mean = std::llround(SummariseTiming().MeanMs);
  return static_cast<int>(std::clamp<long long>(PlayerSettings.Controls.SoundOffset + mean,
                                                MinSoundOffset, MaxSoundOffset));
}

bool ApplyMeanErrorToOffset() {
  // A second call would add the same mean again, since these hits were made under the old offset.
  if (Applied || PlayTiming.HitCount == 0) return false;
  // Taken before the assignment below overwrites it; the page shows it as the old value.
  OffsetBefore = PlayerSettings.Controls.SoundOffset;
  PlayerSettings.Controls.SoundOffset = OffsetWithMeanError();
  Applied = true;
  SavePlayerSettings();
  return true;
}

void ResetTimingPage() { Applied = false; }

void DrawTimingPage() {
  // Fills the whole page first, so everything else has to be drawn after it.
  DrawBox(0, 0, 640, 480, Background);
  const unsigned white = MakeColor(255, 255, 255);
  DrawTextWithFont(40, 18, "TIMING", white, FontSet.MainFont, 0, 0);
  DrawHistogram();
  const TimingSummary summary = SummariseTiming();
  // A hit with an error of exactly 0 is counted as neither early nor late.
  Text(AxisLeft, 266, FontSet.CounterFont, white, "EARLY %d   LATE %d   MISS %d", summary.Early,
       summary.Late, PlayState.MissCount);
  Text(AxisLeft, 292, FontSet.CounterFont, white, "MEAN %+.1f ms   SPREAD %.1f ms", summary.MeanMs,
       summary.SpreadMs);
  DrawOverTheSong();
  const int now = PlayerSettings.Controls.SoundOffset;
  // Once applied, the stored values are shown, because OffsetWithMeanError would now add the mean
  // on top of the new offset. A play without hits gets neither line.
  if (Applied)
    Text(AxisLeft, 440, FontSet.PlayTitleFont, PerfectColour, "Sound offset %+d ms, was %+d ms: saved",
         now, OffsetBefore);
  else if (PlayTiming.HitCount > 0)
    Text(AxisLeft, 440, FontSet.PlayTitleFont, white, "Up: sound offset %+d ms -> %+d ms", now,
         OffsetWithMeanError());
  Text(AxisLeft, 460, FontSet.PlayTitleFont, white, "Left: scores   Enter: song select");
}
