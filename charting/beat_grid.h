// A song's beat grid, fitted to its onsets: each stretch of one tempo (as the beat tracker hears
// it held) gets the steady beat length and phase that put the most onset strength on its beats,
// or half a beat on where the low band says that is the beat.
// Needs nothing else.
#pragma once
#include <vector>

// The beats in seconds, in time order: a moment as beats from the first, and back. Before the
// first beat and after the last, the nearest beat's length goes on. At least two beats.
struct BeatGrid {
  std::vector<double> Beats;
  double BeatsAt(double seconds) const;
  double SecondsAt(double beats) const;
  double TypicalBeat() const;  // the median beat's length
};

// An onset the grid is fitted to: where, and how much it counts.
struct GridOnset {
  double Seconds = 0;
  double Weight = 0;
  double Low = 0;  // how much it counts in choosing the beat from the off-beat: its low band's rise
};

// The grid fitted to onsets (time order) from the beats a tracker found (time order, rough in
// tempo and phase), from about firstSound to lastSound; with under four tracked beats, 120 a
// minute from the first sound.
BeatGrid FitBeatGrid(const std::vector<double>& tracked, const std::vector<GridOnset>& onsets,
                     double firstSound, double lastSound);
