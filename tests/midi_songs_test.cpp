// Importing ordinary songs with no options: band arrangements the tests write themselves (melody,
// piano, bass, drums) in several shapes, imported by the chart tool as a chart author would, and
// the files it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/chart_import_folder.h"
#include "tests/midi_writer.h"
#include "charting/midi_density.h"
#include "charting/midi_file.h"
#include "charting/midi_import.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t Bar = 4 * Ppq;
constexpr uint32_t Eighth = Ppq / 2;
constexpr uint32_t Sixteenth = Ppq / 4;

std::string TrackOf(const Part& part, bool runningStatus = false) {
  std::vector<Event> events = {Name(part.Name)};
  for (Event& e : NoteEvents({part})) events.push_back(std::move(e));
  return Track(events, runningStatus);
}

// The tune, from bar `from` to bar `to`: phrases of three bars played and one at rest, in
// eighths, with a run of sixteenths in each phrase's second bar. Its pitches walk over G4 to C6.
std::vector<Note> Tune(int from, int to) {
  const int scale[] = {67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84};
  std::vector<Note> notes;
  int step = 0;
  for (int bar = from; bar < to; ++bar) {
    const int inPhrase = (bar - from) % 4;
    if (inPhrase == 3) continue;
    const uint32_t length = inPhrase == 1 ? Sixteenth : Eighth;
    for (uint32_t tick = 0; tick < Bar; tick += length, ++step)
      notes.push_back({bar * Bar + tick, length, scale[(step * 3 + step / 7) % 11]});
  }
  return notes;
}

const int Roots[] = {48, 53, 55, 50};  // C, F, G, D

std::vector<Note> Chords(int from, int to) {
  std::vector<Note> notes;
  for (int bar = from; bar < to; ++bar)
    for (int interval : {0, 4, 7}) notes.push_back({bar * Bar, Bar, Roots[bar % 4] + interval});
  return notes;
}

std::vector<Note> Bass(int from, int to) {
  std::vector<Note> notes;
  for (int bar = from; bar < to; ++bar)
    for (uint32_t tick = 0; tick < Bar; tick += Eighth)
      notes.push_back({bar * Bar + tick, Eighth, Roots[bar % 4] - 12});
  return notes;
}

// Kick on beats 1 and 3, snare on 2 and 4, closed hi-hat every eighth, and a tom the chart
// leaves out.
std::vector<Note> Beat(int from, int to) {
  std::vector<Note> notes;
  for (int bar = from; bar < to; ++bar) {
    const uint32_t start = bar * Bar;
    for (uint32_t tick = 0; tick < Bar; tick += Eighth) notes.push_back({start + tick, 60, 42});
    for (int beat : {0, 2}) notes.push_back({start + beat * Ppq, 60, 36});
    for (int beat : {1, 3}) notes.push_back({start + beat * Ppq, 60, 38});
    notes.push_back({start + 3 * Ppq + Eighth, 60, 45});
  }
  return notes;
}

// A band of melody, piano, bass and drums for bars bars at a tempo (changes: (bar, BPM)). The
// drums play from the first bar; the others come in at bar 2.
struct Band {
  std::vector<std::pair<int, int>> Tempos = {{0, 120}};
  int Bars = 52;
  std::vector<Part> Parts;
};

Band Arrangement(int bars, std::vector<std::pair<int, int>> tempos = {{0, 120}}) {
  Band band{tempos, bars, {}};
  band.Parts = {{"Melody", 1, Tune(2, bars)},
                {"Piano", 2, Chords(2, bars)},
                {"Bass", 3, Bass(2, bars)},
                {"Drums", 10, Beat(0, bars)}};
  return band;
}

std::string Conductor(const Band& band) {
  std::vector<Event> events = {Name("Song")};
  for (const auto& [bar, bpm] : band.Tempos) events.push_back(Tempo(bar * Bar, bpm));
  return Track(events);
}

std::string FormatOne(const Band& band, bool runningStatus = false) {
  std::vector<std::string> tracks = {Conductor(band)};
  for (const Part& part : band.Parts) tracks.push_back(TrackOf(part, runningStatus));
  return Song(tracks);
}

