// Reading Standard MIDI Files (format 0 and 1) for the chart importer: each track's name and
// notes, with times in seconds from the file's tempo map.
#pragma once
#include <string>
#include <vector>

struct MidiNote {
  double Seconds;     // when the note starts
  double Beats;       // the same moment in quarter notes from the start
  double EndSeconds;  // when it stops: its note-off, or the end of its track
  double EndBeats;
  int Pitch;       // 0..127
  int Velocity;    // 1..127
  int Channel;     // 1..16
  int Program;     // the channel's General MIDI program, 0..127; -1 where the file sets none
};

struct MidiTrack {
  std::string Name;  // from the track's first name event; empty if it has none
  std::vector<MidiNote> Notes;  // in time order
  int Channel = 0;  // a track made of one channel of a file's only track; 0: a track of the file
};

struct MidiFile {
  // The sequence's name: the first track's name in a format 0 file, or in a format 1 file whose
  // first track holds no notes (there a first track with notes is named for its instrument).
  std::string SequenceName;
  std::vector<MidiTrack> Tracks;
  // Seconds per quarter note at a moment given in beats (the tempo map; 120 BPM until the first
  // tempo event).
  std::vector<std::pair<double, double>> Tempos;  // (beat, seconds per beat), in beat order
  double SecondsPerBeatAt(double beat) const;
};

// Reads the file at path. False, with a reason in error, for a file that is no MIDI file or
// is cut short; nothing is read past the data the file holds.
bool ReadMidiFile(const std::string& path, MidiFile& midi, std::string& error);
