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

void OrderTimelineLanes(PlayStateData& play, const LaneChoice& lanes) {
  std::copy_n(play.ChartLane, MaxChartNotes, play.NoteLane);
  OrderLanes(lanes, play.NoteFrame, play.NoteLane, play.NoteCount);
  play.Lanes = lanes;
}

void StartTimeline(PlayStateData& play, const SongRecord& song, int difficulty, const LaneChoice& lanes) {
  play = PlayStateData{};
  for (int i = 0; i < MaxChartNotes; ++i) {
    play.NoteFrame[i] = FrameOfTime(song.ChartTimes[difficulty][i]);
    play.ChartLane[i] = song.ChartLanes[difficulty][i];
  }
  const int count = song.ChartCounts[difficulty];
  play.NoteCount = count < 0 ? 0 : count > MaxChartNotes ? MaxChartNotes : count;
  OrderTimelineLanes(play, lanes);
}

void PreparePlay(const SongRecord& song, const LaneChoice& lanes) {
  StartTimeline(PlayState, song, PlayDifficulty, lanes);
  StartLaneRecording();
  ResetPlayTiming();
}