// Every part's notes and the tempo changes in one track.
std::string FormatZero(const Band& band) {
  std::vector<Event> events;
  for (const auto& [bar, bpm] : band.Tempos) events.push_back(Tempo(bar * Bar, bpm));
  for (Event& e : NoteEvents(band.Parts)) events.push_back(std::move(e));
  SortByTick(events);
  return Song({Track(events, true)}, 0);
}

struct ToolRun {
  int Exit = -1;
  std::string out, err;
};

class MidiSongsTest : public ChartImportFolder {
 protected:
  MidiSongsTest() : ChartImportFolder("korundel-songs-") {}

  static std::string Slurp(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
  }

  // The chart tool on a MIDI file; the timeout only bounds a hang.
  ToolRun Import(const std::string& bytes, const std::string& options = "") {
    const std::string song = Write("song.mid", bytes);
    const fs::path out = Dir / "out", err = Dir / "err";
    const int status = std::system(("timeout 60 '" KORUNDEL_CHART_TOOL "' import-midi '" + song + "' " +
                                    options + " > '" + out.string() + "' 2> '" + err.string() + "'").c_str());
    ToolRun run;
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }
};

TEST_F(MidiSongsTest, OrdinarySongsImportWithNoOptions) {
  Band split = Arrangement(52);
  split.Parts[0] = {"Flute", 1, Tune(2, 28)};
  split.Parts.insert(split.Parts.begin() + 1, Part{"Violin", 4, Tune(28, 52)});

  Band crowded = Arrangement(52);  // 30 tracks
  for (int i = 0; i < 10; ++i)  // a few bell strokes above the melody
    crowded.Parts.push_back(
        {"Bell " + std::to_string(i), 5, {{(4 + 4u * i) * Bar, Ppq, 100}, {(5 + 4u * i) * Bar, Ppq, 98}}});
  for (int i = 0; i < 10; ++i)
    crowded.Parts.push_back({"Strings " + std::to_string(i), 6 + i % 3, Chords(2 + i, 52)});
  crowded.Parts.push_back({"Shaker", 10, {}});
  for (int bar = 0; bar < 52; ++bar) crowded.Parts.back().Notes.push_back({bar * Bar + Sixteenth, 30, 70});
  crowded.Parts.push_back({"Toms", 10, {{8 * Bar, Ppq, 45}, {8 * Bar + Ppq, Ppq, 47}}});
  for (int i = 0; i < 3; ++i) crowded.Parts.push_back({"Empty " + std::to_string(i), 1, {}});

  const Band drumsOnly{{{0, 120}}, 52, {{"Drums", 10, Beat(0, 52)}}};

  struct Case {
    const char* Name;
    std::string File;
    std::string Options;
    std::string Taken;  // what standard error says was taken
    bool AtTargets;     // short enough and dense enough to meet every target
  };
  const Case cases[] = {
      {"format 1", FormatOne(Arrangement(52)), "", "melody from track 2 \"Melody\" (named Melody)", true},
      {"format 0", FormatZero(Arrangement(52)), "", "melody from channel 1 (on top", true},
      {"running status", FormatOne(Arrangement(52), true), "", "melody from track 2 \"Melody\"", true},
      {"tempo changes mid-song", FormatOne(Arrangement(48, {{0, 100}, {16, 150}, {32, 120}})), "",
       "melody from track 2 \"Melody\"", true},
      {"30 tracks", FormatOne(crowded), "",
       "melody from track 2 \"Melody\" (named Melody)", true},
      {"a melody split over two tracks", FormatOne(split), "",
       "melody from track 2 \"Flute\" (on top", true},
      {"10 minutes at 200 BPM", FormatOne(Arrangement(500, {{0, 200}})), "",
       "melody from track 2 \"Melody\"", false},
      {"10 minutes at 200 BPM in format 0", FormatZero(Arrangement(500, {{0, 200}})), "",
       "melody from channel 1", false},
      {"drums only, with --drums", FormatOne(drumsOnly), "--drums", "drums from MIDI channel 10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ToolRun run = Import(c.File, c.Options);
    ASSERT_EQ(0, run.Exit) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.Taken)) << run.err;
    std::vector<std::string> warnings;
    const auto record = ReadBack(run.out, warnings);
    EXPECT_EQ(std::vector<std::string>{}, warnings);
    const int* counts = record->ChartCounts;
    EXPECT_LT(0, counts[Basic]);
    EXPECT_LT(counts[Basic], counts[Advanced]);
    EXPECT_LT(counts[Advanced], counts[Extreme]);
    EXPECT_LE(counts[Extreme], 600);
    EXPECT_LE(record->Levels[Basic], record->Levels[Advanced]);
    EXPECT_LE(record->Levels[Advanced], record->Levels[Extreme]);
    // Over the charted span, no difficulty is denser than its target.
    const double span = record->ChartTimes[Extreme][counts[Extreme] - 1] - record->ChartTimes[Extreme][0];
    for (int d = Basic; d <= Extreme; ++d) {
      EXPECT_LE(counts[d] / span, TargetNotesPerSecond[d] * 1.01) << "difficulty " << d;
      if (c.AtTargets) {
        EXPECT_GE(counts[d] / span, TargetNotesPerSecond[d] * 0.9) << "difficulty " << d;
      }
      // The drums open every one of these songs, so the chart starts with them.
      EXPECT_LT(record->ChartTimes[d][0], 2.0) << "difficulty " << d;
    }
    if (c.Name == std::string("a melody split over two tracks")) {
      EXPECT_NE(std::string::npos, run.err.find(" and track 3 \"Violin\" (on top")) << run.err;
    }
    if (c.Name == std::string("30 tracks")) {
      EXPECT_NE(std::string::npos, run.err.find("tracks 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 (too few notes)"))
          << "the bells, though above the melody: " << run.err;
    }
  }
}

