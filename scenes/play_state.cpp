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
PracticePlayData Practice;

namespace {

// A seed no earlier play foretells: the system's randomness, else the clock's nanoseconds.
std::uint32_t FreshSeed() {
  // std::random_device may throw where no random source can be opened; the clock then gives the
  // seed.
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
  // OrderLanes works on NoteLane in place, so it starts from a copy; ChartLane keeps the chart's
  // own lanes, from which KeepFinishedPlay makes the chart key.
  std::copy_n(play.ChartLane, MaxChartNotes, play.NoteLane);
  OrderLanes(lanes, play.NoteFrame, play.NoteLane, play.NoteCount);
  play.Lanes = lanes;
}

void StartTimeline(PlayStateData& play, const SongRecord& song, int difficulty, const LaneChoice& lanes) {
  // The empty braces also zero the arrays that have no initializer, so no note of the last play
  // stays active.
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
  Practice.On = false;
  StartTimeline(PlayState, song, PlayDifficulty, lanes);
  // This also ends replay mode and clears the events, so StartReplay has to come after it.
  StartLaneRecording();
  ResetPlayTiming();
}

PracticePart PracticePartOf(const SongRecord& song, int difficulty, const PracticeChoice& choice) {
  const int count = std::clamp(song.ChartCounts[difficulty], 0, MaxChartNotes);
  std::vector<double> noteMs(count);
  std::vector<int> lanes(count);
  for (int i = 0; i < count; ++i) {
    // Chart times are in seconds, practice parts in milliseconds: 1.5 becomes 1500.
    noteMs[i] = song.ChartTimes[difficulty][i] * 1000;
    lanes[i] = song.ChartLanes[difficulty][i];
  }
  return MakePracticePart(noteMs, lanes, choice);
}

void PreparePracticePlay(const SongRecord& song, const PracticePart& part, int soundHandle,
                         const LaneChoice& lanes) {
  PreparePlay(song, lanes);
  // PreparePlay has filled the timeline with the whole chart; it is emptied here and refilled with
  // the part's notes.
  PlayState = PlayStateData{};
  const int count = std::min<int>(static_cast<int>(part.Notes.size()), MaxChartNotes);
  for (int i = 0; i < count; ++i) {
    PlayState.NoteFrame[i] = FrameOfTime(part.Notes[i].Ms / 1000);
    PlayState.ChartLane[i] = part.Notes[i].Lane;
  }
  PlayState.NoteCount = count;
  OrderTimelineLanes(PlayState, lanes);
  // Set only now, since PreparePlay above turned it off.
  Practice.On = true;
  Practice.Part = part;
  Practice.SoundHandle = soundHandle;
}

double PracticeSoundMs(const PracticePart& part, int musicDelay, double playMs) {
  const double heardAt = playMs + PlayerSettings.Controls.SoundOffset;
  // The chart position less the delay, stretched by the rate: chart 2000 ms, delay 500 and rate
  // 0.5 give (2000 - 500) / 0.5 = 3000 ms into the stretched sound.
  return (ChartMsAt(part, heardAt) - musicDelay) / part.Choice.Rate;
}

bool PracticeOver(const PracticePart& part, double playMs) {
  // With FirstLapMs 5000 and 3 laps of 4000 ms, the play is over once playMs passes 17000 plus
  // PracticeLeadInMs.
  return playMs > part.FirstLapMs + part.Laps * part.LapMs + PracticeLeadInMs;
}
