// Reading Standard MIDI Files (format 0 and 1) for the chart importer: each track's name and
// notes, with times in seconds from the file's tempo map.
#pragma once
#include <string>
#include <vector>

struct MidiNote {
  double seconds;     // when the note starts
  double beats;       // the same moment in quarter notes from the start
  double endSeconds;  // when it stops: its note-off, or the end of its track
  double endBeats;
  int pitch;       // 0..127
  int velocity;    // 1..127
  int channel;     // 1..16
};

struct MidiTrack {
  std::string name;  // from the track's first name event; empty if it has none
  std::vector<MidiNote> notes;  // in time order
};

struct MidiFile {
  std::vector<MidiTrack> tracks;
  // Seconds per quarter note at a moment given in beats (the tempo map; 120 BPM until the first
  // tempo event).
  std::vector<std::pair<double, double>> tempos;  // (beat, seconds per beat), in beat order
  double SecondsPerBeatAt(double beat) const;
};

// Reads the file at path. False, with a reason in error, for a file that is no MIDI file or
// is cut short; nothing is read past the data the file holds.
bool ReadMidiFile(const std::string& path, MidiFile& midi, std::string& error);
