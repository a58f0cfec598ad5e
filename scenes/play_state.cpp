// Preparing a play: chart times become frames, and every counter starts again.
#include "scenes/play_state.h"

#include <climits>
#include <cmath>

#include "scenes/select_scene.h"

PlayStateData PlayState;
double PlayStartTime = 0;
bool MusicStarted = false;
bool AwaitingFirstPlayFrame = true;
double LaneHitTime[LaneCount] = {};

int FrameOfTime(double seconds) {
  const double frame = std::floor(seconds * 60 + 0.5);
  if (!(frame >= INT_MIN && frame <= INT_MAX)) return INT_MIN;
  return static_cast<int>(frame);
}

void PreparePlay(const SongRecord& song) {
  const int d = PlayDifficulty;
  PlayState.NewestNote = -1;
  PlayState.FrameCounter = 0;
  for (int& y : PlayState.NoteY) y = 0;
  for (int& mark : PlayState.LaneMark) mark = 0;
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
}
