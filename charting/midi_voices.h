// Finding what a chart should follow in a MIDI file: the tracks that carry the tune, the notes
// of its top voice, the part that comes next, and the drum hits. Needs midi_file and
// midi_signs, and bytes_as_text for names as text.
#pragma once
#include <string>
#include <vector>

#include "charting/midi_file.h"
#include "charting/midi_signs.h"

// A track with fewer melodic notes than this can't carry a tune, unless no track can.
constexpr int LeastTuneNotes = 24;

enum DrumKind { NotCharted, Kick, Snare, HiHat };  // HiHat: hats, cymbals and shakers alike
DrumKind DrumKindOf(int pitch);

struct MelodyChoice {
  std::vector<int> Tracks;  // 0-based, in file order; empty when no track has a melodic note
  // The tracks named as drums (Drums, Perc, Kit, ドラム...), which are drums whatever their
  // channel, unless the chart author names one for the tune; in file order.
  std::vector<int> Drums;
  std::string Why;          // one line: the tracks taken and why, and those left out and why
};

// A file whose notes are all in one track (format 0) as one track for each channel: the parts a
// musician wrote, each with its own signs. False, with parts untouched, for any other file.
bool SplitIntoChannels(const MidiFile& midi, MidiFile& parts);

// The melody's tracks. With names (track names, as in the file or as UTF-8 text, or 1-based
// numbers) the tracks they name. Else every track named as a melody ("Melody 1", "Lead",
// メロディ...) unless those are nearly silent. Else, of the tracks that could be a tune (not a
// bass, pad or sound effect by instrument or register, not named as accompaniment, not playing
// chord figures, not doubling another track: signs that count only while another track is
// left), the one that is the highest sounding voice for the longest time, with any other that
// is on top for a tenth of the song mostly where the taken ones rest (a tune handed from one
// instrument to another). Drum-channel notes and tracks named as drums never count. The one
// track of a format 0 file is named for the song, never as drums.
MelodyChoice ChooseMelodyTracks(const MidiFile& midi, const std::vector<std::string>& names,
                                int lowestPitch, int highestPitch);

// The notes of tracks (pitches in the range, not on the drum channel) that are the highest
// sounding when they start: of a chord its top note, and nothing under a note still held. In
// time order.
std::vector<MidiNote> TopVoice(const MidiFile& midi, const std::vector<int>& tracks,
                               int lowestPitch, int highestPitch);

// The part that comes after those taken (the tune's tracks, and parts taken after it), for a
// chart to fill in with where the tune leaves it short: of the tracks that could carry a tune,
// other than those taken and those that copy them, the ones the same signs take as the tune, with
// Why saying which and why ("track 4 \"Piano\" (on top 80% of the time)"). Empty when there are
// none. Drums are never among them.
MelodyChoice NextPart(const MidiFile& midi, const std::vector<int>& taken, int lowestPitch, int highestPitch);

// Every charted drum hit (DrumKindOf) of the drum channel and of the drum tracks given, whatever
// their channel, in time order; and where they are for the chart author: "MIDI channel 10",
// "track 3 \"Drums\"", "tracks 3, 4" or both ("" without hits).
struct DrumPart {
  std::vector<MidiNote> Hits;
  std::string From;
};
DrumPart DrumHits(const MidiFile& midi, const std::vector<int>& drumTracks);
