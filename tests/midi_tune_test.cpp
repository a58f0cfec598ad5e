// Finding the tune as a musician would: arrangements the tests write themselves, each with a
// written melody and the parts that mislead (arpeggios above it, a bass on top where it rests,
// the tune taking turns on three tracks, a pad doubling it an octave up), with their tracks
// named, with instruments only, and bare; and what track names say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp932.h"
#include "tests/chart_import_folder.h"
#include "tests/midi_writer.h"
#include "charting/midi_density.h"
#include "charting/midi_file.h"
#include "charting/midi_import.h"
#include "charting/midi_signs.h"
#include "charting/midi_voices.h"

namespace {

constexpr uint32_t Bar = 4 * Ppq;
constexpr int Bars = 33;  // the song plays bars 1 to 32, a second each
// Lively enough that the melody alone gives every difficulty half the notes its density allows or
// more, so the chart fills in from no other part.
constexpr int Bpm = 240;
double SecondsAt(uint32_t tick) { return tick * 60.0 / Bpm / Ppq; }

// A step of a phrase: its beat in the phrase, its length in beats, its degree of C major from C4.
struct Step {
  double Beat, Beats;
  int Degree;
};
const std::vector<Step> PhraseA = {
    {0, 1, 2},    {1, .5, 3},   {1.5, .5, 4}, {2, 1, 5},   {3, 1, 4},  // bar 1
    {4, .5, 3},   {4.5, .5, 2}, {5, .5, 1},   {5.5, .5, 2}, {6, 1, 3},  {7, 1, 1},
    {8, 1.5, 2},  {9.5, .5, 4}, {10, 1, 7},   {11, 1, 6},
    {12, 2, 7}};  // and two beats' rest
const std::vector<Step> PhraseB = {
    {0, .5, 4},   {.5, .5, 5},  {1, 1, 6},    {2, .5, 7},  {2.5, .5, 8}, {3, 1, 9},
    {4, 1, 8},    {5, .5, 7},   {5.5, .5, 6}, {6, 2, 5},
    {8, .5, 6},   {8.5, .5, 5}, {9, .5, 4},   {9.5, .5, 3}, {10, 1, 2},  {11, 1, 1},
    {12, 2, 0}};

int PitchOf(int degree) {
  const int major[] = {0, 2, 4, 5, 7, 9, 11};
  return 60 + major[degree % 7] + 12 * (degree / 7);
}

// The written melody from bar 1 on: phrases A and B in turn, each four bars long, or five with
// a bar of rest after it. Each phrase is given to voices[phrase % voices.size()].
void WriteMelody(std::vector<Part*> voices, int phraseBars, int lastBar = Bars) {
  for (int phrase = 0; 1 + (phrase + 1) * phraseBars <= lastBar; ++phrase) {
    const uint32_t start = (1 + phrase * phraseBars) * Bar;
    for (const Step& step : phrase % 2 ? PhraseB : PhraseA)
      voices[phrase % voices.size()]->Notes.push_back(
          {start + uint32_t(step.Beat * Ppq), uint32_t(step.Beats * Ppq), PitchOf(step.Degree)});
  }
}

const int Roots[] = {0, 5, 7, 9};  // C, F, G, A minor: a chord a bar

// Broken chords in sixteenths an octave above the melody's middle, each note ringing an eighth.
Part Arpeggios(int fromBar, int toBar) {
  Part part{"Acc 1", 2, {}, 0};
  for (int bar = fromBar; bar < toBar; ++bar) {
    const int root = 72 + Roots[bar % 4];
    const int third = root + (bar % 4 == 3 ? 3 : 4);
    const int chord[] = {root, third, root + 7, root + 12};
    const int figure[] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 1};
    for (int i = 0; i < 16; ++i) part.Notes.push_back({bar * Bar + i * Ppq / 4, Ppq / 2, chord[figure[i]]});
  }
  return part;
}

