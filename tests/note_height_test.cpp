// Scroll speed, lane covers and lift as the play draws them, by the calls a play makes on the
// recording platform: the default play draws exactly what it always has, and every option moves
// pictures only, never a grade.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "scenes/note_height.h"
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
      const int lane = 1 + (f * 4) % 9;
      if (f % 4 != 0 && f < 230) Frame({DefaultLaneKeys[lane - 1], DefaultLaneKeys[(lane + 3) % 9]});
      else Frame();
      for (const std::string& call : FakeCalls()) {
        for (char c : call + "\n") hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        ++calls;
      }
    }
    return {hash, calls};
  }

  // The height the note pictures of lane 1 are drawn at in this frame's calls (their picture's
  // top plus NotePictureAbove), as "y,y"; "" for none.
  static std::string LaneOneHeights() {
    std::string heights;
    for (const std::string& call : FakeCalls()) {
      int x, y, image, transparent;
      if (std::sscanf(call.c_str(), "DrawImage(%d,%d,%d,%d)", &x, &y, &image, &transparent) == 4 &&
          x == 16 && image == NoteBlueImage)
        heights += (heights.empty() ? "" : ",") + std::to_string(y + NotePictureAbove);
    }
    return heights;
  }

  // The index of the first call of this frame that starts with prefix; -1 for none.
  static int IndexOf(const std::string& prefix) {
    const auto& calls = FakeCalls();
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
};

// A note at 5 s, frame 300, behind two that share frame 0: it spawns a frame late, at the end of
// play frame 302, is drawn having fallen 0 in frame 303, and at 1x meets the band (drawn at the
// PERFECT middle's 376) in frame 397. At any speed it meets the band in that same frame; faster
// it comes into view later, slower earlier, before it has spawned, falling a speed's step a frame.
TEST_F(NoteHeightTest, AtEverySpeedANoteMeetsTheBandInTheSameFrame) {
  const struct {
    int Quarters;
    int FirstSeen;  // the play frame it is first drawn in
    int Step;       // pixels it falls a frame
  } cases[] = {{1, 21, 1}, {2, 209, 2}, {3, 272, 3}, {4, 303, 4}, {8, 350, 8}, {12, 366, 12}, {16, 374, 16}};
  for (const auto& c : cases) {
    SetUp();
    PlayerSettings.Play.SpeedQuarters = c.Quarters;
    Chart({{0.0, 2}, {0.0, 3}, {5.0, 1}});
    int first = 0, meets = 0, last = -1000;
    while (FramesRun < 400) {
      Frame();
      const std::string heights = LaneOneHeights();
      if (heights.empty()) continue;
      const int y = std::stoi(heights);
      EXPECT_EQ(std::string::npos, heights.find(',')) << c.Quarters << ": one note";
      if (!first) first = FramesRun;
      else EXPECT_EQ(c.Step, y - last) << c.Quarters << " in frame " << FramesRun;
      if (y == MeetHeight) meets = FramesRun;
      last = y;
    }
    EXPECT_EQ(c.FirstSeen, first) << c.Quarters;
    EXPECT_EQ(397, meets) << c.Quarters;
    EXPECT_GE(last, 0) << c.Quarters;
  }
}

TEST_F(NoteHeightTest, BelowOneSpeedNoNoteIsDrawnThatNeverSpawns) {
  // The third goes back in time: neither it nor the fourth ever spawns. The second comes into
  // view in frame 200, 282 frames before its spawn, while the first, due to spawn 6 frames
  // later, is under the bottom cover at 275.
  PlayerSettings.Play = {1, 0, 100, 0};
  Chart({{205 / 60.0, 4}, {8.0, 1}, {1.0, 2}, {9.0, 3}});
  RunTo(199);
  EXPECT_EQ("", FakeLog("DrawImage(16,"));
  Frame();
  EXPECT_EQ("DrawImage(16,-10,7,1)", FakeLog("DrawImage(16,"));
  EXPECT_EQ("", FakeLog("DrawImage(151,"));
  RunTo(300);
  EXPECT_NE("", FakeLog("DrawImage(16,"));
  for (const std::string& call : FakeCalls()) {
    EXPECT_EQ(std::string::npos, call.find("DrawImage(61,")) << call;
    EXPECT_EQ(std::string::npos, call.find("DrawImage(106,")) << call;
  }
}

