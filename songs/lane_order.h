// The lane order of a play: which lane each of the chart's notes is played in. Off keeps the
// chart's lanes; mirror plays lane L in lane 10 - L; random shuffles the nine lanes once for the
// play, from its seed; S-random chooses a lane for each note from the seed, never one in which a
// note spawned within the last 8 frames. Grading is untouched: a note is graded in the lane it is
// played in.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "settings/play_options.h"

// A play's lane order and the seed it was played with; what the records keep beside the play
// and what a replay needs to play back the same lanes.
struct LaneChoice {
  LaneOrder Order = LaneOrder::Off;
  std::uint32_t Seed = 0;  // meaningful for random and S-random only
  bool operator==(const LaneChoice&) const = default;
};

// Whether the order draws from its seed: random and S-random do.
constexpr bool IsSeeded(LaneOrder order) { return order == LaneOrder::Random || order == LaneOrder::SRandom; }

// The nine lanes' shuffle of random for seed: the chart's lane L is played in shuffle[L - 1].
std::array<int, 9> LaneShuffle(std::uint32_t seed);

// The lanes count notes are played in. noteFrames and lanes are a difficulty's, in the chart's
// order (frames as the chart gives them; S-random alone reads them); lanes is changed in place.
// Lanes outside 1 to 9 stay as they are.
void OrderLanes(const LaneChoice& choice, const int* noteFrames, int* lanes, int count);

// The order as the screens name it: "MIRROR", "RANDOM", "S-RANDOM"; "" for off.
const char* LaneOrderLabel(LaneOrder order);
// The order and where the chart's lanes 1 to 9 went, as the result screen shows it: "MIRROR
// 987654321", "RANDOM 352719846"; "S-RANDOM" (a lane a note); "" for off.
std::string LaneOrderLine(const LaneChoice& choice);
