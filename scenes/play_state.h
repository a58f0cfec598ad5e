// The state of a play: the note slots of the timeline, the lane marks, score and counters, and
// the play's timing values. One instance each, reused by every play.
#pragma once
#include "songs/play_rules.h"
#include "songs/song_record.h"

struct PlayStateData {
  int NoteY[MaxChartNotes];          // the note's height; its picture is drawn 10 px above it
  int NewestNote = -1;               // the most recently spawned slot; -1 before the first
  int FrameCounter = 0;              // the timeline's frame number
  bool NoteActive[MaxChartNotes];    // spawned and not yet graded or lost
  int NoteFrame[MaxChartNotes];      // the timeline frame at which the slot's note spawns
  int NoteLane[MaxChartNotes];       // the slot's lane as the chart gives it
  int NoteCount = 0;                 // notes of the played difficulty
  Grade LaneMark[LaneCount];         // by lane - 1: the lane's last grade while its mark shows
  int Score = 0;
  int Combo = 0;
  int MaxCombo = 0;
  int PerfectCount = 0;
  int GoodCount = 0;
  int MissCount = 0;
};
extern PlayStateData PlayState;

extern double PlayStartTime;          // the clock at the first play frame
extern bool MusicStarted;             // the song's sound has been started in this play
extern bool AwaitingFirstPlayFrame;   // true until the first play frame takes PlayStartTime
extern double LaneHitTime[LaneCount]; // by lane - 1: the clock at the lane's last grade

// The timeline of song's notes at difficulty, as the chart has their lanes, before its first
// frame: no note spawned, no mark, every counter 0.
void StartTimeline(PlayStateData& play, const SongRecord& song, int difficulty);
// Sets the timeline, marks and counters for a play of song at PlayDifficulty, its input and
// timing fresh.
void PreparePlay(const SongRecord& song);
