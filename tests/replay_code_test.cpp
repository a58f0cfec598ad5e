// A replay's lane events packed and unpacked: round trips, the size of a whole play, where an
// event takes one byte more, and blobs that must be refused without reading past them.
#include "records/replay_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

namespace {

std::string Line(const std::vector<LaneEvent>& events) {
  std::string line;
  for (const LaneEvent& e : events) {
    line += std::to_string(e.Frame) + (e.Down ? "v" : "^") + std::to_string(e.Lane) + " ";
  }
  return line;
}

// A play of notes taps: each lane key down at its note and up 2 to 8 frames later, notes 0 (a
// chord) to 30 frames apart, in play order.
std::vector<LaneEvent> MadeUpPlay(std::mt19937& random, int notes) {
  std::vector<LaneEvent> events;
  int frame = 100;
  for (int i = 0; i < notes; ++i) {
    frame += random() % 31;
    const int lane = 1 + random() % 9;
    events.push_back({frame, lane, true});
    events.push_back({frame + 2 + static_cast<int>(random() % 7), lane, false});
  }
  std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.Frame < b.Frame; });
  return events;
}

TEST(ReplayCodeTest, EventsComeBackAsTheyWere) {
  std::mt19937 random(11);
  std::vector<std::vector<LaneEvent>> plays = {
      {},
      {{1, 1, true}},
      {{0, 9, false}, {0, 9, true}, {0, 1, true}},                             // one frame
      {{12, 9, true}, {25, 1, false}, {250, 5, true}, {100000, 2, false}},    // each step longer
      {{INT_MAX - 1, 4, true}, {INT_MAX, 4, false}},
  };
  for (int i = 0; i < 50; ++i) plays.push_back(MadeUpPlay(random, random() % 800));
  for (size_t i = 0; i < plays.size(); ++i) {
    std::vector<LaneEvent> back;
    ASSERT_TRUE(UnpackReplay(PackReplay(plays[i]), back, INT_MAX, 2000)) << "play " << i;
    EXPECT_EQ(Line(plays[i]), Line(back)) << "play " << i;
  }
}

TEST(ReplayCodeTest, APlayOf600NotesTakesWellUnder2KB) {
  std::mt19937 random(5);
  const std::vector<LaneEvent> play = MadeUpPlay(random, 600);
  ASSERT_EQ(1200u, play.size());
  EXPECT_LT(PackReplay(play).size(), 1500u);
}

TEST(ReplayCodeTest, AnEventTakesOneByteWithin12FramesThenMore) {
  // The format byte, then the event at frame step after frame 0: one byte to a step of 12 (13
  // for the lower lanes), two to 225 (226), then 255 and a varint of what is past that.
  const struct {
    int Step;
    int Lane;
    bool Down;
    size_t Size;
  } cases[] = {
      {0, 1, false, 2},    {12, 9, true, 2},    {13, 3, true, 2},     {13, 4, false, 3},
      {225, 9, true, 3},   {226, 6, true, 3},   {226, 7, false, 3},   {234, 1, false, 4},
      {100000, 9, true, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Size, PackReplay({{c.Step, c.Lane, c.Down}}).size()) << "a step of " << c.Step << " to lane " << c.Lane;
  }
}

TEST(ReplayCodeTest, EventsOutOfRangeOrOrderAreNotPacked) {
  const std::vector<LaneEvent> events = {{10, 1, true}, {11, 0, true}, {12, 10, false}, {9, 2, true}, {13, 3, false}};
  std::vector<LaneEvent> back;
  ASSERT_TRUE(UnpackReplay(PackReplay(events), back, 100, 100));
  EXPECT_EQ("10v1 13^3 ", Line(back));
}

TEST(ReplayCodeTest, BlobsThatBreakABoundAreRefused) {
  const std::string play = PackReplay({{10, 1, true}, {14, 1, false}, {600, 9, true}});
  const std::string halfTheFrames = PackReplay({{1 << 30, 1, false}}).substr(1);
  const struct {
    const char* Name;
    std::string Blob;
    int MaxFrame;
    int MaxEvents;
  } cases[] = {
      {"empty", "", 1000, 10},
      {"another format", "\x02", 1000, 10},
      {"a frame past maxFrame", play, 599, 10},
      {"more events than maxEvents", play, 1000, 2},
      {"any event under a negative maxFrame", play, -1, 10},
      {"cut inside a two-byte event", std::string("\x01\xf0", 2), 1000, 10},
      {"cut before a long step", std::string("\x01\xff", 2), INT_MAX, 10},
      {"cut inside a long step", std::string("\x01\xff\x80\x80", 4), INT_MAX, 10},
      {"a long step that wraps past 64 bits", std::string("\x01\xff") + std::string(9, '\xff') + '\x01', INT_MAX, 10},
      {"a varint longer than 64 bits", std::string("\x01\xff") + std::string(10, '\xff') + '\x01', INT_MAX, 10},
      {"a long step past any frame", std::string("\x01\xff") + std::string(9, '\xff') + '\x00', INT_MAX, 10},
      {"steps that add up past INT_MAX", "\x01" + halfTheFrames + halfTheFrames, INT_MAX, 10},
  };
  for (const auto& c : cases) {
    std::vector<LaneEvent> events = {{1, 1, true}};
    EXPECT_FALSE(UnpackReplay(c.Blob, events, c.MaxFrame, c.MaxEvents)) << c.Name;
    EXPECT_TRUE(events.empty()) << c.Name;
  }
  std::vector<LaneEvent> events;
  EXPECT_TRUE(UnpackReplay(play, events, 600, 3)) << "at the bounds exactly";
}

TEST(ReplayCodeTest, AnyBytesUnpackWithinTheBoundsOrNotAtAll) {
  std::mt19937 random(3);
  for (int i = 0; i < 3000; ++i) {
    std::string blob(1 + random() % 64, '\0');
    for (char& c : blob) c = static_cast<char>(random());
    blob[0] = '\x01';
    std::vector<LaneEvent> events;
    if (!UnpackReplay(blob, events, 5000, 20)) continue;
    ASSERT_LE(events.size(), 20u);
    for (size_t e = 0; e < events.size(); ++e) {
      ASSERT_TRUE(events[e].Lane >= 1 && events[e].Lane <= 9 && events[e].Frame <= 5000 &&
                  (e == 0 || events[e].Frame >= events[e - 1].Frame)) << Line(events);
    }
  }
}

}  // namespace
