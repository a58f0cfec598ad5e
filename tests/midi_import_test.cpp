// Importing MIDI files as charts: the file reader on good and broken files, and the charts it
// makes: timing, lanes, density per difficulty, and no ties or notes out of order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/cp932.h"
#include "tests/chart_import_folder.h"
#include "tests/midi_writer.h"
#include "charting/midi_file.h"
#include "charting/midi_import.h"

namespace fs = std::filesystem;

namespace {

// A lead of sixteenth notes walking up and down an octave for 32 beats (or more) at 120 BPM.
std::string Lead(uint32_t startTick = Ppq, int beats = 32) {
  std::vector<Event> events = {Name("Lead")};
  const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
  for (int i = 0; i < beats * 4; ++i) {
    const uint32_t tick = startTick + i * Ppq / 4;
    events.push_back(On(tick, scale[i % 14]));
    events.push_back(Off(tick + Ppq / 8, scale[i % 14]));
  }
  return Track(events);
}

class MidiImportTest : public ChartImportFolder {
 protected:
  MidiImportTest() : ChartImportFolder("korundel-midi-") {}

  std::string Import(const std::string& bytes, const MidiImportOptions& options) {
    std::string error;
    const std::string chart = ImportMidiChart(ReadMidi(bytes), options, error);
    EXPECT_NE("", chart) << error;
    return chart;
  }
};

TEST_F(MidiImportTest, ReadsTracksNamesProgramsAndTimesThroughTempoChanges) {
  const MidiFile midi =
      ReadMidi(Song({Track({Name("Tempo"), Tempo(0, 120), Program(0, 73, 2), Tempo(4 * Ppq, 60)}),
                 Track({Name("Lead"), Program(0, 80), On(2 * Ppq, 60), Off(3 * Ppq, 60), On(6 * Ppq, 64),
                        {6 * Ppq, std::string{char(0x90), char(0), char(0)}},  // vel 0
                        Program(6 * Ppq, 81), Off(7 * Ppq, 64), On(7 * Ppq, 65), Off(8 * Ppq, 65)}),
                 Track({Name("Flute"), On(Ppq, 72, 2), On(Ppq, 74, 3), Off(2 * Ppq, 72, 2), Off(2 * Ppq, 74, 3)})}));
  ASSERT_EQ(3u, midi.Tracks.size());
  EXPECT_EQ("Tempo", midi.SequenceName) << "the first track's name, as it holds no notes";
  EXPECT_EQ("Lead", midi.Tracks[1].Name);
  ASSERT_EQ(3u, midi.Tracks[1].Notes.size()) << "a note-on of velocity 0 is a note-off";
  EXPECT_DOUBLE_EQ(1.0, midi.Tracks[1].Notes[0].Seconds);
  EXPECT_DOUBLE_EQ(2.0 + 2 * 1.0, midi.Tracks[1].Notes[1].Seconds) << "4 beats at 120, 2 at 60";
  EXPECT_DOUBLE_EQ(1.0, midi.SecondsPerBeatAt(5));
  // Each note plays on its channel's program as it starts; a channel another track sets plays
  // that, and one no track sets has none.
  EXPECT_EQ(80, midi.Tracks[1].Notes[1].Program);
  EXPECT_EQ(81, midi.Tracks[1].Notes[2].Program);
  EXPECT_EQ(73, midi.Tracks[2].Notes[0].Program);
  EXPECT_EQ(-1, midi.Tracks[2].Notes[1].Program);

  // A first track with notes is named for its instrument, not the sequence; format 0's one
  // track names the sequence.
  EXPECT_EQ("", ReadMidi(Song({Track({Name("Piano"), On(0, 60), Off(Ppq, 60)})})).SequenceName);
  EXPECT_EQ("Song", ReadMidi(Song({Track({Name("Song"), On(0, 60), Off(Ppq, 60)})}, 0)).SequenceName);
}

TEST_F(MidiImportTest, TheTitleIsTheSequenceNameElseTheFileName) {
  const struct {
    std::string SequenceName, Path, Title;
  } cases[] = {
      {"Song", "/songs/song.mid", "Song"},
      {"", "/songs/夜桜の舞.mid", "夜桜の舞"},
      {Utf8ToCp932("夜桜の舞"), "/songs/a.mid", "夜桜の舞"},
      {"  Two\r\nLines\t", "/songs/a.mid", "Two  Lines"},
      {"\n", "/songs/town theme.v2.MID", "town theme.v2"},
      {"ab" + std::string(300, 'x'), "/songs/a.mid", "ab" + std::string(198, 'x')},
      {std::string(198, 'x') + "夜桜", "/songs/a.mid", std::string(198, 'x')},  // not in the middle of 夜
  };
  for (const auto& c : cases) {
    MidiFile midi;
    midi.SequenceName = c.SequenceName;
    EXPECT_EQ(c.Title, MidiTitle(midi, c.Path)) << c.Path;
  }
  // Written in Shift-JIS on the chart's first line, whatever --title holds.
  MidiImportOptions options;
  options.Title = "Two\nLines";
  const std::string chart = Import(Song({Lead()}), options);
  EXPECT_EQ("Two Lines\n", chart.substr(0, chart.find('\n') + 1));
}

TEST_F(MidiImportTest, BrokenFilesAreRefusedWithAReason) {
  const std::string good = Song({Lead()});
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not MIDI", "RIFF....WAVEfmt "},
      {"cut in the header", good.substr(0, 10)},
      {"cut in a track", good.substr(0, good.size() / 2)},
      {"endless varint", Song({"MTrk" + Big(8, 4) + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"})},
      {"chunk longer than the file", Song({"MTrk" + Big(1000, 4) + "\x00\x90"})},
      {"data byte first", Song({"MTrk" + Big(4, 4) + std::string("\x00\x3C\x40\x00", 4)})},
  };
  for (const auto& [name, bytes] : cases) {
    MidiFile midi;
    std::string error;
    EXPECT_FALSE(ReadMidiFile(Write("bad.mid", bytes), midi, error)) << name;
    EXPECT_NE("", error) << name;
  }
}

TEST_F(MidiImportTest, NotesArriveAtTheMiddleOfTheirPerfectWindow) {
  MidiImportOptions options;
  options.Title = "夜桜 Test";
  const std::string chart = Import(Song({Lead()}), options);
  std::vector<std::string> warnings;
  auto record = ReadBack(chart, warnings);
  EXPECT_EQ(Utf8ToCp932("夜桜 Test"), record->Title);
  // 1566.67 ms to the window's middle, less half a frame and the default 12 ms of latency.
  EXPECT_EQ(1546, record->MusicDelay);
  EXPECT_DOUBLE_EQ(0.5, record->ChartTimes[Extreme][0]) << "the first note, a beat in at 120 BPM";

  options.LeadInMs = 40;  // MIDI time 0 lies 40 ms into the MP3
  record = ReadBack(Import(Song({Lead()}), options), warnings);
  EXPECT_EQ(1506, record->MusicDelay);
  EXPECT_DOUBLE_EQ(0.5, record->ChartTimes[Extreme][0]);

  options.LeadInMs = 0;
  options.OnsetMs = 540;  // the first note (MIDI 0.5 s) is heard 540 ms into the MP3
  record = ReadBack(Import(Song({Lead()}), options), warnings);
  EXPECT_EQ(1506, record->MusicDelay);

  options.OnsetMs = -1;
  options.LeadInMs = 2000;  // longer than the delay can absorb: the notes move instead
  record = ReadBack(Import(Song({Lead()}), options), warnings);
  EXPECT_EQ(0, record->MusicDelay);
  EXPECT_NEAR(0.5 + 2.0 + 0.0083 + 0.012 - 1.5667, record->ChartTimes[Extreme][0], 0.001);
}

TEST_F(MidiImportTest, GivenGapsSetTheLeastSpacingOfEachDifficulty) {
  MidiImportOptions gaps;
  gaps.GapBeats[Basic] = 1;
  gaps.GapBeats[Advanced] = 0.5;
  gaps.GapBeats[Extreme] = 0.25;
  std::vector<std::string> warnings;
  auto record = ReadBack(Import(Song({Lead()}), gaps), warnings);
  EXPECT_EQ(std::vector<std::string>{}, warnings);
  EXPECT_EQ(32, record->ChartCounts[Basic]);      // a note a beat
  EXPECT_EQ(64, record->ChartCounts[Advanced]);   // a note a half beat
  EXPECT_EQ(128, record->ChartCounts[Extreme]);   // every sixteenth
  EXPECT_LT(record->Levels[Basic], record->Levels[Advanced]);
  EXPECT_LT(record->Levels[Advanced], record->Levels[Extreme]);
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < record->ChartCounts[d]; ++i) {
      EXPECT_GE(record->ChartLanes[d][i], 1);
      EXPECT_LE(record->ChartLanes[d][i], 9);
    }
  // Eight distinct pitches spread from lane 1 to lane 9, low to high.
  EXPECT_EQ(1, record->ChartLanes[Extreme][0]);
  EXPECT_EQ(9, record->ChartLanes[Extreme][7]);

  MidiImportOptions options = gaps;
  options.Levels[Extreme] = 10;
  record = ReadBack(Import(Song({Lead()}), options), warnings);
  EXPECT_EQ(10, record->Levels[Extreme]);

  // Gaps that leave more notes than the game keeps are refused, not cut short.
  options.GapBeats[Extreme] = 0.25;
  std::string error;
  EXPECT_EQ("", ImportMidiChart(ReadMidi(Song({Lead(Ppq, 200)})), options, error));
  EXPECT_EQ("more than 600 notes at one difficulty: raise its --gaps value", error);
}

TEST_F(MidiImportTest, ChosenTracksAndPitchesOnlyAndTheHighestNoteOfAChord) {
  const std::string song =
      Song({Track({Name("Drums"), On(Ppq, 36), Off(Ppq + 10, 36)}),
            Track({Name("Lead"), On(Ppq, 60), On(Ppq, 67), Off(2 * Ppq, 60), Off(2 * Ppq, 67),
                   On(2 * Ppq, 62), On(3 * Ppq, 90)})});
  MidiImportOptions options;
  options.HighestPitch = 80;
  std::vector<std::string> warnings;
  auto record = ReadBack(Import(song, options), warnings);
  ASSERT_EQ(2, record->ChartCounts[Extreme]) << "the drum and the note above 80 are left out";
  EXPECT_EQ(9, record->ChartLanes[Extreme][0]) << "67 over 60";
  options.Tracks = {"1"};
  options.HighestPitch = 127;
  record = ReadBack(Import(song, options), warnings);
  EXPECT_EQ(1, record->ChartCounts[Extreme]) << "track 1 is the drums";
  options.Tracks = {"Strings"};
  std::string error;
  EXPECT_EQ("", ImportMidiChart(ReadMidi(song), options, error));
  EXPECT_EQ("no notes in the chosen tracks and pitches", error);

  // A track name in Shift-JIS is shown, and can be chosen, as UTF-8 text.
  const std::string named = Song({Track({Name(Utf8ToCp932("旋律")), On(Ppq, 60), Off(2 * Ppq, 60)}),
                                  Track({Name("\x1B[2J Lead"), On(Ppq, 80), Off(2 * Ppq, 80)})});
  options.Tracks = {"旋律"};
  std::vector<std::string> report;
  EXPECT_NE("", ImportMidiChart(ReadMidi(named), options, error, &report)) << error;
  ASSERT_FALSE(report.empty());
  EXPECT_EQ("melody from track 1 \"旋律\" (--track)", report[0]);
  options.Tracks = {};
  report.clear();
  EXPECT_NE("", ImportMidiChart(ReadMidi(named), options, error, &report)) << error;
  ASSERT_FALSE(report.empty());
  EXPECT_NE(std::string::npos, report[0].find("\"?[2J Lead\"")) << "no terminal controls: " << report[0];
}

// 200,000 tempo changes, one every 10 ticks, from 120 BPM to 60 and back: each 20 ticks take
// 10 / 960 s + 10 / 480 s = 1/32 s. The last change, to 60 BPM, is at tick 1,999,990, so tick
// 2,000,000 is at 3125 s. A million notes of another track come after the last change, so a
// reader that walks the tempo map for each note takes minutes instead of a moment.
TEST_F(MidiImportTest, TimesThroughTwoHundredThousandTempoChanges) {
  std::vector<Event> tempo = {Name("Tempo")};
  for (uint32_t i = 0; i < 200000; ++i) tempo.push_back(Tempo(10 * i, i % 2 ? 60 : 120));
  struct Moment {
    uint32_t Tick;
    double Seconds;
  };
  const Moment moments[] = {
      {0, 0},                        // at the first change
      {5, 5.0 / 960},                // between changes, at 120 BPM
      {10, 10.0 / 960},              // at a change to 60 BPM
      {15, 10.0 / 960 + 5.0 / 480},  // between changes, at 60 BPM
      {1000000, 1562.5},             // at change 100,000
      {1000015, 1562.5 + 20.0 / 960},
      {2000100, 3125 + 100.0 / 480},  // past the last change
  };
  std::vector<Event> lead = {Name("Lead")};
  for (const Moment& m : moments) {
    lead.push_back(On(m.Tick, 60));
    lead.push_back(Off(m.Tick + 1, 60));
  }
  const Event bass = Repeated(2000200, 30, 1000000);
  const std::string path =
      Write("tempos.mid", Song({Track(tempo), Track(lead), Track({Name("Bass"), bass})}));

#ifdef KORUNDEL_CHART_TOOL
  // The chart tool imports it at all: a bound far above the moment it needs.
  const std::string chartPath = (Dir / "tempos.txt").string();
  const int status = std::system(("timeout 60 '" KORUNDEL_CHART_TOOL "' import-midi '" + path +
                                  "' --track Lead > '" + chartPath + "' 2> /dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  ASSERT_EQ(0, WEXITSTATUS(status)) << "124: still importing after 60 s";
  std::stringstream chart;
  chart << std::ifstream(chartPath).rdbuf();
  // Extreme keeps one note a frame (ticks 5 and 15 share frames 0 and 1 with ticks 0 and 10);
  // chart times are 1/3 ms early (the delay is whole milliseconds).
  EXPECT_NE(std::string::npos,
            chart.str().find("EXTREME\n0.000,5\n0.010,5\n1562.500,5\n1562.521,5\n3125.208,5\n"))
      << chart.str();
#endif

  MidiFile midi;
  std::string error;
  ASSERT_TRUE(ReadMidiFile(path, midi, error)) << error;
  ASSERT_EQ(3u, midi.Tracks.size());
  ASSERT_EQ(std::size(moments), midi.Tracks[1].Notes.size());
  for (size_t i = 0; i < std::size(moments); ++i)
    EXPECT_NEAR(moments[i].Seconds, midi.Tracks[1].Notes[i].Seconds, 1e-6)
        << "tick " << moments[i].Tick;
  ASSERT_EQ(1000000u, midi.Tracks[2].Notes.size());
  EXPECT_NEAR(3125 + 1000199.0 / 480, midi.Tracks[2].Notes.back().Seconds, 1e-6);
  EXPECT_EQ(0.5, midi.SecondsPerBeatAt(5.0 / Ppq));
  EXPECT_EQ(1.0, midi.SecondsPerBeatAt(10.0 / Ppq)) << "a change counts from its own beat on";
  EXPECT_EQ(1.0, midi.SecondsPerBeatAt(2000100.0 / Ppq));
}

}  // namespace
