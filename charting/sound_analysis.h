// What a song's sound says to a chart maker, found with aubio: its onsets (how strong, what
// pitch, how bright), its beats, and where it is heard at all. Fed a block of mono samples at a
// time, so a long song costs the memory of its onsets and a few numbers a hop.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct SoundOnset {
  double Seconds = 0;   // where it starts in the sound
  float Strength = 0;   // how sudden and loud, against the song's other onsets
  float Pitch = 0;      // the MIDI pitch that follows it, to a semitone; 0 where none is clear
  float Centroid = 0;   // the brightness of its sound, in Hz: low for a kick, high for a hi-hat
  float Low = 0;        // how much the low band (kick, bass) rises at it, against the median onset's
};

struct SoundHeard {
  std::vector<SoundOnset> Onsets;  // in time order; none where the song is silent
  std::vector<double> Beats;       // the beat grid, in seconds, in time order
  double FirstSound = -1;          // where the song is first heard; -1 where it never is
  double LastSound = -1;
  double Seconds = 0;              // the sound's length fed
};

struct SoundAnalysisState;

// One analysis of one sound.
struct SoundAnalysis {
  std::unique_ptr<SoundAnalysisState> State;
  // method is aubio's onset function ("specflux", "hfc", "complex", "energy"...).
  SoundAnalysis(int rate, const std::string& method);
  ~SoundAnalysis();
};

// Feeds the next count mono samples.
void FeedSound(SoundAnalysis& analysis, const float* samples, size_t count);

// What was heard in all the samples fed.
SoundHeard FinishSound(SoundAnalysis& analysis);
