// One finished play as the records keep it, and what watching it again needs of it.
#pragma once
#include <string>

#include "songs/lane_order.h"

struct PlayRecord {
  long long Id = 0;         // the row's id; 0 before it is saved
  std::string PlayedAt;     // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::string ChartKey;     // ChartKeyOf the played notes
  std::string SongFile;     // the chart file's name, bytes as they are
  std::string Title;        // the song's title, bytes as they are (code page 932)
  int Difficulty = 0;       // 0 Basic, 1 Advanced, 2 Extreme
  int Level = 0;
  int Score = 0;
  int PerfectCount = 0;
  int GoodCount = 0;
  int MissCount = 0;
  int MaxCombo = 0;
  std::string Rank;         // "S", "A", "B" or "C"
  int SoundOffset = 0;      // ms, as the player had it
  std::string GameVersion;
  int Frames = 0;           // the play frame that ended the play
  std::string Replay;       // PackReplay of the play's lane events
  LaneChoice Lanes;         // the lane order it was played with; "off" for a play from before them
};

// A play's replay as watching it needs it.
struct PlayReplay {
  int Frames = 0;      // the play frame that ended the play
  std::string Replay;  // PackReplay of the play's lane events
  LaneChoice Lanes;    // the lane order it was played with
};
