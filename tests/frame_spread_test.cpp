// One frame a note: the choice found is the best of every choice there is (checked against all of
// them on small crowds), and the frames it gives keep the rules whatever the crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "charting/frame_spread.h"

namespace {

std::vector<FrameWanted> At(const std::vector<double>& exact) {
  std::vector<FrameWanted> notes;
  for (double e : exact) notes.push_back({static_cast<int>(std::floor(e + 0.5)), e});
  return notes;
}

// The frames given, and how many notes were left out.
std::string Text(const std::vector<int>& frames) {
  std::string text;
  int out = 0;
  for (int f : frames)
    if (f < 0) ++out;
    else text += (text.empty() ? "" : " ") + std::to_string(f);
  return out ? text + ", " + std::to_string(out) + " left out" : text;
}

// Of every choice of frames (each note left out or within MostFramesMoved of its own, strictly
// rising, none below 0), the fewest left out and then the least total move.
std::pair<int, double> BestByTrying(const std::vector<FrameWanted>& notes) {
  std::pair<int, double> best{1 << 30, 0};
  std::function<void(size_t, int, int, double)> walk = [&](size_t i, int last, int out, double moved) {
    if (i == notes.size()) {
      if (out < best.first || (out == best.first && moved < best.second - 1e-9)) best = {out, moved};
      return;
    }
    walk(i + 1, last, out + 1, moved);
    for (int f = notes[i].Frame - MostFramesMoved; f <= notes[i].Frame + MostFramesMoved; ++f)
      if (f > last && f >= 0) walk(i + 1, f, out, moved + std::abs(f - notes[i].Exact));
  };
  walk(0, -1, 0, 0);
  return best;
}

}  // namespace

TEST(FrameSpreadTest, SharedFramesSpreadOverTheNearestFree) {
  struct Case {
    const char* Name;
    std::vector<double> Exact;
    const char* Frames;
  } cases[] = {
      {"apart, as they are", {10, 12, 14.4}, "10 12 14"},
      {"two on one frame: the second on the side of its time", {10.3, 10.3}, "10 11"},
      {"two, earlier where their time is", {9.7, 9.7}, "9 10"},
      {"three around their own", {20, 20, 20}, "19 20 21"},
      {"a crowd pushes the notes after it on", {20, 20, 20, 21, 22}, "18 19 20 21 22"},
      {"never below frame 0", {0, 0, 0}, "0 1 2"},
      {"six on one frame: one left out", {30, 30, 30, 30, 30, 30}, "28 29 30 31 32, 1 left out"},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Frames, Text(SpreadOverFrames(At(c.Exact)))) << c.Name;
}

TEST(FrameSpreadTest, EveryCrowdGetsTheBestChoiceThereIs) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<double> exact;
    double t = std::uniform_real_distribution<double>(0, 4)(random);
    const int n = 1 + trial % 8;
    for (int i = 0; i < n; ++i) {
      exact.push_back(t);
      t += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? std::uniform_real_distribution<double>(0, 3)(random) : 0;
    }
    const std::vector<FrameWanted> notes = At(exact);
    const std::vector<int> frames = SpreadOverFrames(notes);
    int out = 0, last = -1;
    double moved = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
      if (frames[i] < 0) {
        ++out;
        continue;
      }
      EXPECT_GT(frames[i], last);
      EXPECT_LE(std::abs(frames[i] - notes[i].Frame), MostFramesMoved);
      moved += std::abs(frames[i] - notes[i].Exact);
      last = frames[i];
    }
    const auto best = BestByTrying(notes);
    ASSERT_EQ(best.first, out) << "trial " << trial;
    ASSERT_NEAR(best.second, moved, 1e-6) << "trial " << trial;
  }
}
