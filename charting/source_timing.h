// Beats to milliseconds for the charts that count in beats (StepMania, BMS, bmson): tempo
// changes, stops after a beat's notes and delays before them, summed exactly in doubles.
// Needs nothing but the standard library.
#pragma once
#include <string>
#include <vector>

struct TempoChange {
  double Beat = 0;
  double Bpm = 0;
};

// A pause in the chart's time at Beat: Ms, plus Beats at the tempo there (BMS and bmson count
// stops in beats). A stop (BeforeNotes false) comes after the notes on its beat; a delay before.
struct BeatPause {
  double Beat = 0;
  double Ms = 0;
  double Beats = 0;
  bool BeforeNotes = false;
};

// Each beat of beats as ms, beat 0 at zeroMs: tempos (any order; the first in beat order holds
// before its beat too) and pauses (any order; at one beat a tempo change comes first). False
// with one line in error where there is no tempo, a tempo is not above 0, a pause is below 0, or
// a beat is not finite. backwards: tempos and pauses below 0 (not 0) are taken, time running
// back through them (StepMania's old way of warping, whose reader says which notes it skips).
bool BeatsToMs(std::vector<TempoChange> tempos, std::vector<BeatPause> pauses, double zeroMs,
               const std::vector<double>& beats, std::vector<double>& ms, std::string& error,
               bool backwards = false);
