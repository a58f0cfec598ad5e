// The lane orders: mirror, random and S-random. The random ones draw from std::mt19937, whose
// output the C++ standard fixes, through a reduction of the game's own, so that a seed gives the
// same lanes on every machine and with every library.
#include "songs/lane_order.h"

#include <algorithm>
#include <random>

#include "songs/play_rules.h"

namespace {

// A number from 0 to bound - 1 (bound from 1 to 2^32), every one as likely: the generator's
// outputs past the last whole multiple of bound are drawn again.
std::uint32_t Below(std::mt19937& random, std::uint32_t bound) {
  constexpr std::uint64_t outputs = std::uint64_t{1} << 32;
  const std::uint64_t limit = outputs - outputs % bound;
  std::uint64_t drawn;
  do drawn = random(); while (drawn >= limit);
  return static_cast<std::uint32_t>(drawn % bound);
}

// S-random: each note in a lane no note spawned in within the last SRandomFrames frames. The
// play spawns a note a frame at most, so those frames hold at most 8 notes and, of 9 lanes, one
// is always free. The frames are counted as AdvancePlay spawns the notes: a note spawns as many
// frames after the one before as their chart frames differ, and a frame after it where they share
// one (the timeline holds a frame for a tie). A note whose frame runs back in time never spawns,
// and neither do those after it: their lanes matter to nothing.
void SpreadLanes(std::uint32_t seed, const int* noteFrames, int* lanes, int count) {
  constexpr int SRandomFrames = 8;
  static_assert(SRandomFrames < LaneCount, "a lane must always be free");
  std::mt19937 random(seed);
  long long lastSpawn[LaneCount];
  std::fill(std::begin(lastSpawn), std::end(lastSpawn), -SRandomFrames - 1LL);
  long long spawn = 0;
  for (int i = 0; i < count; ++i) {
    spawn = i == 0 ? noteFrames[0] : spawn + std::max(1LL, 0LL + noteFrames[i] - noteFrames[i - 1]);
    if (!LaneExists(lanes[i])) continue;
    int free[LaneCount];
    std::uint32_t freeCount = 0;
    for (int lane = 1; lane <= LaneCount; ++lane)
      if (spawn - lastSpawn[lane - 1] > SRandomFrames) free[freeCount++] = lane;
    lanes[i] = free[Below(random, freeCount)];
    lastSpawn[lanes[i] - 1] = spawn;
  }
}

}  // namespace

std::array<int, 9> LaneShuffle(std::uint32_t seed) {
  std::array<int, 9> shuffle = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::mt19937 random(seed);
  // Fisher and Yates: each of the 9! orders as likely.
  for (std::uint32_t i = shuffle.size() - 1; i > 0; --i) std::swap(shuffle[i], shuffle[Below(random, i + 1)]);
  return shuffle;
}

void OrderLanes(const LaneChoice& choice, const int* noteFrames, int* lanes, int count) {
  switch (choice.Order) {
    case LaneOrder::Off:
      return;
    case LaneOrder::Mirror:
      for (int i = 0; i < count; ++i)
        if (LaneExists(lanes[i])) lanes[i] = LaneCount + 1 - lanes[i];
      return;
    case LaneOrder::Random: {
      const std::array<int, 9> shuffle = LaneShuffle(choice.Seed);
      for (int i = 0; i < count; ++i)
        if (LaneExists(lanes[i])) lanes[i] = shuffle[lanes[i] - 1];
      return;
    }
    case LaneOrder::SRandom:
      SpreadLanes(choice.Seed, noteFrames, lanes, count);
      return;
  }
}

const char* LaneOrderLabel(LaneOrder order) {
  switch (order) {
    case LaneOrder::Mirror: return "MIRROR";
    case LaneOrder::Random: return "RANDOM";
    case LaneOrder::SRandom: return "S-RANDOM";
    default: return "";
  }
}

std::string LaneOrderLine(const LaneChoice& choice) {
  std::string line = LaneOrderLabel(choice.Order);
  if (choice.Order != LaneOrder::Mirror && choice.Order != LaneOrder::Random) return line;
  int lanes[LaneCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  OrderLanes(choice, nullptr, lanes, LaneCount);
  line += ' ';
  for (int lane : lanes) line += static_cast<char>('0' + lane);
  return line;
}