TEST_F(MidiSongsTest, DrumsOpenTheChartOnTheirOwnLanesWhenTheyStartFirst) {
  const std::string song = FormatOne(Arrangement(52));
  std::vector<std::string> warnings;
  // By default: the drums play two bars (4 s) before the melody.
  ToolRun run = Import(song);
  ASSERT_EQ(0, run.Exit) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("the melody starts at 4.0 s, the drums at 0.0 s")) << run.err;
  auto record = ReadBack(run.out, warnings);
  for (int d = Basic; d <= Extreme; ++d)
    for (int i = 0; i < record->ChartCounts[d]; ++i) {
      const double time = record->ChartTimes[d][i];
      const int lane = record->ChartLanes[d][i];
      if (time < 4.0) {
        EXPECT_GE(lane, 7) << "only drums before the melody, at " << time;
      }
    }
  // Melody notes keep lanes 1 to 6, kick, snare and hi-hat 7, 8 and 9: the first bar's beats.
  const std::string bars = run.out.substr(run.out.find("EXTREME\n"));
  EXPECT_EQ(0u, bars.find("EXTREME\n0.000,7\n0.250,9\n0.500,8\n0.750,9\n1.000,7\n")) << bars.substr(0, 200);

  run = Import(song, "--no-drums");
  ASSERT_EQ(0, run.Exit) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("drums left out (--no-drums)")) << run.err;
  record = ReadBack(run.out, warnings);
  EXPECT_DOUBLE_EQ(4.0, record->ChartTimes[Extreme][0]) << "the melody's first note";
  int highest = 0;
  for (int i = 0; i < record->ChartCounts[Extreme]; ++i) highest = std::max(highest, record->ChartLanes[Extreme][i]);
  EXPECT_EQ(9, highest) << "without drums the melody spreads over all nine lanes";

  // A melody that starts with the drums leaves them out unless asked.
  Band together = Arrangement(52);
  together.Parts[3].Notes = Beat(2, 52);
  run = Import(FormatOne(together));
  EXPECT_NE(std::string::npos, run.err.find("drums left out: the melody starts with them")) << run.err;
  run = Import(FormatOne(together), "--drums");
  EXPECT_NE(std::string::npos, run.err.find("(--drums)")) << run.err;
  EXPECT_NE(std::string::npos, run.out.find(",8\n")) << "snares on lane 8";
}

