// Practice on a part of a chart: which notes a practice play meets and when, from a start point,
// to an end point, at a rate, looped or not; the rates there are; and the chart's density over
// the song for the practice screen's picture. Pure: no files, no clock.
#pragma once
#include <cmath>
#include <vector>

// The rates a part is practised at: 0.5 (half as fast) to 1.5, in steps of 0.05.
constexpr double SlowestRate = 0.5;
constexpr double FastestRate = 1.5;
constexpr double RateStep = 0.05;
// Whether rate is one of those (to a millionth of a step).
inline bool IsPracticeRate(double rate) {
  const double steps = rate / RateStep;
  return rate >= SlowestRate - 1e-9 && rate <= FastestRate + 1e-9 && std::fabs(steps - std::round(steps)) < 1e-6;
}

// A play begins this long before the part's first note, so its notes have time to fall in.
constexpr double PracticeLeadInMs = 2000;
// A looped part is played at most this many times, and never past MaxChartNotes notes in all.
constexpr int MostPracticeLaps = 50;

// What the player chose: the part from StartMs to EndMs on the chart's timeline (the ms of its
// note times), the rate, and whether the part is played again and again.
struct PracticeChoice {
  double StartMs = 0;
  double EndMs = 0;
  double Rate = 1;
  bool Loop = false;
};

// One note of a practice play.
struct PracticeNote {
  double Ms;  // on the practice play's timeline: ms from its first frame, at the rate
  int Lane;
  int Entry;  // the chart's entry it plays
};

// A practice play. The chart time heard at play time p, in lap k, is BeginMs + p * Rate - k *
// (EndMs - StartMs); ChartMsAt says it.
struct PracticePart {
  PracticeChoice Choice;
  std::vector<PracticeNote> Notes;  // lap after lap, each in the chart's order; empty on a problem
  double BeginMs = 0;   // the chart time the play's first frame stands at: the lead-in before the first note
  double FirstLapMs = 0;  // play time of the start point, where the first lap begins
  double LapMs = 0;     // play time of one lap: (EndMs - StartMs) / Rate
  int Laps = 0;         // 1 without loop
  const char* Problem = nullptr;  // why there is nothing to play, one line; nullptr where there is
};

// The practice play of a difficulty's notes (noteMs[i] and lanes[i] the chart's entry i, in its
// order) for choice. Its notes are those from the start point on and up to the end point (with
// loop the end point is the next lap's start, so a note on it is left out and never met twice),
// at (t - BeginMs) / Rate, the play beginning PracticeLeadInMs before the first of them. With loop,
// the part again after the end each lap, as many laps as MostPracticeLaps and MaxChartNotes allow.
// Problem set where the start point is not before the end point, the rate is no practice rate
// or the part holds no notes.
PracticePart MakePracticePart(const std::vector<double>& noteMs, const std::vector<int>& lanes,
                              const PracticeChoice& choice);

// The chart time heard at playMs of part's play: before the first lap as from BeginMs, during a
// lap within the part, after the last lap going on from the end point.
double ChartMsAt(const PracticePart& part, double playMs);

// Where part's play begins its sound, in ms of the song's sound at the part's rate (the stretched
// sound's own timeline): the chart time BeginMs less the music delay (the chart time the sound
// starts at), over the rate. Below 0 where the sound starts that much after the play does.
double PracticeSoundFromMs(const PracticePart& part, double musicDelayMs);

// The chart's notes a second over the song, for the density picture: songMs cut into bins of
// songMs / bins each, a bin's value the notes in it over its seconds. A note before 0 counts in
// the first bin, one at or past songMs in the last. Empty for no bins or a song of no length.
std::vector<double> NoteDensity(const std::vector<double>& noteMs, double songMs, int bins);

// The charts carry no tempo (a note is a time and a lane, nothing more), so there are no bars to
// set points by: the practice screen sets them in seconds.
