// Scroll speed, lane covers and lift: the height at which the play draws a falling note, whether
// it shows, and how long a note is seen. A note is graded by the frames since it spawned (its
// fallen height, songs/play_rules.h); these options move and hide its picture only.
#pragma once
#include <climits>

#include "settings/play_options.h"
#include "songs/play_rules.h"

// Where a note meets the band at every speed: the PERFECT middle's height, less the lift.
constexpr int MeetHeight = NoteHeightAfter(PerfectMiddleFrames);
// The band's top in the play's picture, where the GOOD window opens; a bottom cover ends there.
constexpr int BandTop = GoodTop;
// A note's picture is drawn 10 px above its height.
constexpr int NotePictureAbove = 10;
// The last height a note is drawn at before it is lost: the first step past LossHeight.
constexpr int LastDrawnHeight = (LossHeight / NoteStep + 1) * NoteStep;

// The options as one frame of a play draws with them.
struct NoteView {
  int SpeedQuarters = NormalSpeedQuarters;
  int Lift = 0;
  int ShowsFrom = 0;                   // a note shows once its height reaches this: the top
                                       // cover's edge, as the screen's top at 0, hiding the
                                       // picture above it
  int HidesFrom = INT_MAX;             // and no more once its picture's top reaches this
                                       // (the bottom cover's top)
  int Lowest = LastDrawnHeight;        // nor below this, as far below the band as at 1x
};
NoteView ViewOf(const PlayOptions& options);

// The height a note is drawn at that has fallen `fallen` pixels (NoteHeightAfter the frames
// since it spawned; below 0 before it spawns): at the speed's pace towards the band, which it
// meets in the same frame at every speed. At 1x without lift, fallen itself.
constexpr int DrawnHeight(const NoteView& view, int fallen) {
  return MeetHeight - view.Lift - view.SpeedQuarters * (MeetHeight - fallen) / NormalSpeedQuarters;
}
// Whether a note drawn at that height shows any of its picture between the covers; the covers,
// drawn over the notes, hide the part that is under them.
constexpr bool NoteShows(const NoteView& view, int drawn) {
  return drawn >= view.ShowsFrom && drawn - NotePictureAbove < view.HidesFrom && drawn <= view.Lowest;
}

// The milliseconds a note is seen at these options: from the top cover (or the lanes' top) down
// to the bottom cover, or to the band where it meets it; 0 where the covers leave nothing.
int VisibleMilliseconds(const PlayOptions& options);
