// Turning a song's MIDI file into a chart: the melody's top voice (and the drums, when asked or
// when they start before it) becomes notes on nine lanes at three difficulties of rising density,
// timed so that each note is at the middle of its PERFECT window when its sound is heard; where
// the melody is far too sparse, the drums and the parts after it fill in where it rests.
#pragma once
#include <string>
#include <vector>

#include "charting/midi_file.h"

struct MidiImportOptions {
  std::string Title;                    // UTF-8, one line; written to the chart in code page 932
  std::vector<std::string> Tracks;      // track names (or 1-based numbers); empty: the tracks
                                        // named as the melody, else those found to hold the tune
  int LowestPitch = 0;                  // only notes in this pitch range
  int HighestPitch = 127;
  double LeadInMs = 0;                  // where MIDI time 0 falls in the MP3, in ms
  double OnsetMs = -1;                  // >= 0: where the song's first note (of any track) is
                                        // heard in the MP3, in ms; sets the lead-in
  double LatencyMs = 12;                // the audio output's delay, in ms
  double GapBeats[3] = {-1, -1, -1};    // >= 0: the least spacing of notes per difficulty, in
                                        // beats; below 0: thinned to each difficulty's density
  int Drums = -1;                       // 1: chart the drums (channel 10, tracks named so) too;
                                        // 0: never; -1: when the melody starts a second or more
                                        // after them, or to fill in
  int Levels[3] = {0, 0, 0};            // 0: worked out from the density
  // Only the part of the song heard from FromSeconds to ToSeconds of its MP3 (MIDI time plus
  // the lead-in), for the MP3 cut at those points: the chart's times count from FromSeconds.
  double FromSeconds = 0;
  double ToSeconds = -1;                // below 0: to the end
};

// The title a chart gets unless one is given: the file's sequence name, else the file's name
// without its extension (fromSequenceName, when given, says which). UTF-8 text on one line, of
// at most 200 bytes.
std::string MidiTitle(const MidiFile& midi, const std::string& path, bool* fromSequenceName = nullptr);

// The chart text, or an empty string with a one-line reason in error. report, when given, gets
// lines for the chart author: the tracks taken and left out and why, what filled in and why, the
// note counts, and a warning where the game's 600 notes leave a long song's harder difficulties
// under 2 a second.
std::string ImportMidiChart(const MidiFile& midi, const MidiImportOptions& options,
                            std::string& error, std::vector<std::string>* report = nullptr);
