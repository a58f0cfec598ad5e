// The lanes as a play takes them, frame by frame: from the lane keys while the player plays, and
// then written down as a replay; or from a replay, when a play is watched again.
#pragma once
#include <vector>

#include "records/replay_code.h"
#include "scenes/game_state.h"
#include "songs/play_rules.h"

// The play frames of this play so far: 1 in its first frame.
extern int PlayFrame;

// Starts a play's input: the lanes are read from their keys and every press and release is
// written down. PreparePlay calls it.
void StartLaneRecording();
// Starts a play's input from a replay instead: the lanes go down and up as events says, the play
// ends at its endFrame, and the keyboard can't change it. back is the screen shown after it.
// Call after PreparePlay.
void StartReplay(const std::vector<LaneEvent>& events, int endFrame, Scene back);
bool Replaying();
// The frame that ends the replay, and the screen it returns to.
int ReplayEndFrame();
Scene ReplayReturnScene();
// Ends the replay early (its return screen is left to the caller).
void StopReplay();

// A replay's lanes as they are held, frame by frame: the next event and each lane's hold count.
struct ReplayHolds {
  size_t NextEvent = 0;
  int Hold[LaneCount] = {};  // by lane - 1
};
// Takes events' presses and releases of play frame `frame` (the frames taken one after another
// from 1): a lane held goes on counting, one that goes down counts 1, one that goes up 0; down and
// up in one frame is a tap, down in this frame only.
void StepReplayHolds(ReplayHolds& holds, const std::vector<LaneEvent>& events, int frame);

// Counts the frame and takes the lanes for it: the first step of every play frame.
void TakeLaneInput();
// Frames the lane (1 to 9) has been held in a row; 0 while up. Exactly 1 is a press in this frame.
int LaneHoldCount(int lane);
// The presses and releases of the play so far, in play order.
const std::vector<LaneEvent>& RecordedLaneEvents();
// How many ms before this frame read the keys the lane's key went down; -1 where that is not
// known (a replay, a pad's button, a platform that can't tell).
int LanePressAge(int lane);