// Held triads, two a bar, below the melody.
Part Chords() {
  Part part{"Strings", 3, {}, 48};
  for (int bar = 1; bar < Bars; ++bar)
    for (uint32_t half : {0u, 2u * Ppq}) {
      const int root = 48 + Roots[bar % 4];
      for (int interval : {0, bar % 4 == 3 ? 3 : 4, 7}) part.Notes.push_back({bar * Bar + half, 2 * Ppq, root + interval});
    }
  return part;
}

// Roots in eighths, in the second octave, under everything and on through the melody's rests.
Part Bass() {
  Part part{"Bass", 4, {}, 33};
  for (int bar = 1; bar < Bars; ++bar)
    for (uint32_t tick = 0; tick < Bar; tick += Ppq / 2) part.Notes.push_back({bar * Bar + tick, Ppq / 2, 36 + Roots[bar % 4]});
  return part;
}

// The melody's notes from bar fromBar on, an octave up.
Part Doubling(const std::vector<Note>& melody, int fromBar) {
  Part part{"Pad", 5, {}, 89};
  for (const Note& n : melody)
    if (n.Tick >= fromBar * Bar) part.Notes.push_back({n.Tick, n.Length, n.Pitch + 12});
  return part;
}

// Tracks named, with their instruments only, bare, or every part in one track of a format 0
// file with its instruments (its channels the only sign of its parts).
enum Dressing { Named, InstrumentsOnly, Bare, OneTrack };
const char* const DressingNames[] = {"named", "instruments only", "bare", "in one track"};

std::string FileOf(const std::vector<Part>& parts, Dressing dressing) {
  if (dressing == OneTrack) {
    std::vector<Event> events = {Name("Song"), Tempo(0, Bpm)};
    for (const Part& part : parts) events.push_back(Program(0, part.Program, part.Channel));
    for (Event& e : NoteEvents(parts)) events.push_back(std::move(e));
    return Song({Track(events)}, 0);
  }
  std::vector<std::string> tracks = {Track({Name("Song"), Tempo(0, Bpm)})};
  for (const Part& part : parts) {
    std::vector<Event> events;
    if (dressing == Named) events.push_back(Name(part.Name));
    if (dressing != Bare) events.push_back(Program(0, part.Program, part.Channel));
    for (Event& e : NoteEvents({part})) events.push_back(std::move(e));
    tracks.push_back(Track(events));
  }
  return Song(tracks);
}

class MidiTuneTest : public ChartImportFolder {
 protected:
  MidiTuneTest() : ChartImportFolder("korundel-tune-") {}
};

struct Arrangement {
  const char* Name;
  std::vector<Part> Parts;
  std::vector<int> Melody;        // the parts the written melody is in
  std::string Signs[4];           // what standard error says, by dressing
};

