// A song's notes as a play meets them, and its chart keys.
#include "songs/chart_keys.h"

#include <algorithm>

#include "songs/play_rules.h"

// Turns a record's chart tables into frames and lanes, from which the three keys are made, so the
// record must have been read first.
ChartNotes NotesOfSong(const SongRecord& song, int difficulty) {
  ChartNotes notes;
  if (difficulty < Basic || difficulty > Extreme) return notes;
  const int count = std::clamp(song.ChartCounts[difficulty], 0, MaxChartNotes);
  notes.Frames.resize(count);
  notes.Lanes.resize(count);
  for (int i = 0; i < count; ++i) {
    // Times of 1.0 and 1.005 s both give frame 60, so such a difference never reaches a key.
    notes.Frames[i] = FrameOfTime(song.ChartTimes[difficulty][i]);
    notes.Lanes[i] = song.ChartLanes[difficulty][i];
  }
  return notes;
}

void MakeChartKeys(SongRecord& record) {
  for (int d = Basic; d <= Extreme; ++d) record.ChartKeys[d] = ChartKeyOf(NotesOfSong(record, d));
}
