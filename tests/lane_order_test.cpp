// The lane orders by the calls a play makes on the recording platform: mirror draws and grades
// every note in its lane's image, random moves every lane by one shuffle for the whole play (the
// same for a seed, on every machine), S-random never puts a note in a lane another spawned in
// within the last 8 frames, however dense the chart; lanes outside 1 to 9 stay.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "songs/lane_order.h"
#include "tests/play_fixture.h"

namespace {

class LaneOrderTest : public PlayFixture {
 protected:
  // Basic notes at these chart frames and lanes, the play prepared in lanes.
  void ChartOfFrames(const std::vector<std::pair<int, int>>& notes, const LaneChoice& lanes) {
    for (size_t i = 0; i < notes.size(); ++i) {
      Song().ChartTimes[Basic][i] = notes[i].first / 60.0;
      Song().ChartLanes[Basic][i] = notes[i].second;
    }
    Song().ChartCounts[Basic] = static_cast<int>(notes.size());
    PreparePlay(Song(), lanes);
  }

  // The lane of the first note picture drawn in this frame, from where it is drawn ("?" where
  // that is not its picture's lane); "" for none.
  static std::string FirstDrawnLane() {
    for (const std::string& call : FakeCalls()) {
      int x, y, image, transparent;
      if (std::sscanf(call.c_str(), "DrawImage(%d,%d,%d,%d)", &x, &y, &image, &transparent) != 4 ||
          image < NoteBlueImage || image >= NoteBlueImage + LaneCount)
        continue;
      const int lane = image - NoteBlueImage + 1;
      return x == 16 + 45 * (lane - 1) ? std::to_string(lane) : "?";
    }
    return "";
  }