std::vector<Arrangement> Arrangements() {
  std::vector<Arrangement> all;
  {
    Part melody{"Melody", 1, {}, 73};
    WriteMelody({&melody}, 4);
    all.push_back({"arpeggios above the melody", {melody, Arpeggios(1, Bars), Chords(), Bass()}, {0},
                   {"melody from track 2 \"Melody\" (named Melody)", "track 3 (arpeggios); track 4 (chords)",
                    "track 3 (arpeggios); track 4 (chords)", "channel 2 (arpeggios); channel 3 (chords)"}});
  }
  {
    // A bar's rest after each phrase, on three tracks in turn: the bass alone is on top longer
    // than any one of them.
    Part first{"Melody-1", 1, {}, 73}, second{"Melody-2", 6, {}, 68}, third{"Melody-3", 7, {}, 71};
    WriteMelody({&first, &second, &third}, 5);
    all.push_back({"a bass on top while the melody rests", {first, second, third, Bass()}, {0, 1, 2},
                   {"(named Melody)", "track 5 (a bass instrument)", "track 5 (bass register)",
                    "channel 4 (a bass instrument)"}});
  }
  {
    Part first{"Melody 1", 1, {}, 73}, second{"Melody-2", 6, {}, 68}, third{"Melody3", 7, {}, 71};
    WriteMelody({&first, &second, &third}, 4);
    all.push_back({"a melody taking turns on three tracks", {first, second, third, Chords(), Bass()}, {0, 1, 2},
                   {"melody from track 2 \"Melody 1\", track 3 \"Melody-2\" and track 4 \"Melody3\" (named Melody)",
                    "melody from track 2 (on top", "; track 5 (chords)", "; channel 3 (chords)"}});
  }
  {
    Part melody{"Melody", 1, {}, 40};
    WriteMelody({&melody}, 4);
    all.push_back({"a pad doubling the melody an octave up", {melody, Doubling(melody.Notes, 17), Bass()}, {0},
                   {"(named Melody)", "track 3 (a pad)", "track 3 (doubles track 2)", "channel 5 (a pad)"}});
  }
  {
    Part first{"Melody 1", 1, {}, 73}, second{"Melody 2", 6, {}, 68}, third{"Melody 3", 7, {}, 71};
    WriteMelody({&first, &second, &third}, 4);
    std::vector<Note> tune = first.Notes;
    tune.insert(tune.end(), second.Notes.begin(), second.Notes.end());
    tune.insert(tune.end(), third.Notes.begin(), third.Notes.end());
    all.push_back({"all of them",
                   {first, second, third, Arpeggios(1, 17), Doubling(tune, 17), Chords(), Bass()}, {0, 1, 2},
                   {"(named Melody)", "track 6 (a pad)", "track 6 (doubles tracks 2, 3, 4)", "channel 5 (a pad)"}});
  }
  return all;
}

// The chart follows the written melody at every difficulty: each chart note is a melody note,
// at its time and on the lane its pitch gives, and at least 90% of the notes each difficulty's
// density allows are there. Whatever the tracks are called, or not.
TEST_F(MidiTuneTest, TheChartFollowsTheWrittenMelodyWhateverMisleads) {
  for (const Arrangement& arrangement : Arrangements()) {
    std::vector<Note> melody;
    for (int p : arrangement.Melody)
      melody.insert(melody.end(), arrangement.Parts[p].Notes.begin(), arrangement.Parts[p].Notes.end());
    std::sort(melody.begin(), melody.end(), [](const Note& a, const Note& b) { return a.Tick < b.Tick; });
    // Lanes as the importer spreads a tune's distinct pitches: ten here, over nine lanes.
    std::set<int> pitchSet;
    for (const Note& n : melody) pitchSet.insert(n.Pitch);
    const std::vector<int> pitches(pitchSet.begin(), pitchSet.end());
    ASSERT_EQ(10u, pitches.size());
    auto laneOf = [&](int pitch) {
      return 1 + int(std::lower_bound(pitches.begin(), pitches.end(), pitch) - pitches.begin()) * 9 / 10;
    };
    const double span = SecondsAt(melody.back().Tick) - SecondsAt(melody.front().Tick);
    int allowed[3];
    TargetCounts(int(melody.size()), span, allowed);
    // The melody's tracks, and in one track the melody's channels among the parts' channels.
    std::vector<int> tracks, channels;
    std::set<int> partChannels;
    for (const Part& part : arrangement.Parts) partChannels.insert(part.Channel);
    for (int p : arrangement.Melody) {
      tracks.push_back(p + 1);
      channels.push_back(int(std::distance(partChannels.begin(), partChannels.find(arrangement.Parts[p].Channel))));
    }
    std::sort(channels.begin(), channels.end());

    for (Dressing dressing : {Named, InstrumentsOnly, Bare, OneTrack}) {
      SCOPED_TRACE(std::string(arrangement.Name) + ", " + DressingNames[dressing]);
      const MidiFile midi = ReadMidi(FileOf(arrangement.Parts, dressing));
      MidiFile parts;
      EXPECT_EQ(dressing == OneTrack, SplitIntoChannels(midi, parts));
      const MelodyChoice choice = ChooseMelodyTracks(dressing == OneTrack ? parts : midi, {}, 0, 127);
      EXPECT_EQ(dressing == OneTrack ? channels : tracks, choice.Tracks) << choice.Why;
      EXPECT_NE(std::string::npos, choice.Why.find(arrangement.Signs[dressing])) << choice.Why;

      std::string error;
      std::vector<std::string> warnings;
      const auto record = ReadBack(ImportMidiChart(midi, {}, error), warnings);
      ASSERT_EQ("", error);
      EXPECT_EQ(std::vector<std::string>{}, warnings);
      for (int d = Basic; d <= Extreme; ++d) {
        int followed = 0;
        std::string foreign;  // the first chart note the melody doesn't play, and how many
        for (int i = 0; i < record->ChartCounts[d]; ++i) {
          const double time = record->ChartTimes[d][i];
          const auto note = std::find_if(melody.begin(), melody.end(), [&](const Note& n) {
            return std::abs(SecondsAt(n.Tick) - time) < 0.002;
          });
          if (note != melody.end() && laneOf(note->Pitch) == record->ChartLanes[d][i]) ++followed;
          else if (foreign.empty()) foreign = std::to_string(time) + " s on lane " + std::to_string(record->ChartLanes[d][i]);
        }
        EXPECT_EQ(record->ChartCounts[d], followed) << "difficulty " << d << ": notes the melody doesn't play, "
                                                    << "the first at " << foreign;
        EXPECT_GE(followed, 0.9 * allowed[d]) << "difficulty " << d << ": " << followed << " of "
                                              << allowed[d] << " melody notes";
      }
    }
  }
}

