// Preparing a play: chart times become frames, and every counter starts again.
#include "scenes/play_state.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "scenes/play_input.h"
#include "scenes/play_timing.h"
#include "scenes/select_scene.h"
#include "settings/settings.h"

PlayStateData PlayState;
double PlayStartTime = 0;
bool MusicStarted = false;
bool AwaitingFirstPlayFrame = true;
double LaneHitTime[LaneCount] = {};

namespace {

// A seed no earlier play foretells: the system's randomness, else the clock's nanoseconds.
std::uint32_t FreshSeed() {
  try {
    return std::random_device()();
  } catch (const std::exception&) {
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

}  // namespace

LaneChoice NewPlayLanes() {
  const LaneOrder order = PlayerSettings.Play.Lanes;
  return {order, IsSeeded(order) ? FreshSeed() : 0};
}

void OrderPlayLanes(const LaneChoice& lanes) {
  std::copy_n(PlayState.ChartLane, MaxChartNotes, PlayState.NoteLane);
  OrderLanes(lanes, PlayState.NoteFrame, PlayState.NoteLane, PlayState.NoteCount);
  PlayState.Lanes = lanes;
}

void PreparePlay(const SongRecord& song, const LaneChoice& lanes) {
  const int d = PlayDifficulty;
  PlayState.NewestNote = -1;
  PlayState.FrameCounter = 0;
  for (int& y : PlayState.NoteY) y = 0;
  for (Grade& mark : PlayState.LaneMark) mark = GradeNone;
  for (int i = 0; i < MaxChartNotes; ++i) {
    PlayState.NoteFrame[i] = FrameOfTime(song.ChartTimes[d][i]);
    PlayState.ChartLane[i] = song.ChartLanes[d][i];
  }
  const int count = song.ChartCounts[d];
  PlayState.NoteCount = count < 0 ? 0 : count > MaxChartNotes ? MaxChartNotes : count;
  OrderPlayLanes(lanes);
  PlayState.Score = 0;
  PlayState.Combo = 0;
  PlayState.MaxCombo = 0;
  PlayState.PerfectCount = 0;
  PlayState.GoodCount = 0;
  PlayState.MissCount = 0;
  StartLaneRecording();
  ResetPlayTiming();
}
