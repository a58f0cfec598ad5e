// Preparing a play: chart times become frames, and every counter starts again.
#include "scenes/play_state.h"

#include "scenes/play_input.h"
#include "scenes/play_timing.h"
#include "scenes/select_scene.h"

// Holds the state shared by the play's frames and resets the timeline, counters and lane input
// before a play. PlayDifficulty must be set first, as it picks the chart.
PlayStateData PlayState;
double PlayStartTime = 0;
bool MusicStarted = false;
bool AwaitingFirstPlayFrame = true;
double LaneHitTime[LaneCount] = {};

void PreparePlay(const SongRecord& song) {
  const int d = PlayDifficulty;
  // NoteActive needs no clearing: AdvancePlay sets a slot's flag as it spawns and walks no slot
  // above NewestNote.
  PlayState.NewestNote = -1;
  PlayState.FrameCounter = 0;
  for (int& y : PlayState.NoteY) y = 0;
  for (Grade& mark : PlayState.LaneMark) mark = GradeNone;
  for (int i = 0; i < MaxChartNotes; ++i) {
    PlayState.NoteFrame[i] = FrameOfTime(song.ChartTimes[d][i]);
    PlayState.NoteLane[i] = song.ChartLanes[d][i];
  }
  const int count = song.ChartCounts[d];
  PlayState.NoteCount = count < 0 ? 0 : count > MaxChartNotes ? MaxChartNotes : count;
  PlayState.Score = 0;
  PlayState.Combo = 0;
  PlayState.MaxCombo = 0;
  PlayState.PerfectCount = 0;
  PlayState.GoodCount = 0;
  PlayState.MissCount = 0;
  // Also ends replay mode, so StartReplay has to come after this.
  StartLaneRecording();
  ResetPlayTiming();
}
