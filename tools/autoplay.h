// A play of one chart run headless by the game's own play code on the recording platform, with a
// simulated clock at 60 frames a second: what a player pressing given keys would score.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/chart_key.h"
#include "records/replay_code.h"
#include "settings/play_options.h"
#include "songs/lane_order.h"
#include "songs/play_rules.h"
#include "songs/practice_part.h"

// The longest play autoplay simulates, ten hours at 60 frames a second: every play stops at
// AutoplayMaxFrames, whatever its chart and length.
constexpr int AutoplayMaxSeconds = 36000;
constexpr int AutoplayMaxFrames = FramesPerSecond * AutoplayMaxSeconds;

struct AutoplayOptions {
  int Difficulty = 0;         // Basic, Advanced or Extreme
  double LengthSeconds = -1;  // the song's length from the start of its sound, at most
                              // AutoplayMaxSeconds; < 0: until every note is graded, lost or can
                              // never spawn
  int OffsetMs = 0;           // the player's sound offset, MinSoundOffset to MaxSoundOffset
  int SpeedQuarters = NormalSpeedQuarters;  // the scroll speed, which moves pictures only
  LaneChoice Lanes;           // the lane order and its seed (random and S-random)
  bool PressGiven = false;    // false: every note is pressed in the middle of its PERFECT window
  std::vector<std::pair<int, int>> Presses;  // (lane, play frame from 1) when PressGiven
  std::optional<PracticeChoice> Practice;    // a practice play of that part at that rate
};

// The play of the chart file at chartPath as one JSON object: frames, score, counters, rank, the
// scroll speed and the milliseconds a note is seen at it, the lane order and its seed, and the
// fate of every note (in the lane it was played in). A practice play with no part to play gives
// "", its line in problem where given.
std::string AutoplayJson(const std::string& chartPath, const AutoplayOptions& options,
                         std::string* problem = nullptr);

// A stored play run again by the same play code: its chart's notes, the lane order it put them
// in, its presses and releases, and the play frame that ended it (at most AutoplayMaxFrames). The JSON is autoplay's;
// the counters are what the replay scored.
struct ReplayOutcome {
  std::string Json;
  int Score = 0;
  int PerfectCount = 0;
  int GoodCount = 0;
  int MissCount = 0;
  int MaxCombo = 0;
};
ReplayOutcome ReplayPlay(const ChartNotes& notes, const LaneChoice& lanes, const std::vector<LaneEvent>& events,
                         int frames, int offsetMs);