// Half notes for eight bars, then eight bars of sixteenth runs: Extreme keeps every note, and
// as the difficulties get easier the runs thin first, to eighths, then to their beats, while the
// half notes all stay.
TEST_F(MidiSongsTest, TheDensestPassagesThinFirstDownToTheirStrongBeats) {
  Part tune{"Lead", 1, {}};
  for (int i = 0; i < 16; ++i) tune.Notes.push_back({i * 2u * Ppq, 2 * Ppq, 60 + i % 8});
  for (int i = 0; i < 128; ++i) tune.Notes.push_back({8 * Bar + i * Sixteenth, Sixteenth, 72 + i % 5});
  MidiFile midi;
  std::string error;
  ASSERT_TRUE(ReadMidiFile(Write("runs.mid", Song({TrackOf(tune)})), midi, error)) << error;
  const std::string chart = ImportMidiChart(midi, {}, error);
  std::vector<std::string> warnings;
  const auto record = ReadBack(chart, warnings);
  EXPECT_EQ(std::vector<std::string>{}, warnings);

  // 144 notes over 31.9 s: Extreme aims at 160, Advanced at 96, Basic at 48.
  ASSERT_EQ(144, record->ChartCounts[Extreme]);
  ASSERT_EQ(96, record->ChartCounts[Advanced]);
  ASSERT_EQ(48, record->ChartCounts[Basic]);
  auto beatsOf = [&](int d, int i) { return record->ChartTimes[d][i] * 2; };  // 120 BPM
  for (int d : {Advanced, Basic})
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(2.0 * i, beatsOf(d, i), 0.001) << "half note " << i << " at " << d;
  // Advanced: all 64 eighths of the runs, and 16 of their other sixteenths, spread over the
  // runs' four pairs of bars.
  int eighths = 0, sixteenths[4] = {};
  for (int i = 16; i < record->ChartCounts[Advanced]; ++i) {
    const double beat = beatsOf(Advanced, i);
    if (MetricStrength(beat) >= 2) ++eighths;
    else ++sixteenths[std::clamp(int((beat - 32) / 8), 0, 3)];
  }
  EXPECT_EQ(64, eighths);
  EXPECT_EQ("4 4 4 4", std::to_string(sixteenths[0]) + " " + std::to_string(sixteenths[1]) + " " +
                           std::to_string(sixteenths[2]) + " " + std::to_string(sixteenths[3]));
  // Basic: the runs' 32 beats.
  for (int i = 16; i < record->ChartCounts[Basic]; ++i)
    EXPECT_LE(3, MetricStrength(beatsOf(Basic, i))) << "at beat " << beatsOf(Basic, i);
}

// A long song: the 600 notes a chart holds leave its harder difficulties sparse, and the tool
// says so. --from and --to chart a part of it, for its MP3 cut at those points: the chart's
// times count from --from, with no lead-in left.
TEST_F(MidiSongsTest, ALongSongIsSaidToBeSparseAndAPartOfItCharted) {
  const std::string song = FormatOne(Arrangement(840));  // 28 minutes
  ToolRun run = Import(song, "--no-drums");
  ASSERT_EQ(0, run.Exit) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("korundel-chart: the song's 27.9 minutes leave Advanced 0.3 and "
                                            "Extreme 0.4 notes a second at the 600 notes a chart holds: "
                                            "--from and --to chart a part of it\n")) << run.err;
  std::vector<std::string> warnings;
  EXPECT_EQ("Song", ReadBack(run.out, warnings)->Title) << "the sequence name";

  // A minute and a half heard from 600 s into the MP3, where MIDI time 0 is half a second in:
  // the melody's sixteenth at MIDI time 599.5 s is the part's first note.
  run = Import(song, "--no-drums --lead-in 500 --from 600 --to 690");
  ASSERT_EQ(0, run.Exit) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("--from and --to chart")) << run.err;
  const auto record = ReadBack(run.out, warnings);
  EXPECT_EQ(std::vector<std::string>{}, warnings);
  EXPECT_EQ(1546, record->MusicDelay) << "as for a song whose MIDI time 0 starts its MP3";
  const int* counts = record->ChartCounts;
  EXPECT_DOUBLE_EQ(0.0, record->ChartTimes[Extreme][0]);
  EXPECT_LT(record->ChartTimes[Extreme][counts[Extreme] - 1], 90.0);
  const double span = record->ChartTimes[Extreme][counts[Extreme] - 1];
  for (int d = Basic; d <= Extreme; ++d)  // the melody has 4 notes a second
    EXPECT_GE(counts[d] / span, std::min(TargetNotesPerSecond[d], 4.0) * 0.9) << "difficulty " << d;

  run = Import(song, "--from 60 --to 30");
  EXPECT_EQ(2, run.Exit);
  EXPECT_EQ("korundel-chart: --to comes after --from: it is the moment the part ends\n", run.err);
  run = Import(song, "--from 5000");
  EXPECT_EQ(1, run.Exit);
  EXPECT_EQ("korundel-chart: no notes from 5000.000 s on\n", run.err);
}

