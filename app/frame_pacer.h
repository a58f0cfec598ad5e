// Holds the frame loop to 60 frames a second, in cycles of 60 frames a second long.
#pragma once

struct FramePacerState {
  int FrameIndex = 0;     // the frame being paced, 0 to 59 in its cycle
  int CycleStart = 0;     // clock at the end of pacing the cycle's frame 0
  int LastFrameTime = 0;  // clock at the end of the previous PaceFrame; 0 before the first
};
extern FramePacerState FramePacer;

// Sleeps until the frame's slot: frame k of a cycle waits for CycleStart + floor(1000 k / 60) ms,
// frame 0 for the previous cycle's start + 1000 ms. Late frames catch up inside their cycle; a
// late cycle start becomes the new anchor. Called once a frame, before the frame is presented.
void PaceFrame();
