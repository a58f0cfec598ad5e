// One frame a note, found by dynamic programming over the notes in time order. Each note takes
// one of the five frames around its own or is left out; all that matters of the notes before
// it is the last frame taken, and only where that is within reach of the note's own frames: it
// is kept relative to the note's own frame, from 3 before it (or earlier: no constraint) to 2
// after. That finds exactly the fit of least total move (an L1 isotonic fit with its bounds),
// fewest notes left out first.
#include "charting/frame_spread.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// The last frame taken, relative to the current note's own frame: Unbound (3 or more before
// it, or none), then -2 to +2.
constexpr int Unbound = 0;
constexpr int States = 2 * MostFramesMoved + 2;
constexpr int StateOf(int offset) { return offset + MostFramesMoved + 1; }
constexpr int OffsetOf(int state) { return state - MostFramesMoved - 1; }

struct Cost {
  long long LeftOut = 0;
  double Moved = 0;
  bool operator<(const Cost& other) const {
    return LeftOut != other.LeftOut ? LeftOut < other.LeftOut : Moved < other.Moved - 1e-9;
  }
};
constexpr Cost Impossible{std::numeric_limits<long long>::max() / 2, 0};

struct Step {
  int8_t From = -1;     // the state before this note
  bool Taken = false;   // whether this note took the frame its state says
};

}  // namespace

std::vector<int> SpreadOverFrames(const std::vector<FrameWanted>& notes) {
  const size_t n = notes.size();
  std::vector<int> frames(n, -1);
  if (n == 0) return frames;
  std::vector<Step> steps(n * States);
  Cost cost[States], next[States];
  for (Cost& c : cost) c = Impossible;
  cost[Unbound] = {};
  long long previousFrame = notes[0].Frame;
  for (size_t i = 0; i < n; ++i) {
    const FrameWanted& note = notes[i];
    const long long advance = note.Frame - previousFrame;  // 0 or more: notes come in time order
    previousFrame = note.Frame;
    for (Cost& c : next) c = Impossible;
    Step* step = &steps[i * States];
    auto offer = [&](int state, Cost c, int from, bool taken) {
      if (c < next[state]) next[state] = c, step[state] = {static_cast<int8_t>(from), taken};
    };
    for (int s = 0; s < States; ++s) {
      if (!(cost[s] < Impossible)) continue;
      // The last frame taken, relative to this note's own frame; below -MostFramesMoved binds
      // nothing.
      const long long last = s == Unbound ? INT32_MIN : OffsetOf(s) - advance;
      const int carried = last < -MostFramesMoved ? Unbound : StateOf(static_cast<int>(last));
      offer(carried, {cost[s].LeftOut + 1, cost[s].Moved}, s, false);
      for (int offset = -MostFramesMoved; offset <= MostFramesMoved; ++offset) {
        const long long frame = static_cast<long long>(note.Frame) + offset;
        if (offset <= last || frame < 0 || frame > INT32_MAX) continue;
        offer(StateOf(offset), {cost[s].LeftOut, cost[s].Moved + std::abs(double(frame) - note.Exact)}, s, true);
      }
    }
    std::swap(cost, next);
  }
  int state = 0;
  for (int s = 1; s < States; ++s)
    if (cost[s] < cost[state]) state = s;
  for (size_t i = n; i-- > 0;) {
    const Step& step = steps[i * States + state];
    if (step.Taken) frames[i] = notes[i].Frame + OffsetOf(state);
    state = step.From;
  }
  return frames;
}