  // Plays to frame last, pressing each note's lane as played at its PERFECT middle. Each note as
  // "chart lane>lane drawn" in slot order (the newest note is drawn first in the frame after it
  // spawns; "-" for a note of no lane, never drawn), and the play frame each slot spawned in.
  std::string PlayPerfectly(int last, std::vector<int>* spawnFrames = nullptr) {
    std::multimap<int, int> presses;  // play frame -> lane
    std::map<int, std::string> drawn;
    std::vector<int> spawned;  // slots spawned in the frame before
    while (FramesRun < last) {
      FakeSetClock(100000 + 1000 * FramesRun / 60);
      FakeReleaseAllKeys();
      const auto [from, to] = presses.equal_range(FramesRun + 1);
      for (auto it = from; it != to; ++it) FakeSetKey(DefaultLaneKeys[it->second - 1], true);
      UpdateKeyHoldTable();
      FakeClearLog();
      ++FramesRun;
      const int before = PlayState.NewestNote;
      RunPlayScene();
      for (int slot : spawned)
        drawn[slot] = LaneExists(PlayState.NoteLane[slot]) ? FirstDrawnLane() : "-";
      spawned.clear();
      for (int slot = before + 1; slot <= PlayState.NewestNote; ++slot) {
        spawned.push_back(slot);
        if (spawnFrames) spawnFrames->push_back(FramesRun);
        if (LaneExists(PlayState.NoteLane[slot]))
          presses.emplace(FramesRun + PerfectMiddleFrames, PlayState.NoteLane[slot]);
      }
    }
    std::string notes;
    for (const auto& [slot, lane] : drawn)
      notes += (notes.empty() ? "" : " ") + std::to_string(PlayState.ChartLane[slot]) + ">" + lane;
    return notes;
  }
};

// Each lane once, 10 frames apart, and two notes of no lane, which stay so.
const std::vector<std::pair<int, int>> EveryLane = {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {60, 0},
                                                    {70, 6}, {80, 7}, {90, 8}, {100, 9}, {110, 12}};

TEST_F(LaneOrderTest, EachNoteIsDrawnAndGradedInTheLaneItsOrderGivesIt) {
  const struct {
    const char* Name;
    LaneChoice Lanes;
    const char* Notes;
  } cases[] = {
      {"off", {}, "1>1 2>2 3>3 4>4 5>5 0>- 6>6 7>7 8>8 9>9 12>-"},
      {"mirror: every lane its image", {LaneOrder::Mirror, 99}, "1>9 2>8 3>7 4>6 5>5 0>- 6>4 7>3 8>2 9>1 12>-"},
      // LaneShuffle(1) is 176283945.
      {"random", {LaneOrder::Random, 1}, "1>1 2>7 3>6 4>2 5>8 0>- 6>3 7>9 8>4 9>5 12>-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    ChartOfFrames(EveryLane, c.Lanes);
    EXPECT_EQ(c.Notes, PlayPerfectly(260));
    EXPECT_EQ(9, PlayState.PerfectCount) << "pressed in the lanes the notes were played in";
    EXPECT_EQ(2, PlayState.MissCount);
  }
}

TEST_F(LaneOrderTest, ANewPlayTakesThePlayersOrderWithAFreshSeed) {
  const struct {
    LaneOrder Order;
    bool Seeded;
  } cases[] = {{LaneOrder::Off, false}, {LaneOrder::Mirror, false}, {LaneOrder::Random, true}, {LaneOrder::SRandom, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(LaneOrderName(c.Order));
    PlayerSettings.Play.Lanes = c.Order;
    std::set<std::uint32_t> seeds;
    for (int play = 0; play < 3; ++play) {
      Chart({{0.1, 1}, {0.2, 2}});
      EXPECT_EQ(c.Order, PlayState.Lanes.Order);
      seeds.insert(PlayState.Lanes.Seed);
    }
    EXPECT_EQ(c.Seeded ? 3u : 1u, seeds.size());
    if (!c.Seeded) {
      EXPECT_EQ(0u, *seeds.begin());
    }
  }
}

// A replay must put the notes where its play did on every machine and with every later game: the
// seeds' lanes are fixed here, and the shuffle is fair.
TEST_F(LaneOrderTest, RandomIsOneFairShuffleForAPlayFixedByItsSeed) {
  const auto text = [](const std::array<int, 9>& lanes) {
    std::string digits;
    for (int lane : lanes) digits += static_cast<char>('0' + lane);
    return digits;
  };
  EXPECT_EQ("632547189", text(LaneShuffle(0)));
  EXPECT_EQ("176283945", text(LaneShuffle(1)));
  EXPECT_EQ("762594831", text(LaneShuffle(4294967295u)));
  EXPECT_EQ("RANDOM 176283945", LaneOrderLine({LaneOrder::Random, 1}));
  EXPECT_EQ("MIRROR 987654321", LaneOrderLine({LaneOrder::Mirror, 0}));
  EXPECT_EQ("S-RANDOM", LaneOrderLine({LaneOrder::SRandom, 1}));
  EXPECT_EQ("", LaneOrderLine({}));

  // Over 9,000 seeds each lane goes to each lane about 1,000 times (a spread of some 30).
  int went[9][9] = {};
  std::set<std::string> shuffles;
  for (std::uint32_t seed = 0; seed < 9000; ++seed) {
    const std::array<int, 9> shuffle = LaneShuffle(seed * 2654435761u);
    shuffles.insert(text(shuffle));
    for (int lane = 0; lane < 9; ++lane) ++went[lane][shuffle[lane] - 1];
  }
  for (int from = 0; from < 9; ++from)
    for (int to = 0; to < 9; ++to)
      EXPECT_TRUE(went[from][to] > 850 && went[from][to] < 1150) << from + 1 << " to " << to + 1 << ": " << went[from][to];
  EXPECT_GT(shuffles.size(), 8800u);

  // In a play, every note of a chart lane goes to the same lane, whatever the notes between.
  std::vector<std::pair<int, int>> notes;
  for (int i = 0; i < 36; ++i) notes.push_back({10 + 5 * i, 1 + (i * 5) % 9});
  ChartOfFrames(notes, {LaneOrder::Random, 77});
  const std::array<int, 9> shuffle = LaneShuffle(77);
  std::string expected;
  for (const auto& [frame, lane] : notes)
    expected += (expected.empty() ? "" : " ") + std::to_string(lane) + ">" + std::to_string(shuffle[lane - 1]);
  EXPECT_EQ(expected, PlayPerfectly(320));
  EXPECT_EQ(36, PlayState.PerfectCount);
}

TEST_F(LaneOrderTest, SRandomNeverPutsANoteInALaneANoteSpawnedInWithinEightFrames) {
  // Fixed by its seed, as random is.
  int frames[] = {0, 0, 0, 1, 2, 2, 3, 10, 10, 10, 11, 40};
  int lanes[] = {1, 1, 1, 5, 5, 9, 0, 2, 2, 2, 3, 4};
  OrderLanes({LaneOrder::SRandom, 1}, frames, lanes, 12);
  EXPECT_EQ((std::vector<int>{5, 4, 7, 3, 8, 2, 0, 5, 7, 1, 2, 3}), std::vector<int>(lanes, lanes + 12));

  // Dense charts: every chart frame a note or a chord of up to 9, each tie a frame late, every
  // note after it too; some notes in no lane.
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SetUp();
    std::mt19937 random(seed);
    std::vector<std::pair<int, int>> notes;
    int frame = 10;
    while (notes.size() < MaxChartNotes) {
      const int chord = random() % 4 == 0 ? 2 + random() % 8 : 1;
      for (int i = 0; i < chord && notes.size() < MaxChartNotes; ++i)
        notes.push_back({frame, random() % 50 == 0 ? 0 : 1 + static_cast<int>(random() % 9)});
      frame += random() % 3;
    }
    ChartOfFrames(notes, {LaneOrder::SRandom, seed});
    std::vector<int> spawnedAt;
    const std::string drawn = PlayPerfectly(notes.size() * 2 + frame, &spawnedAt);
    ASSERT_EQ(static_cast<size_t>(MaxChartNotes), spawnedAt.size()) << "every note spawned";
    EXPECT_EQ(std::string::npos, drawn.find('?'));
    int lastIn[LaneCount + 1];
    std::fill(std::begin(lastIn), std::end(lastIn), -100);
    std::set<int> used;
    for (int slot = 0; slot < MaxChartNotes; ++slot) {
      const int lane = PlayState.NoteLane[slot];
      if (!LaneExists(notes[slot].second)) {
        EXPECT_EQ(notes[slot].second, lane) << "slot " << slot;
        continue;
      }
      ASSERT_TRUE(LaneExists(lane)) << "slot " << slot;
      EXPECT_GT(spawnedAt[slot] - lastIn[lane], 8) << "slot " << slot << " in lane " << lane;
      lastIn[lane] = spawnedAt[slot];
      used.insert(lane);
    }
    EXPECT_EQ(9u, used.size());
    EXPECT_EQ(PlayState.PerfectCount + PlayState.MissCount, MaxChartNotes);
    EXPECT_EQ(0, PlayState.GoodCount);
  }
}

}  // namespace
