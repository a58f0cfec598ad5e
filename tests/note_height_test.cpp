// Scroll speed, lane covers and lift as the play draws them, by the calls a play makes on the
// recording platform: the default play draws exactly what it always has, and every option moves
// pictures only, never a grade.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/play_fixture.h"

namespace {

class NoteHeightTest : public PlayFixture {
 protected:
  // The notes of a whole play: every lane, notes a frame apart, two sharing a frame, rests.
  void BusyChart() {
    std::vector<std::pair<double, int>> notes;
    for (int i = 0; i < 45; ++i) notes.push_back({0.05 * i + (i >= 20 ? 0.5 : 0), 1 + (i * 4) % 9});
    notes[30].first = notes[29].first;  // a tie: the rest spawn a frame late
    for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
      Song().ChartTimes[Basic][i] = notes[i].first;
      Song().ChartLanes[Basic][i] = notes[i].second;
    }
    Song().ChartCounts[Basic] = static_cast<int>(notes.size());
    PreparePlay(Song());
  }

  // Frames 1 to 320 with lanes pressed now and then: some PERFECT, some GOOD, some missed, keys
  // held for a while (their bars); every call of every frame, hashed (FNV-1a), and counted.
  std::pair<uint64_t, size_t> PlayedCalls() {
    uint64_t hash = 14695981039346656037ull;
    size_t calls = 0;
    while (FramesRun < 320) {
      const int f = FramesRun + 1;
      std::initializer_list<int> none = {};
      const int lane = 1 + (f * 4) % 9;
      const bool press = f % 4 != 0 && f < 230;
      if (press) Frame({DefaultLaneKeys[lane - 1], DefaultLaneKeys[(lane + 3) % 9]});
      else Frame(none);
      for (const std::string& call : FakeCalls()) {
        for (char c : call + "\n") hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        ++calls;
      }
    }
    return {hash, calls};
  }
};

// The hash of today's calls was taken before the options were added: with speed 1, no covers and
// no lift, every frame draws what it did then, call for call.
TEST_F(NoteHeightTest, TheDefaultPlayDrawsWhatItAlwaysHas) {
  BusyChart();
  const auto [hash, calls] = PlayedCalls();
  EXPECT_EQ(4217587598803293261u, hash);
  EXPECT_EQ(15100u, calls);
  EXPECT_EQ(11, PlayState.PerfectCount);
  EXPECT_EQ(23, PlayState.GoodCount);
  EXPECT_EQ(11, PlayState.MissCount);
}

}  // namespace
