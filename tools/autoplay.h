// A play of one chart run headless by the game's own play code on the recording platform, with a
// simulated clock at 60 frames a second: what a player pressing given keys would score.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "songs/play_rules.h"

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
  bool PressGiven = false;    // false: every note is pressed in the middle of its PERFECT window
  std::vector<std::pair<int, int>> Presses;  // (lane, play frame from 1) when PressGiven
};

// The play of the chart file at chartPath as one JSON object: frames, score, counters, rank and
// the fate of every note.
std::string AutoplayJson(const std::string& chartPath, const AutoplayOptions& options);
