// A play's inputs as a replay keeps them: the play frame at which each lane went down and up,
// packed in one byte an event where events come within 12 frames of each other, else two or more.
#pragma once
#include <string>
#include <vector>

struct LaneEvent {
  int Frame = 0;      // the play frame, from 1
  int Lane = 0;       // 1 to 9
  bool Down = false;  // went down (true) or up (false)
};

// The most events a play writes down, and a replay is read with: every lane going down and up in
// every frame for a quarter of an hour.
constexpr int MaxReplayEvents = 1 << 20;

// Events in play order (frames never decreasing). A 600-note play packs in well under 2 KB. An
// event with a lane outside 1 to 9, or a frame before the event before it, is left out.
std::string PackReplay(const std::vector<LaneEvent>& events);
// Refuses (false, events cleared) a blob that is cut short, has a lane outside 1 to 9, a frame
// past maxFrame or more than maxEvents events.
bool UnpackReplay(const std::string& blob, std::vector<LaneEvent>& events, int maxFrame, int maxEvents);
