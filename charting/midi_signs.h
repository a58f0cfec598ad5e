// What a MIDI track says of the part it plays, apart from how often it is on top: its name, its
// General MIDI instrument, its register, whether it plays chord figures, and whether it doubles
// another track. The chart importer weighs these to find the tune. Needs midi_file, and
// bytes_as_text for names as text.
#pragma once
#include <string>
#include <vector>

#include "charting/midi_file.h"

constexpr int DrumChannel = 10;  // General MIDI's percussion channel
constexpr int LowestTunePitch = 48;  // C3: a line mostly below it is a bass line
// A note that stops this soon after another starts is no longer held over it: legato playing
// overlaps the next note a little.
constexpr double HeldToleranceSeconds = 0.05;

// A note that can belong to a tune: not a drum, in the pitch range chosen.
inline bool Melodic(const MidiNote& note, int lowestPitch, int highestPitch) {
  return note.Channel != DrumChannel && note.Pitch >= lowestPitch && note.Pitch <= highestPitch;
}

// A track's name as a musician reads it.
enum class NameSign { None, Melody, Accompaniment, Bass, Drums };
struct TrackName {
  NameSign Sign = NameSign::None;
  const char* Word = "";  // the sign's word for the chart author: "Melody", "Lead", "Acc", "Bass", "Drums"...
};
// A melody's names in several languages ("Melody 1", "Melody-2", "Lead", "Vocal", "Solo", "Main",
// "Theme", "Tune", メロディ, 主旋律 and the like), accompaniment's ("Acc", "Chords", "Pad",
// "Rhythm", 伴奏...), the bass's ("Bass", ベース...) and the drums' ("Drums", "Drum Kit", "Kit",
// "Perc.", "Percussion", "Kick", ドラム, パーカッション...; not "Steel Drums" or "Perc Organ",
// pitched instruments). A drum name says drums whatever else it says ("Bass Drum"); a name with a
// bass or accompaniment word is not a melody's. name as in the file: UTF-8, else Shift-JIS.
TrackName NameOf(const std::string& name);

enum class Instrument { Other, Bass, Pad, Effects };
// The General MIDI family of a program, 0..127 (-1: none set).
Instrument InstrumentOf(int program);

enum class Figures { None, Arpeggios, Chords };

struct TrackSigns {
  int Notes = 0;  // melodic notes
  TrackName Name;
  Instrument Family = Instrument::Other;  // of the program most of its notes play on
  bool BassRegister = false;              // most of its notes below C3
  // Most of its busy bars are chord notes over and over: a few pitch classes, each several
  // times, hardly ever a step between two notes. Chords when most of those notes start with
  // another, else arpeggios.
  Figures Figure = Figures::None;
  // It seldom plays one note at a time (two thirds of its notes start with another or under one
  // still held), and the top of its chords leaps more than it steps: an accompaniment, where a
  // tune in chords (a melody in thirds, a pianist's right hand) keeps a line on top.
  bool ChordsWithoutALine = false;
};

TrackSigns SignsOf(const MidiTrack& track, int lowestPitch, int highestPitch);

// The tracks, of those given, that double others: most of their line's notes (80%; of notes that
// start together the highest) start with a note of another's line (within 30 ms) of the same
// pitch class: the same line played by another instrument or an octave away, or a line that
// doubles the tune as it passes from track to track. Tracks that double each other count as one: of two the one with more notes stays,
// else the earlier. Each with the tracks it doubles, in file order; at most the 64 tracks with
// the most notes are compared.
struct Doubling {
  int Track;
  std::vector<int> Originals;
};
std::vector<Doubling> Doublings(const MidiFile& midi, const std::vector<int>& tracks, int lowestPitch,
                                int highestPitch);
