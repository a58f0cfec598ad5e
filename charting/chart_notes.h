// What every chart maker shares once its reader has found the notes: a note's written time and
// frame, one note a frame, lanes from pitches, each difficulty thinned to its count, the music
// delay and the chart text. Needs play_rules and midi_density.
#pragma once
#include <string>
#include <vector>

// A note a chart could hold.
struct ChartNote {
  double Seconds = 0;  // chart time, as written
  double Beats = 0;    // its moment on the song's beat grid
  int Frame = 0;       // the frame the game spawns it on
  int Pitch = 0;
  int Drum = 0;        // 0 for a note of a tune; a drum hit's kind (1 kick, 2 snare, 3 hi-hat)
  int Importance = 0;  // of two notes on one frame the higher stays
  bool Filler = false; // filling in where what the chart follows leaves it short
  std::string Time;    // as written
  int Lane = 0;
};

// value with digits decimals; a value a hair below zero reads as zero, not "-0.000".
std::string FixedText(double value, int digits);
// text on one line, with no control characters, trimmed.
std::string OneLineText(std::string text);

// The note for a sound at seconds of the chart's timeline, written to the millisecond and on the
// frame the game reads that written time as; false where the play could not show it (before its
// first frame, or never).
bool NoteAt(double seconds, ChartNote& note);

// notes, in frame order, with at most one a frame: of the notes on one frame the one followed
// before one filling in, then the most important, then the first.
void KeepOnePerFrame(std::vector<ChartNote>& notes);

// The lane of pitch, one of pitches (distinct, low to high): pitches spread over lanes 1 to
// lanes, low to high; a single pitch takes the middle lane.
int LaneOfPitch(const std::vector<int>& pitches, int pitch, int lanes);

// The music delay in whole ms that puts a note's PERFECT middle on its sound, heard latencyMs
// after it is played, for a song whose chart time 0 lies leadInMs into its sound; shiftSeconds
// gets what the delay (never below 0) could not take, to be added to every note's time.
int MusicDelayMs(double latencyMs, double leadInMs, double& shiftSeconds);

// For each difficulty, which of notes (in time order) it keeps: thinned to counts[d] notes, the
// densest passages first, notes on strong beats and important notes kept longest; notes not
// Filler leave after every Filler one.
void ThinToCounts(const std::vector<ChartNote>& notes, const int counts[3], std::vector<bool> kept[3]);

// Density to level: about one level per notes-a-second, 1 to 10.
int LevelOfDensity(double notesPerSecond);

// The chart file's text: title (UTF-8, written in code page 932 on one line), the levels, the
// delay, notes (UTF-8 lines, each ending in "\n", written in code page 932 where the game reads
// none of it: between the delay and BASIC; a line that reads BASIC is left out), and each
// difficulty's lines of "TIME,LANE".
std::string ChartText(const std::string& title, const int levels[3], int delayMs,
                      const std::string sections[3], const std::string& notes = "");

// Moves notes (one difficulty's, in frame order, each on the lane it would take) so that no lane
// gets two notes less than leastFrames apart, and, where more than four notes, no lane holds
// more than a quarter of them: a note that can't stay goes to the nearest lane that can take it.
void SpreadLanes(std::vector<ChartNote>& notes, int leastFrames);