// Unison: the same notes on two instruments count as one track, the earlier.
TEST_F(MidiTuneTest, TracksPlayingTheSameNotesCountAsOne) {
  Part flute{"Flute", 1, {}, 73};
  WriteMelody({&flute}, 4);
  Part violin = flute;
  violin.Name = "Violin";
  violin.Program = 40;
  violin.Channel = 2;
  for (Dressing dressing : {Named, Bare}) {
    const MelodyChoice choice = ChooseMelodyTracks(ReadMidi(FileOf({flute, violin, Bass()}, dressing)), {}, 0, 127);
    EXPECT_EQ(std::vector<int>{1}, choice.Tracks) << choice.Why;
    EXPECT_NE(std::string::npos, choice.Why.find("track 3 (doubles track 2)")) << choice.Why;
  }
}

// A named melody wins unless it is nearly silent: a few notes in a long song don't carry it.
TEST_F(MidiTuneTest, ANearlySilentMelodyDoesNotLead) {
  Part flute{"Flute", 1, {}, 73};
  WriteMelody({&flute}, 4);
  Part melody{"Melody", 2, {}, 73};
  for (int i = 0; i < 30; ++i) melody.Notes.push_back({Bar + i * Ppq / 8, Ppq / 8, 90});  // a flourish
  const MelodyChoice choice = ChooseMelodyTracks(ReadMidi(FileOf({flute, melody, Bass()}, Named)), {}, 0, 127);
  EXPECT_EQ(std::vector<int>{1}, choice.Tracks) << choice.Why;
}

// A drum kit on a channel of its own: kick and snare on the beats, a ride cymbal between them.
Part Kit(const std::string& name, int channel) {
  Part part{name, channel, {}, 0};
  for (int bar = 1; bar < Bars; ++bar)
    for (uint32_t tick = 0; tick < Bar; tick += Ppq / 2)
      part.Notes.push_back({bar * Bar + tick, Ppq / 4, tick % Ppq ? 51 : tick % (2 * Ppq) ? 38 : 36});
  return part;
}