// The time a note is seen: from the top cover (or the lanes' top) to the bottom cover, or to
// the band where it meets it.
TEST_F(NoteHeightTest, TheVisibleTimeIsTheTimeANoteIsSeen) {
  const struct {
    PlayOptions Options;
    int Ms;
  } cases[] = {
      {{}, 1567},                  // 94 frames
      {{8, 0, 0, 0}, 783},         // 47
      {{1, 0, 0, 0}, 6267},        // 376
      {{16, 0, 0, 0}, 392},        // 23.5
      {{4, 100, 0, 0}, 1150},      // 276 px
      {{4, 0, 57, 0}, 1250},       // to 300
      {{4, 0, 0, 76}, 1250},       // to 300
      {{6, 100, 57, 76}, 344},     // 100 to 224 at 6 px a frame
      {{4, 300, 100, 0}, 0},       // nothing left between them
  };
  for (const auto& c : cases) EXPECT_EQ(c.Ms, VisibleMilliseconds(c.Options)) << c.Ms;

  // Played: the frames from a note's first picture to its reaching the bottom cover's top.
  SetUp();
  PlayerSettings.Play = {6, 100, 57, 76};
  Chart({{5.0, 1}});
  int first = 0, reached = 0;
  while (FramesRun < 400 && !reached) {
    Frame();
    const std::string heights = LaneOneHeights();
    if (heights.empty()) continue;
    if (!first) first = FramesRun;
    if (std::stoi(heights) >= 224) reached = FramesRun;
  }
  EXPECT_NEAR(344, (reached - first) * 1000.0 / 60, 1000.0 / 60);
}

// Covers: a note shows once it reaches the top cover's edge and no more once its picture's top
// reaches the bottom cover's; the covers are drawn over the notes, the lane marks over them.
TEST_F(NoteHeightTest, CoversHideTheNotesUnderThemAndTheMarksShowOverThem) {
  PlayerSettings.Play = {4, 120, 80, 0};  // the bottom cover from 277 to the band at 357
  Chart({{0.0, 1}, {0.5, 1}});
  int shownFrames = 0, lowest = 0, highest = 1000;
  while (FramesRun < 200) {
    // Lane 1 pressed in the first note's PERFECT middle: its mark shows.
    Frame(FramesRun + 1 == 95 ? std::initializer_list<int>{DefaultLaneKeys[0]} : std::initializer_list<int>{});
    const std::string heights = LaneOneHeights();
    if (FramesRun == 96) {
      const int note = IndexOf("DrawImage(16,"), top = IndexOf("DrawBox(12,0,409,120,"),
                bottom = IndexOf("DrawBox(12,277,409,80,"), mark = IndexOf("DrawImage(10,309,16,1)");
      EXPECT_LT(note, top) << "the second note under the covers";
      EXPECT_LT(top, bottom);
      EXPECT_LT(bottom, mark) << "the first one's PERFECT over them";
    }
    if (heights.empty()) continue;
    ++shownFrames;
    for (size_t at = 0; at != std::string::npos; at = heights.find(',', at + 1)) {
      const int y = std::stoi(heights.substr(at ? at + 1 : 0));
      lowest = std::max(lowest, y);
      highest = std::min(highest, y);
    }
  }
  EXPECT_EQ(120, highest) << "first drawn at the top cover's edge";
  EXPECT_EQ(284, lowest) << "last drawn with its picture's top at 274, above the bottom cover";
  EXPECT_EQ(1, PlayState.PerfectCount);
  EXPECT_EQ(1, PlayState.MissCount);
}

// The lift draws the band, the key bars and the marks higher, and the notes meet the band there
// in the frame they meet it without; the grades are the same.
TEST_F(NoteHeightTest, TheLiftRaisesTheBandAndWhereNotesMeetIt) {
  PlayerSettings.Play.Lift = 100;
  Chart({{5.0, 1}});
  RunTo(301);
  EXPECT_EQ(0, IndexOf("DrawImage(0,0,2,1)"));
  EXPECT_EQ(1, IndexOf("DrawBox(12,257,409,137,")) << "over the background, before anything else";
  EXPECT_NE(-1, IndexOf("DrawBox(12,269,409,2,")) << "the band's middle line, 100 px higher";
  RunTo(395);
  Frame({DefaultLaneKeys[0]});  // frame 396: its PERFECT middle, drawn where it meets the band
  EXPECT_EQ(std::to_string(MeetHeight - 100), LaneOneHeights());
  EXPECT_EQ("DrawImage(12,273,21,1)", FakeLog("DrawImage(12,273")) << "the key bar";
  Frame();
  EXPECT_EQ("", LaneOneHeights()) << "graded";
  EXPECT_NE("", FakeLog("DrawImage(10,209,16,1)")) << "PERFECT, 100 px higher";
  EXPECT_EQ(1, PlayState.PerfectCount);
}

// A whole play of many notes, pressed now and then, grades alike whatever the options.
TEST_F(NoteHeightTest, NoOptionChangesAGrade) {
  const PlayOptions cases[] = {{1, 0, 0, 0}, {16, 0, 0, 0}, {7, 400, 0, 0}, {4, 0, 400, 300}, {11, 90, 60, 150}};
  for (const PlayOptions& options : cases) {
    SetUp();
    PlayerSettings.Play = options;
    BusyChart();
    PlayedCalls();
    EXPECT_EQ(11, PlayState.PerfectCount) << options.SpeedQuarters;
    EXPECT_EQ(23, PlayState.GoodCount) << options.SpeedQuarters;
    EXPECT_EQ(11, PlayState.MissCount) << options.SpeedQuarters;
  }
}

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
