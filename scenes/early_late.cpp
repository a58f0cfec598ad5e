// FAST and SLOW by the lane marks.
#include "scenes/early_late.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/platform.h"
#include "scenes/images_and_fonts.h"
#include "scenes/judgement.h"
#include "scenes/play_state.h"
#include "scenes/play_timing.h"
#include "settings/settings.h"

namespace {

double LaneError[LaneCount] = {};  // by lane - 1: the error of the lane's last grade

}  // namespace

void TakeEarlyLate(int lane) {
  if (LaneExists(lane) && PlayTiming.HitCount > 0) LaneError[lane - 1] = PlayTiming.Hits[PlayTiming.HitCount - 1].ErrorMs;
}

void DrawEarlyLate() {
  const PlayOptions& options = PlayerSettings.Play;
  const int now = NowMilliseconds();
  for (int lane = 1; lane <= LaneCount; ++lane) {
    // A lane's mark is cleared once its half second is over, and at the start of every play.
    if (PlayState.LaneMark[lane - 1] == GradeNone ||
        MillisecondsSince(LaneHitTime[lane - 1], now) >= MarkMilliseconds)
      continue;
    const double error = LaneError[lane - 1];
    if (error == 0 || std::fabs(error) < options.EarlyLateMs) continue;
    char text[24];
    std::snprintf(text, sizeof text, "%s %.0fms", error < 0 ? "FAST" : "SLOW", std::fabs(error));
    // One line above the mark, every other lane's a line higher, so that neighbours' fit.
    const int y = LaneMarkY - options.Lift - (lane % 2 ? 16 : 32);
    const unsigned colour = error < 0 ? MakeColor(64, 160, 255) : MakeColor(255, 96, 64);
    DrawTextWithFont(LaneMarkX(lane) + 12, y, text, colour, FontSet.PlayTitleFont, 0, 0);
  }
}