// A track named as drums is drums whatever its channel: never the tune, and its hits are charted
// as the drum channel's are. But the chart author may name it for the tune, and a format 0 file's
// one track is named for the song.
TEST_F(MidiTuneTest, ATrackNamedAsDrumsIsDrumsOnAnyChannel) {
  Part flute{"Flute", 1, {}, 73};
  WriteMelody({&flute}, 4);
  const MidiFile midi = ReadMidi(FileOf({flute, Kit("Drums", 2), Kit("Perc", 10), Bass()}, Named));
  MelodyChoice choice = ChooseMelodyTracks(midi, {}, 0, 127);
  EXPECT_EQ(std::vector<int>{1}, choice.Tracks) << choice.Why;
  EXPECT_EQ((std::vector<int>{2, 3}), choice.Drums);
  EXPECT_NE(std::string::npos, choice.Why.find("left out track 4 (drums); track 3 (named Drums)")) << choice.Why;
  const DrumPart drums = DrumHits(midi, choice.Drums);
  EXPECT_EQ(2u * 32 * 8, drums.Hits.size()) << "every hit of both kits";
  EXPECT_EQ("MIDI channel 10 and track 3 \"Drums\"", drums.From);
  EXPECT_EQ("track 3 \"Drums\"", DrumHits(ReadMidi(FileOf({flute, Kit("Drums", 2)}, Named)), {2}).From);

  choice = ChooseMelodyTracks(midi, {"Drums"}, 0, 127);
  EXPECT_EQ(std::vector<int>{2}, choice.Tracks) << "as the chart author chose";
  EXPECT_EQ(std::vector<int>{3}, choice.Drums);

  std::vector<Event> events = {Name("Drum Song"), Tempo(0, Bpm)};
  for (Event& e : NoteEvents({flute})) events.push_back(std::move(e));
  choice = ChooseMelodyTracks(ReadMidi(Song({Track(events)}, 0)), {}, 0, 127);
  EXPECT_EQ(std::vector<int>{0}, choice.Tracks) << choice.Why;
  EXPECT_EQ(std::vector<int>{}, choice.Drums);
}

// The part after the tune, for a chart to fill in with, is found by the same signs, but is never a
// copy of the tune: bare, the pad an octave above the melody would be on top.
TEST_F(MidiTuneTest, ThePartAfterTheTuneIsNoCopyOfIt) {
  for (const Arrangement& arrangement : Arrangements()) {
    if (arrangement.Name != std::string("all of them")) continue;
    for (Dressing dressing : {Named, Bare}) {
      const MidiFile midi = ReadMidi(FileOf(arrangement.Parts, dressing));
      const MelodyChoice next = NextPart(midi, ChooseMelodyTracks(midi, {}, 0, 127).Tracks, 0, 127);
      EXPECT_EQ(std::vector<int>{4}, next.Tracks) << DressingNames[dressing] << ": " << next.Why;
      EXPECT_EQ(0u, next.Why.find("track 5")) << next.Why;
    }
  }
}

// A track of notes at beats, for the signs of its part: (beat, beats long, pitch), 120 BPM.
MidiTrack Line(const std::vector<std::tuple<double, double, int>>& notes) {
  MidiTrack track;
  for (const auto& [beat, beats, pitch] : notes)
    track.Notes.push_back({beat / 2, beat, (beat + beats) / 2, beat + beats, pitch, 100, 1, -1});
  return track;
}

