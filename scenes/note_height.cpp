// The view of a play frame made from the options, and the time a note is seen.
#include "scenes/note_height.h"

#include <algorithm>

NoteView ViewOf(const PlayOptions& options) {
  NoteView view;
  view.SpeedQuarters = options.SpeedQuarters;
  view.Lift = options.Lift;
  view.ShowsFrom = options.CoverTop;
  if (options.CoverBottom > 0) view.HidesFrom = BandTop - options.Lift - options.CoverBottom;
  view.Lowest = LastDrawnHeight - options.Lift;
  return view;
}

int VisibleMilliseconds(const PlayOptions& options) {
  const int end = options.CoverBottom > 0 ? BandTop - options.Lift - options.CoverBottom
                                          : MeetHeight - options.Lift;
  const int span = std::max(0, end - options.CoverTop);
  // A note falls NoteStep x quarters / 4 pixels a frame.
  const double frames = span * double(NormalSpeedQuarters) / (NoteStep * options.SpeedQuarters);
  return static_cast<int>(frames * 1000 / FramesPerSecond + 0.5);
}