// A game's ten-minute loop as its composer laid it out: "Bass", "Drums" on MIDI channel 1, not 10,
// "Chords" a beat, and a flute holding a note every other bar: the tune, far too sparse for the
// chart. The drums are drums, and fill in where the flute rests, as far as each difficulty's
// density and the game's 600 notes allow; without them the chords do. The flute's notes all stay,
// on lanes of their own. Where the chart author names the tune, the chart is the tune alone.
TEST_F(MidiSongsTest, ATrackNamedDrumsIsDrumsAndFillsInWhereASparseTuneRests) {
  constexpr int Bars = 372;  // 595 s at 150 BPM
  Band loop{{{0, 150}}, Bars, {{"Bass", 2, {}}, {"Drums", 1, {}}, {"Chords", 3, {}}, {"Flute", 4, {}}}};
  const int chords[4][3] = {{52, 55, 60}, {57, 60, 64}, {53, 57, 60}, {59, 62, 67}};  // the top leaps
  const int scale[] = {72, 74, 76, 77, 79, 81, 83, 84};
  for (int bar = 0; bar < Bars; ++bar) {
    for (uint32_t beat = 0; beat < 4; ++beat) {
      loop.Parts[0].Notes.push_back({bar * Bar + beat * Ppq, Ppq, 36 + bar % 4});
      for (int pitch : chords[beat]) loop.Parts[2].Notes.push_back({bar * Bar + beat * Ppq, Ppq, pitch});
    }
    for (uint32_t tick = 0; tick < Bar; tick += Eighth)
      loop.Parts[1].Notes.push_back({bar * Bar + tick, 60, tick % Ppq ? 51 : tick % (2 * Ppq) ? 38 : 36});
    if (bar % 2 == 0) loop.Parts[3].Notes.push_back({bar * Bar, Bar, scale[bar / 2 % 8]});
  }
  constexpr int FluteNotes = Bars / 2;
  auto fluteAt = [](double seconds) {  // 0.4 s a beat
    const double bars = seconds / 1.6;
    return std::abs(bars - std::round(bars)) < 0.001 && std::lround(bars) % 2 == 0;
  };
  const std::string song = FormatOne(loop);

  const struct {
    const char* Options;
    std::string Said;   // what standard error says was taken
    bool FillsIn;
  } cases[] = {
      {"", "korundel-chart: drums from track 3 \"Drums\" on lanes 7 (kick), 8 (snare) and 9 (hi-hat and "
           "cymbals), melody on lanes 1 to 6 (filling in where the melody rests: it gives Extreme only 186 of "
           "600 notes)\n", true},
      {"--no-drums", "korundel-chart: track 4 \"Chords\" (on top 100% of the time) fills in where the melody "
                     "rests: it gives Extreme only 186 of 600 notes\n", true},
      {"--track Flute", "drums left out: the melody starts with them", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options);
    const ToolRun run = Import(song, c.Options);
    ASSERT_EQ(0, run.Exit) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.Said)) << run.err;
    if (c.Options[0] == '\0') {
      EXPECT_NE(std::string::npos, run.err.find("melody from track 5 \"Flute\" (on top 100% of the time); left "
                                                "out track 3 (named Drums)")) << run.err;
    }
    std::vector<std::string> warnings;
    const auto record = ReadBack(run.out, warnings);
    EXPECT_EQ(std::vector<std::string>{}, warnings);
    const int* counts = record->ChartCounts;
    const double span = record->ChartTimes[Extreme][counts[Extreme] - 1] - record->ChartTimes[Extreme][0];
    int wanted[3];
    TargetCounts(1 << 30, span, wanted);
    EXPECT_EQ(600, wanted[Extreme]);
    for (int d = Basic; d <= Extreme; ++d) {
      if (!c.FillsIn) {
        EXPECT_GE(FluteNotes, counts[d]) << "difficulty " << d << ": the flute's notes alone";
        continue;
      }
      EXPECT_GE(counts[d], 0.98 * wanted[d]) << "difficulty " << d;
      // Every flute note, and under it (on lanes of its own) the part filling in.
      int flute = 0, lowestFlute = 9, lowestOther = 9, highestOther = 0;
      for (int i = 0; i < counts[d]; ++i) {
        const int lane = record->ChartLanes[d][i];
        if (fluteAt(record->ChartTimes[d][i])) {
          ++flute;
          lowestFlute = std::min(lowestFlute, lane);
        } else {
          lowestOther = std::min(lowestOther, lane);
          highestOther = std::max(highestOther, lane);
        }
      }
      EXPECT_EQ(FluteNotes, flute) << "difficulty " << d;
      if (c.Options[0] == '\0') {
        EXPECT_EQ(7, lowestOther) << "difficulty " << d << ": the drums have lanes 7 to 9";
      } else {
        EXPECT_LT(highestOther, lowestFlute) << "difficulty " << d << ": the chords' tops are below the flute";
      }
    }
  }
}

