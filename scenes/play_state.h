// The state of a play: the note slots of the timeline, the lane marks, score and counters, and
// the play's timing values. One instance each, reused by every play.
#pragma once
#include "songs/lane_order.h"
#include "songs/play_rules.h"
#include "songs/practice_part.h"
#include "songs/song_record.h"

struct PlayStateData {
  int NoteY[MaxChartNotes];          // the note's height; its picture is drawn 10 px above it
  int NewestNote = -1;               // the most recently spawned slot; -1 before the first
  int FrameCounter = 0;              // the timeline's frame number
  bool NoteActive[MaxChartNotes];    // spawned and not yet graded or lost
  int NoteFrame[MaxChartNotes];      // the timeline frame at which the slot's note spawns
  int NoteLane[MaxChartNotes];       // the lane the slot's note is played in
  int ChartLane[MaxChartNotes];      // the slot's lane as the chart gives it (the chart key's)
  LaneChoice Lanes;                  // the lane order that took NoteLane from ChartLane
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

// The lane order of a new play: the player's, PlayerSettings.Play.Lanes, with a fresh seed for
// random and S-random (0 for the others).
LaneChoice NewPlayLanes();
// The timeline of song's notes at difficulty before its first frame, its notes in the lanes that
// lanes gives them: no note spawned, no mark, every counter 0.
void StartTimeline(PlayStateData& play, const SongRecord& song, int difficulty, const LaneChoice& lanes);
// Puts play's notes of the slots set so far (NoteFrame, ChartLane, NoteCount) in the lanes that
// lanes gives them; StartTimeline calls it.
void OrderTimelineLanes(PlayStateData& play, const LaneChoice& lanes);
// Sets the timeline, marks and counters for a play of song at PlayDifficulty (StartTimeline), its
// notes in the lanes that lanes gives them (a replay passes its play's), its input and timing
// fresh.
void PreparePlay(const SongRecord& song, const LaneChoice& lanes = NewPlayLanes());

// A practice play: its part and the sound of the song at its rate. On only between
// PreparePracticePlay and the next PreparePlay.
struct PracticePlayData {
  bool On = false;
  PracticePart Part;
  int SoundHandle = -1;  // the stretched sound; -1: none (the play runs silent)
};
extern PracticePlayData Practice;

// The practice notes of song's difficulty for choice (songs/practice_part.h); Problem says why
// there are none.
PracticePart PracticePartOf(const SongRecord& song, int difficulty, const PracticeChoice& choice);
// As PreparePlay, for a practice play of part (its Problem unset) of song at PlayDifficulty: the
// timeline holds the part's notes at their practice frames, and the play's sound is soundHandle.
void PreparePracticePlay(const SongRecord& song, const PracticePart& part, int soundHandle,
                         const LaneChoice& lanes = NewPlayLanes());
// Where a practice play's sound stands playMs into the play, in ms of its stretched sound (the
// player's sound offset taken in, as a song's), lap by lap; below 0 before it starts.
double PracticeSoundMs(const PracticePart& part, int musicDelay, double playMs);
// True once a practice play is over: playMs past its last lap's end point by the lead-in's length.
bool PracticeOver(const PracticePart& part, double playMs);
