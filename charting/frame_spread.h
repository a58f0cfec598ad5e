// Notes that share a frame spread over the frames around them: the game shows one note a frame,
// and every note after a second one on a frame one frame late, so a chart whose frames all
// differ never drifts. Needs nothing else.
#pragma once
#include <vector>

// The farthest a note is moved from its own frame.
constexpr int MostFramesMoved = 2;

// A note to be given a frame of its own.
struct FrameWanted {
  int Frame = 0;       // its own frame, as the game reads its time
  double Exact = 0;    // its time in frames (Frame is this rounded)
};

// For notes (in time order), each one's frame, strictly increasing, none below 0 and none more
// than MostFramesMoved from its own; -1 for the notes left out where too many crowd a few frames.
// Of all such choices the one that leaves out fewest notes, then moves them least in total
// (|frame - Exact| summed). Time and memory linear in the notes.
std::vector<int> SpreadOverFrames(const std::vector<FrameWanted>& notes);