TEST_F(MidiSongsTest, FilesWithoutAChartAreRefusedInOneLine) {
  const std::string band = FormatOne(Arrangement(52));
  const Band drumsOnly{{{0, 120}}, 52, {{"Drums", 10, Beat(0, 52)}}};
  std::string hugeDeltas;
  for (int i = 0; i < 200; ++i) hugeDeltas += Varint(0x0FFFFFFF) + On(0, 60).Bytes + Varint(10) + Off(0, 60).Bytes;
  hugeDeltas += Varint(0) + "\xFF\x2F" + std::string(1, '\0');
  // A tempo change every tick, 64 MB of them.
  std::string tempos;
  const std::string tempo = Varint(1) + Tempo(0, 120).Bytes;
  tempos.reserve(64 << 20);
  while (tempos.size() + tempo.size() < (64u << 20) - 64) tempos += tempo;

  struct Case {
    const char* Name;
    std::string File;
    std::string Options;
    std::string Error;
  };
  const Case cases[] = {
      {"no notes", Song({Track({Name("Song"), Tempo(0, 120)})}), "", "the file has no notes"},
      {"drums only", FormatOne(drumsOnly), "",
       "no notes but drums (MIDI channel 10): --drums charts them"},
      {"cut short", band.substr(0, band.size() / 2), "", "a chunk runs past the end of the file"},
      {"a track past the end", Song({"MTrk" + Big(100000, 4) + Track({On(0, 60)}).substr(8)}), "",
       "a chunk runs past the end of the file"},
      {"huge delta times", Song({"MTrk" + Big(uint32_t(hugeDeltas.size()), 4) + hugeDeltas}), "",
       "a note at 279620 s: no song lasts over two hours"},
      {"64 MB of tempo changes", Song({"MTrk" + Big(uint32_t(tempos.size()), 4) + tempos}), "",
       "more than a million tempo changes: this is no song"},
      {"only pitches out of range", band, "--pitches 0-10 --no-drums", "no notes in the chosen tracks and pitches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ToolRun run = Import(c.File, c.Options);
    EXPECT_EQ(1, run.Exit);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("korundel-chart: " + c.Error + "\n", run.err);
  }
}

}  // namespace
