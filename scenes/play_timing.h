// How early or late each grade of a play was pressed, in milliseconds, and what the result
// screen's timing page says of them. Negative is early, positive late.
#pragma once
#include "songs/play_rules.h"
#include "songs/song_record.h"

struct HitTiming {
  double ErrorMs = 0;  // from the middle of the PERFECT window
  int Frame = 0;       // the play frame of the press
  Grade Grading = GradeNone;
};

struct PlayTimingData {
  HitTiming Hits[MaxChartNotes];  // every grade of the play, in play order
  int HitCount = 0;
};
extern PlayTimingData PlayTiming;

// The error of a press that graded a note at height y: the frames from the PERFECT middle,
// moved earlier by pressAgeMs (how long before the frame read it the key went down; -1 unknown),
// which counts for at most one frame.
double TimingErrorMs(int y, int pressAgeMs);
// The window edges on that scale: a press inside them can grade PERFECT, or GOOD.
double PerfectEarlyEdgeMs();
double PerfectLateEdgeMs();
double GoodEarlyEdgeMs();
double GoodLateEdgeMs();

// Empties the table for a new play.
void ResetPlayTiming();
// Writes down a grade: the note at height y graded in this play frame, by the lane's press.
void RecordHitTiming(int y, int lane, Grade grade);

struct TimingSummary {
  int Early = 0;        // errors below 0
  int Late = 0;         // errors above 0
  double MeanMs = 0;    // 0 without hits
  double SpreadMs = 0;  // the standard deviation; 0 below two hits
};
TimingSummary SummariseTiming();
