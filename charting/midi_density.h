// How many notes each difficulty of an imported chart gets, and which: the densest passages are
// thinned first, and the notes on the strongest beats stay longest. Needs nothing else.
#pragma once
#include <vector>

// Notes a second that Basic, Advanced and Extreme aim at over the charted span.
constexpr double TargetNotesPerSecond[3] = {1.5, 3.0, 5.0};

// The note counts for Basic, Advanced and Extreme: each near its target over spanSeconds, never
// more than available or the game's 600, and each at most three quarters of the next harder
// (Basic at most 0.6 of Advanced) so that the difficulties stay apart on long songs. At least 1.
void TargetCounts(int available, double spanSeconds, int counts[3]);

// How strongly a moment falls on the beat, from 0 (off the sixteenth grid) through sixteenth,
// eighth, beat and half bar to 5 (a bar's first beat, counting four beats a bar from beat 0).
int MetricStrength(double beats);

// The order in which notes leave as a chart is thinned. beats are the notes' moments, in time
// order; weights say which note of a pair equally crowded stays (the higher). Each note's rank:
// the notes of rank below K are the K to keep, for any K. The note whose nearer neighbour is
// closest (to a 24th of a beat) leaves first; of equally crowded notes the lightest, then the
// one whose farther neighbour is closest (a steady stream loses every other note), then in an
// order that spreads the notes kept of a kind evenly over the song. Notes marked in lastToLeave
// (when given) leave only after every other: those others stay longest where the marked are
// farthest apart.
std::vector<int> KeepRanks(const std::vector<double>& beats, const std::vector<int>& weights,
                           const std::vector<bool>& lastToLeave = {});
