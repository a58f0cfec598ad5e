// Preparing a play: chart times become frames, and every counter starts again.
#include "scenes/play_state.h"

#include "scenes/play_input.h"
#include "scenes/play_timing.h"
#include "scenes/select_scene.h"

PlayStateData PlayState;
double PlayStartTime = 0;
bool MusicStarted = false;
bool AwaitingFirstPlayFrame = true;
double LaneHitTime[LaneCount] = {};

void StartTimeline(PlayStateData& play, const SongRecord& song, int difficulty) {
  play = PlayStateData{};
  for (int i = 0; i < MaxChartNotes; ++i) {
    play.NoteFrame[i] = FrameOfTime(song.ChartTimes[difficulty][i]);
    play.NoteLane[i] = song.ChartLanes[difficulty][i];
  }
  const int count = song.ChartCounts[difficulty];
  play.NoteCount = count < 0 ? 0 : count > MaxChartNotes ? MaxChartNotes : count;
}

void PreparePlay(const SongRecord& song) {
  StartTimeline(PlayState, song, PlayDifficulty);
  StartLaneRecording();
  ResetPlayTiming();
}