// One note at a time or chords with a line on top are a tune's; chords whose top leaps are not.
TEST(MidiTrackSigns, ChordsWithALineOnTopCanBeATune) {
  std::vector<std::tuple<double, double, int>> melody, thirds, triads, comping;
  for (int phrase = 0; phrase < 4; ++phrase)
    for (const Step& step : phrase % 2 ? PhraseB : PhraseA) {
      const double beat = phrase * 16 + step.Beat;
      const int pitch = PitchOf(step.Degree + 2);
      melody.emplace_back(beat, step.Beats, pitch);
      for (int below : {0, 2}) thirds.emplace_back(beat, step.Beats, PitchOf(step.Degree + 2 - below));
      for (int below : {0, 2, 4}) triads.emplace_back(beat, step.Beats, PitchOf(step.Degree + 4 - below));
    }
  for (auto& list : {&thirds, &triads})  // low to high within a chord
    std::stable_sort(list->begin(), list->end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  // A chord a beat, the top leaping between chord notes: C, A minor, F, G.
  const int chords[4][3] = {{64, 67, 72}, {69, 72, 76}, {65, 69, 72}, {71, 74, 79}};
  for (int beat = 0; beat < 64; ++beat)
    for (int pitch : chords[beat % 4]) comping.emplace_back(beat, 1, pitch);
  const struct {
    const char* Name;
    MidiTrack Track;
    bool Accompaniment;
  } cases[] = {
      {"a melody", Line(melody), false},
      {"the melody in thirds", Line(thirds), false},
      {"the melody in triads", Line(triads), false},
      {"chords a beat", Line(comping), true},
  };
  for (const auto& c : cases) {
    const TrackSigns signs = SignsOf(c.Track, 0, 127);
    EXPECT_EQ(c.Accompaniment, signs.ChordsWithoutALine) << c.Name;
    EXPECT_EQ(Figures::None, signs.Figure) << c.Name;
  }
}

TEST(MidiTrackNames, SayWhatTheTrackPlays) {
  const struct {
    std::string Name;
    NameSign Sign;
    const char* Word;
  } cases[] = {
      {"Melody 1", NameSign::Melody, "Melody"},     {"Melody-2", NameSign::Melody, "Melody"},
      {"MELODY3", NameSign::Melody, "Melody"},      {"Mel.", NameSign::Melody, "Melody"},
      {"Mélodie", NameSign::Melody, "Melody"},      {"Melodía", NameSign::Melody, "Melody"},
      {"メロディー", NameSign::Melody, "Melody"},   {Utf8ToCp932("メロディ"), NameSign::Melody, "Melody"},
      {"主旋律", NameSign::Melody, "Melody"},       {"Lead Synth", NameSign::Melody, "Lead"},
      {"Vocal", NameSign::Melody, "Vocal"},         {"Vo.", NameSign::Melody, "Vocal"},
      {"Solo Violin", NameSign::Melody, "Solo"},    {"Main Theme", NameSign::Melody, "Main"},
      {"Theme", NameSign::Melody, "Theme"},         {"Tune", NameSign::Melody, "Tune"},
      {"Acc 1", NameSign::Accompaniment, "Acc"},    {"Acc-2", NameSign::Accompaniment, "Acc"},
      {"Rythm", NameSign::Accompaniment, "Rhythm"}, {"伴奏", NameSign::Accompaniment, "Acc"},
      {"Melody Chords", NameSign::Accompaniment, "Chords"},
      {"Bass", NameSign::Bass, "Bass"},             {"Fretless Bass", NameSign::Bass, "Bass"},
      {"SynthBass", NameSign::Bass, "Bass"},        {"ベース", NameSign::Bass, "Bass"},
      {"Bassoon", NameSign::None, ""},              {"Piano", NameSign::None, ""},
      {"Melodica", NameSign::None, ""},             {"Foot", NameSign::None, ""},
      {"Drums", NameSign::Drums, "Drums"},          {"DRUM 2", NameSign::Drums, "Drums"},
      {"Drumkit", NameSign::Drums, "Drums"},        {"Drum Kit", NameSign::Drums, "Drums"},
      {"Kit", NameSign::Drums, "Drums"},            {"Dr.", NameSign::Drums, "Drums"},
      {"Bass Drum", NameSign::Drums, "Drums"},      {"Kick", NameSign::Drums, "Drums"},
      {"ドラム", NameSign::Drums, "Drums"},         {Utf8ToCp932("ドラムス"), NameSign::Drums, "Drums"},
      {"Batería", NameSign::Drums, "Drums"},        {"Perc.", NameSign::Drums, "Percussion"},
      {"Percussion 1", NameSign::Drums, "Percussion"}, {"パーカッション", NameSign::Drums, "Percussion"},
      {"Steel Drums", NameSign::None, ""},          {"Perc Organ", NameSign::None, ""},
      {"Tuned Percussion", NameSign::None, ""},     {"Percussive Organ", NameSign::None, ""},
      {"", NameSign::None, ""},
  };
  for (const auto& c : cases) {
    const TrackName name = NameOf(c.Name);
    EXPECT_EQ(c.Sign, name.Sign) << c.Name;
    EXPECT_EQ(std::string(c.Word), name.Word) << c.Name;
  }
}

}  // namespace
