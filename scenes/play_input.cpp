// The lanes of a play: read from the lane keys and written down, or played back from a replay.
#include "scenes/play_input.h"

#include "platform/platform.h"
#include "scenes/judgement.h"
#include "songs/play_rules.h"

int PlayFrame = 0;

namespace {

bool Replay = false;
std::vector<LaneEvent> Events;  // recorded, or the replay's
int EndFrame = 0;
Scene Back = SceneSelect;
ReplayHolds Replayed;           // the replay's next event and hold counters
bool RecordedDown[LaneCount] = {};

int KeyCount(int lane) {
  const int key = LaneKey[lane - 1];
  return key > 0 && key < 256 ? KeyHoldTable[key] : 0;
}

void Record(int lane, bool down) {
  // A longer play keeps playing, but its replay stops there.
  if (Events.size() < MaxReplayEvents) Events.push_back({PlayFrame, lane, down});
}

}  // namespace

void StartLaneRecording() {
  Replay = false;
  PlayFrame = 0;
  Events.clear();
  // Reserved up front, so that a play's frames don't allocate for it.
  Events.reserve(8192);
  for (bool& down : RecordedDown) down = false;
}

void StartReplay(const std::vector<LaneEvent>& events, int endFrame, Scene back) {
  Replay = true;
  PlayFrame = 0;
  Events = events;
  Replayed = {};
  EndFrame = endFrame;
  Back = back;
}

bool Replaying() { return Replay; }
int ReplayEndFrame() { return EndFrame; }
Scene ReplayReturnScene() { return Back; }
void StopReplay() { Replay = false; }

void StepReplayHolds(ReplayHolds& holds, const std::vector<LaneEvent>& events, int frame) {
  bool wentDown[LaneCount] = {};
  bool wentUp[LaneCount] = {};
  for (; holds.NextEvent < events.size() && events[holds.NextEvent].Frame <= frame; ++holds.NextEvent) {
    const LaneEvent& e = events[holds.NextEvent];
    if (!LaneExists(e.Lane) || e.Frame < frame) continue;
    (e.Down ? wentDown : wentUp)[e.Lane - 1] = true;
  }
  for (int i = 0; i < LaneCount; ++i) {
    if (wentDown[i]) holds.Hold[i] = 1;
    else if (wentUp[i]) holds.Hold[i] = 0;
    else if (holds.Hold[i] > 0) ++holds.Hold[i];
  }
}

void TakeLaneInput() {
  ++PlayFrame;
  if (Replay) {
    StepReplayHolds(Replayed, Events, PlayFrame);
    return;
  }
  for (int lane = 1; lane <= LaneCount; ++lane) {
    const int count = KeyCount(lane);
    bool& down = RecordedDown[lane - 1];
    if (count == 1) {
      // Released and pressed again between two reads: the release is written down first.
      if (down) Record(lane, false);
      Record(lane, true);
      down = true;
    } else if (count == 0 && down) {
      Record(lane, false);
      down = false;
    }
  }
}

int LaneHoldCount(int lane) {
  if (!LaneExists(lane)) return 0;
  return Replay ? Replayed.Hold[lane - 1] : KeyCount(lane);
}

const std::vector<LaneEvent>& RecordedLaneEvents() { return Events; }

int LanePressAge(int lane) {
  if (Replay || !LaneExists(lane)) return -1;
  const int key = LaneKey[lane - 1];
  return key > 0 && key < 256 ? KeyPressAge(key) : -1;
}
