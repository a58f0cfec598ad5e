// The readers of other games' charts on small charts written here in each format: every note's
// moment to the microsecond, its column, keysound and hold, the layout, names and the lines said;
// and bad input of every kind read within bounds into a line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "charting/source_chart.h"
#include "charting/source_text.h"

namespace {

// What one reading gave. Charts left out are told of in Problems, while lines about a chart that
// was read, such as notes dropped from it, stand in that chart's own Report.
struct Read {
  std::vector<SourceChart> Charts;
  std::vector<std::string> Problems;
};

// Reads text as if it were the bytes of a file called name; the name's ending matters, as the
// layout tests show with the same channels under .bms, .bme and .pms. Each chart that comes back
// also goes through SourceChartFault, so a test that uses this checks the chart's soundness beside
// its own expectations.
Read ReadChart(const std::string& name, const std::string& text) {
  Read read;
  read.Charts = ReadSourceCharts(name, text, read.Problems);
  for (const SourceChart& chart : read.Charts) EXPECT_EQ("", SourceChartFault(chart)) << name;
  return read;
}

// A moment to the microsecond.
std::string Ms(double ms) {
  // Three decimals of a millisecond are one microsecond, so times compare as rounded text: 1500.5
  // becomes "1500.500", and a rounding error in the last bits of a double doesn't fail a test.
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

// Notes as "ms/column", a hold head marked h, a keysound as :sample, and +ms into it.
std::string Notes(const SourceChart& chart) {
  // The text follows the order of chart.Notes, so an expected string also pins how notes at the
  // same moment are sorted, by column in the cases here.
  std::string text;
  for (const SourceNote& note : chart.Notes) {
    // Sample is an index into chart.Samples, from 0, and below 0 for a note without a keysound. A
    // hold in column 7 at 2 s with sample 0, joined 1 s into it, reads "2000.000/7h:0+1000".
    text += (text.empty() ? "" : " ") + Ms(note.Ms) + "/" + std::to_string(note.Column) + (note.HoldHead ? "h" : "") +
            (note.Sample >= 0 ? ":" + std::to_string(note.Sample) : "");
    if (note.SampleFromMs != 0) text += "+" + std::to_string(static_cast<int>(note.SampleFromMs));
  }
  return text;
}

// Background sounds as "ms:sample".
std::string Sounds(const SourceChart& chart) {
  // A background sound is no note and has no column, so it is listed apart; a sound that lands in
  // the wrong list shows up as a difference in both strings.
  std::string text;
  for (const SourceSound& sound : chart.Background)
    text += (text.empty() ? "" : " ") + Ms(sound.Ms) + ":" + std::to_string(sound.Sample);
  return text;
}

// No lines give "", so comparing with "" checks that nothing was said, and printing the result
// beside a failed assertion tells why a chart wasn't read.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " | ") + line;
  return text;
}

// A chart of four columns with four notes, two keysounds and a storyboard sample. extra goes in
// before the blank line that ends [General], so it must hold keys of that section and end in a
// newline; text appended to the result falls under [HitObjects] instead.
std::string Osu(int version, const std::string& extra = "") {
  return "osu file format v" + std::to_string(version) +
         "\n\n[General]\nAudioFilename: song.mp3\nAudioLeadIn: 2000\nMode: 3\n" + extra +
         "\n[Metadata]\nTitle:Romaji\nTitleUnicode:\xE6\x9B\xB2\nArtist:Someone\nVersion:Hard\n"
         "[Difficulty]\nCircleSize:4\n\n[Events]\n//Storyboard Sound Samples\nSample,250,0,\"fx\\boom.wav\",80\n"
         "[HitObjects]\n64,192,1000,1,0,0:0:0:0:\n192,192,1000,1,0,0:0:0:0:kick.wav\n"
         "320,192,1500.5,128,0,2000:0:0:0:0:snare.wav\n511,192,2000,1,0,0:0:0:0:kick.wav\n";
}

// Columns come from x times the keys over 512, rounded down: 64 gives 0.5 and column 0, 511 gives
// 3.99 and column 3, and the slider's 448 gives 3.5, column 3 as well.
TEST(SourceChartTest, OsuManiaNotesColumnsKeysoundsAndNames) {
  // A slider in a chart made for mania is a hold, as osu! plays it.
  const Read read = ReadChart("a.osu", Osu(14) + "448,192,2500,2,0,B|448:100|0:0:0:0:x.wav,1,130\n");
  ASSERT_EQ(1u, read.Charts.size()) << Joined(read.Problems);
  const SourceChart& chart = read.Charts[0];
  // The lead-in is silence before the audio: it moves nothing.
  EXPECT_EQ("1000.000/0 1000.000/1:1 1500.500/2h:2 2000.000/3:1 2500.000/3h", Notes(chart));
  // The storyboard's sample is no key's sound, so it goes to the background at its own time.
  EXPECT_EQ("250.000:0", Sounds(chart));
  // Samples are numbered as first met, here the storyboard's before the notes'. kick.wav is used
  // by two notes but listed once, both pointing at index 1; the backslash in the storyboard's path
  // has become a slash. The slider's x.wav isn't taken.
  EXPECT_EQ((std::vector<std::string>{"fx/boom.wav", "kick.wav", "snare.wav"}), chart.Samples);
  EXPECT_EQ(4, chart.Keys);
  EXPECT_EQ(-1, chart.ScratchColumn);
  // TitleUnicode is preferred to the romanised Title when the file has both.
  EXPECT_EQ("\xE6\x9B\xB2", chart.Title);
  EXPECT_EQ("Someone", chart.Artist);
  EXPECT_EQ("[Hard]", chart.DifficultyName);
  EXPECT_EQ("song.mp3", chart.SoundFile);
  EXPECT_EQ("", Joined(chart.Report));
}

TEST(SourceChartTest, OsuFilesBeforeVersion5Play24MsLater) {
  // Versions 4 and 5 stand on the two sides of the change, so a limit off by one fails here; 3 and
  // 14 are further out on each side.
  const struct {
    int Version;
    const char* FirstNotes;
  } cases[] = {{3, "1024.000/0"}, {4, "1024.000/0"}, {5, "1000.000/0"}, {14, "1000.000/0"}};
  for (const auto& c : cases) {
    const Read read = ReadChart("a.osu", Osu(c.Version));
    ASSERT_EQ(1u, read.Charts.size()) << c.Version;
    // Ten characters are just the first note, as in "1024.000/0"; the rest of the chart is the
    // first test's matter.
    EXPECT_EQ(c.FirstNotes, Notes(read.Charts[0]).substr(0, 10)) << c.Version;
    // The shift applies to the storyboard's sounds as well as the notes, 250 to 274 ms, or the two
    // would come apart.
    EXPECT_EQ(c.Version < 5 ? "274.000:0" : "250.000:0", Sounds(read.Charts[0])) << c.Version;
    EXPECT_EQ(c.Version < 5, Joined(read.Charts[0].Report).find("24 ms later") != std::string::npos) << c.Version;
  }
}

TEST(SourceChartTest, OsuColumnsAreWorkedOutAsOsuWorksThemOut) {
  // The column is x * Keys / 512 rounded down, then held to the last one. With 7 keys, 511 gives
  // 6.99 and so 6; with 10, 256 gives exactly 5; with 18, 600 gives 21.09, past the edge, and is
  // held to 17.
  const struct {
    int Keys, X, Column;
  } cases[] = {{4, 64, 0}, {4, 448, 3}, {7, 0, 0}, {7, 511, 6}, {10, 256, 5}, {18, 600, 17}, {1, 300, 0}};
  for (const auto& c : cases) {
    const Read read = ReadChart("a.osu", "[General]\nMode: 3\n[Difficulty]\nCircleSize:" + std::to_string(c.Keys) +
                                             "\n[HitObjects]\n" + std::to_string(c.X) + ",0,0,1,0\n");
    ASSERT_EQ(1u, read.Charts.size());
    EXPECT_EQ(c.Column, read.Charts[0].Notes[0].Column) << c.Keys << " keys, x " << c.X;
  }
}

TEST(SourceChartTest, OsuSpecialStyleHasItsScratchOnTheLeftAndVirtualAudioIsNone) {
  // The lines are made from the four-key chart: SpecialStyle goes into [General], then the audio
  // and the key count are replaced in place. With 8 keys the same x values spread to columns 1, 3,
  // 5 and 7, as 64 * 8 / 512 is 1.
  std::string text = Osu(14, "SpecialStyle: 1\n");
  text.replace(text.find("song.mp3"), 8, "virtual");
  text.replace(text.find("CircleSize:4"), 12, "CircleSize:8");
  const Read read = ReadChart("a.osu", text);
  ASSERT_EQ(1u, read.Charts.size());
  EXPECT_EQ(8, read.Charts[0].Keys);
  EXPECT_EQ(0, read.Charts[0].ScratchColumn);
  EXPECT_EQ("1000.000/1 1000.000/3:1 1500.500/5h:2 2000.000/7:1", Notes(read.Charts[0]));
  EXPECT_EQ("", read.Charts[0].SoundFile) << "a keysounded chart's virtual audio is none";
}

TEST(SourceChartTest, QuaverNotesInAnyKeyOrderAndQuotingWithKeysounds) {
  // Lanes and sample numbers count from 1 in this format and from 0 in the chart: Lane 4 is column
  // 3, and Sample 2 is bell.ogg at index 1. The list of samples comes after the notes that use it,
  // so their numbers must be settled without relying on the order of the sections.
  const std::string text =
      "Mode: Keys4\nTitle: 'It''s: a title'\nArtist: \"Band \\\"X\\\"\"\nAudioFile: audio.mp3\n"
      "DifficultyName: Hard # a comment\n"
      "HitObjects:\n- StartTime: 1000\n  Lane: 1\n  KeySounds: []\n"
      "- Lane: 4\n  StartTime: 1250\n  EndTime: 1600\n  KeySounds:\n  - Sample: 2\n    Volume: 100\n"
      "- StartTime: 1500\n  Lane: 5\n"  // no such lane
      "CustomAudioSamples:\n- Path: hit.wav\n  UnaffectedByRate: false\n- Path: 'bell.ogg'\n"
      "SoundEffects:\n  - StartTime: 300\n    Sample: 1\n    Volume: 50\n"
      "TimingPoints:\n- StartTime: 0\n  Bpm: 120\n";
  const Read read = ReadChart("a.qua", text);
  ASSERT_EQ(1u, read.Charts.size()) << Joined(read.Problems);
  const SourceChart& chart = read.Charts[0];
  EXPECT_EQ("1000.000/0 1250.000/3h:1", Notes(chart));
  EXPECT_EQ("300.000:0", Sounds(chart));
  EXPECT_EQ((std::vector<std::string>{"hit.wav", "bell.ogg"}), chart.Samples);
  // Single quotes double a quote to hold one, and a colon inside quotes doesn't start a value; in
  // double quotes the backslash escapes.
  EXPECT_EQ("It's: a title", chart.Title);
  EXPECT_EQ("Band \"X\"", chart.Artist);
  EXPECT_EQ("Hard", chart.DifficultyName);
  EXPECT_EQ("audio.mp3", chart.SoundFile);
  EXPECT_EQ(4, chart.Keys);
  // The note in lane 5 of a four-key chart is dropped with a line in the Report, and the rest of
  // the chart is still read.
  EXPECT_EQ("1 notes on no lane of the key mode left out", Joined(chart.Report));
}

TEST(SourceChartTest, QuaverScratchLaneIsShownOnTheLeftAndVirtualAudioIsNone) {
  // The scratch is the lane after the seven keys, so Keys7 with it makes 8 columns. Lane 8 moves
  // to column 0 and lanes 1 to 7 take columns 1 to 7, which keeps the scratch on the left as in
  // the other formats.
  const Read read = ReadChart("a.qua", "Mode: Keys7\nHasScratchKey: true\nTitle: ~\nAudioFile: virtual\nHitObjects:\n"
                                       "- StartTime: 10\n  Lane: 8\n- StartTime: 20\n  Lane: 1\n- StartTime: 30\n  Lane: 7\n");
  ASSERT_EQ(1u, read.Charts.size());
  EXPECT_EQ(8, read.Charts[0].Keys);
  EXPECT_EQ(0, read.Charts[0].ScratchColumn);
  EXPECT_EQ("10.000/0 20.000/1 30.000/7", Notes(read.Charts[0]));
  EXPECT_EQ("", read.Charts[0].Title) << "YAML's ~ is nothing";
  EXPECT_EQ("", read.Charts[0].SoundFile) << "a keysounded chart's virtual audio is none";
}

// Beats 0 1 2 3 of measure 0, 4 and 6 of measure 1; 120 BPM, then 240 from beat 4; a stop of
// 0.25 s at beat 2 (after its note), a delay of 0.1 s at beat 6 (before its note).
std::string Simfile(const std::string& offset) {
  // Four rows in measure 0 make a row a beat; two rows in measure 1 make a row two beats. A 2 or a
  // 4 starts a hold, a 3 ends one and an M is no note to press. The delay at beat 6 falls on an
  // empty row, so it moves none of these notes.
  return "#TITLE:Song;\n#ARTIST:Who;\n#MUSIC:song.ogg;\n#OFFSET:" + offset +
         ";\n#BPMS:0=120,\n4=240;\n#STOPS:2=0.25;\n#DELAYS:6=0.1;\n"
         "#NOTES:\n     dance-single:\n     :\n     Challenge:\n     9:\n     0,0,0,0,0:\n"
         "1000\n0200\n0030 // a hold's tail is no note\n00M4\n,\n1001\n0000\n;\n";
}

TEST(SourceChartTest, StepManiaTemposStopsDelaysAndTheOffsetSign) {
  // The offset is taken away from the beat's time. At offset 0, beat 3 is three beats of 500 ms
  // plus the stop of 250, 1750 ms; -0.5 makes that 2250 and 0.25 makes it 1500. A beat before the
  // audio starts keeps its time below 0 instead of being dropped or moved to 0.
  const struct {
    const char* Offset;
    const char* Notes;
  } cases[] = {
      // -0.5: beat 0 half a second into the audio.
      {"-0.5", "500.000/0 1000.000/1h 2250.000/3h 2750.000/0 2750.000/3"},
      {"0.25", "-250.000/0 250.000/1h 1500.000/3h 2000.000/0 2000.000/3"},
      {"0", "0.000/0 500.000/1h 1750.000/3h 2250.000/0 2250.000/3"},
  };
  for (const auto& c : cases) {
    const Read read = ReadChart("a.sm", Simfile(c.Offset));
    ASSERT_EQ(1u, read.Charts.size()) << Joined(read.Problems);
    EXPECT_EQ(c.Notes, Notes(read.Charts[0])) << c.Offset;
  }
  const SourceChart chart = ReadChart("a.sm", Simfile("0")).Charts[0];
  EXPECT_EQ("Challenge 9", chart.DifficultyName);
  EXPECT_EQ(4, chart.Keys);
  EXPECT_EQ("Song", chart.Title);
  EXPECT_EQ("song.ogg", chart.SoundFile);
}

TEST(SourceChartTest, StepManiaDelaysHoldTheirOwnBeatAndStopsTheOnesAfter) {
  // At 60 BPM, beat 1 is heard at 1000 ms and its stop holds what follows. Beat 2 would be at 2500
  // ms, but its own delay comes before its note and makes it 2750; beat 3 is a plain second later,
  // 3750.
  const Read read = ReadChart("a.sm", "#OFFSET:0;#BPMS:0=60;#STOPS:1=0.5;#DELAYS:2=0.25;"
                                      "#NOTES:dance-single::Easy:1::1000\n1000\n1000\n1000\n;");
  ASSERT_EQ(1u, read.Charts.size());
  EXPECT_EQ("0.000/0 1000.000/0 2750.000/0 3750.000/0", Notes(read.Charts[0]));
}

TEST(SourceChartTest, StepManiaTemposAndStopsBelowZeroWarpAsStepManiaPlaysThem) {
  // At 60 BPM, a beat a row: from the beat where time runs back until it is where it was there,
  // notes are skipped, the first beat's too.
  const struct {
    // In the first case beat 2 is at 2000 ms, beat 3 back at 1000 and beat 4 at 2000 again, so
    // beats 2 and 3 are skipped and six of eight notes stay. A stop of -1 s at beat 1 takes time
    // from 1000 ms to 0, and beat 2 is back at 1000, so just beat 1 goes and seven stay.
    const char* Timing;
    const char* Notes;
  } cases[] = {
      {"#BPMS:0=60,2=-60,3=60;", "0.000/0 1000.000/0 2000.000/0 3000.000/0 4000.000/0 5000.000/0"},
      {"#BPMS:0=60;#STOPS:1=-1;", "0.000/0 1000.000/0 2000.000/0 3000.000/0 4000.000/0 5000.000/0 6000.000/0"},
      {"#BPMS:0=60;#DELAYS:1=-1;", "0.000/0 1000.000/0 2000.000/0 3000.000/0 4000.000/0 5000.000/0 6000.000/0"},
  };
  for (const auto& c : cases) {
    const Read read = ReadChart("a.sm", std::string("#OFFSET:0;") + c.Timing +
                                            "#NOTES:dance-single::Hard:5::1000\n1000\n1000\n1000\n,1000\n1000\n1000\n1000\n;");
    ASSERT_EQ(1u, read.Charts.size()) << c.Timing << Joined(read.Problems);
    EXPECT_EQ(c.Notes, Notes(read.Charts[0])) << c.Timing;
    EXPECT_NE(std::string::npos, Joined(read.Charts[0].Report).find("notes warped over")) << c.Timing;
  }
}

TEST(SourceChartTest, SscChartsTakeTheirOwnTimingAndLayouts) {
  // Five charts under one header. The first takes the header's tempo and offset, the second and
  // fourth bring their own tempo, the third has a steps type with no layout, and the last a tempo
  // of 0; three are read, and neither of the bad ones stops those after it.
  const std::string text =
      "#VERSION:0.83;\n#TITLE:Song;\n#OFFSET:0;\n#BPMS:0=120;\n"
      "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Easy;\n#METER:2;\n#NOTES:\n1000\n0100\n;\n"
      "#NOTEDATA:;\n#STEPSTYPE:dance-double;\n#DIFFICULTY:Hard;\n#METER:8;\n#BPMS:0=60;\n#OFFSET:-1;\n"
      "#NOTES:\n10000001\n00000000\n;\n"
      "#NOTEDATA:;\n#STEPSTYPE:pump-double;\n#NOTES:\n1000000000\n;\n"
      "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Challenge;\n#BPMS:0=60;\n#WARPS:1=2;\n"
      "#NOTES:\n1000\n0100\n0010\n0001\n;\n"
      "#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Edit;\n#BPMS:0=0;\n#NOTES:\n1000\n;\n";
  const Read read = ReadChart("a.ssc", text);
  ASSERT_EQ(3u, read.Charts.size()) << Joined(read.Problems);
  // Two rows to a measure are two beats apart, a second at the header's 120 BPM.
  EXPECT_EQ("0.000/0 1000.000/1", Notes(read.Charts[0]));
  EXPECT_EQ("Easy 2", read.Charts[0].DifficultyName);
  // Its own offset of -1 puts beat 0 at 1000 ms, and its double layout runs over columns 0 to 7;
  // the title still comes from the header.
  EXPECT_EQ("1000.000/0 1000.000/7", Notes(read.Charts[1]));
  EXPECT_EQ(8, read.Charts[1].Keys);
  EXPECT_EQ("Song", read.Charts[1].Title);
  // Beats 1 and 2 are warped over: beat 3 is played where beat 1 would be.
  EXPECT_EQ("0.000/0 1000.000/3", Notes(read.Charts[2]));
  EXPECT_EQ("2 notes warped over (#WARPS, or tempos or stops below 0) left out", Joined(read.Charts[2].Report));
  // The chart with no layout comes earlier in the file but is told of last, in a line that counts
  // the charts of its steps type.
  EXPECT_EQ("the dance-single chart Edit has a tempo of 0 BPM (a tempo must be above 0) | "
            "1 chart of steps type \"pump-double\", which has no keyboard layout here, left out",
            Joined(read.Problems));
}

// 7 keys and a scratch at 120 BPM: measure 0 of half a measure (2 beats), then #BPM01 240 from
// measure 1's start (channel 08), a stop of 48/192 (one beat: 250 ms at 240 BPM) in its middle,
// hex BPM 78 (120) from measure 2.
const char* const KeysoundedBms =
    "#PLAYER 1\n#TITLE Keys\n#ARTIST Someone\n#BPM 120\n#PLAYLEVEL 7\n#DIFFICULTY 3\n"
    "#WAV01 kick.wav\n#WAV02 snare.wav\n#WAV0Z hat.ogg\n#BPM01 240\n#STOP01 48\n#LNOBJ 0Y\n#LNOBJ 0Z\n"
    "#00002:0.5\n#00011:01\n#00016:0002\n#00001:0Z0Z\n"
    "#00108:01\n#00109:0001\n#00112:0100000000000002\n#00119:0000000100000Z00\n"
    "#00203:78\n#00251:0102\n#00215:01\n";

TEST(SourceChartTest, BmsTemposStopsMeasureLengthsKeysoundsAndLongNotes) {
  // The stop is in 192nds of a measure of four beats: 48 is one beat, at the 240 BPM in force
  // there 250 ms. A measure's length scales where its objects fall, so in the half measure 0 the
  // second of two objects is at beat 1, not beat 2.
  const Read read = ReadChart("a.bms", KeysoundedBms);
  ASSERT_EQ(1u, read.Charts.size()) << Joined(read.Problems);
  const SourceChart& chart = read.Charts[0];
  // Measure 0: beat 0 (11) and beat 1 (16, the scratch: column 0) at 500 ms a beat.
  // Measure 1 from 1000 ms at 240 BPM (250 ms a beat, 1000 a measure): 12 at its start and at
  // 7/8 (with the stop of 250 ms at its middle before it); 19's object at 3/8, ended by #LNOBJ
  // at 6/8: a hold head. Measure 2 from 2250 ms at 120 BPM: 51 (column 1's long note) and 15.
  EXPECT_EQ("0.000/1:0 500.000/0:1 1000.000/2:0 1375.000/7h:0 2125.000/2:1 2250.000/1h:0 2250.000/5:0",
            Notes(chart));
  // 0Z ends a long note on a key's channel but is an ordinary sound on the background channel, so
  // hat.ogg plays here. The objects that end long notes in channels 19 and 51 add neither a note
  // nor a background sound.
  EXPECT_EQ("0.000:2 500.000:2", Sounds(chart));
  // Samples are packed: the file's numbers 01, 02 and 0Z become indices 0, 1 and 2, with no room
  // kept for the numbers between.
  EXPECT_EQ((std::vector<std::string>{"kick.wav", "snare.wav", "hat.ogg"}), chart.Samples);
  EXPECT_EQ(8, chart.Keys);
  EXPECT_EQ(0, chart.ScratchColumn);
  EXPECT_EQ("Keys", chart.Title);
  EXPECT_EQ("HYPER 7", chart.DifficultyName);
  EXPECT_EQ("", chart.SoundFile);
}

TEST(SourceChartTest, BmsLayoutsToldByTheChannelsUsed) {
  // Channels 18 and 19 are the sixth and seventh keys, and 16 is a scratch unless the chart has
  // nine keys, where 16 and 17 are columns 7 and 8. Using 11 with 22 and 25 gives nine keys even
  // in a .bms, whereas 11 with 21 is double play in the bad input below. On the second side alone
  // the scratch is on the right, column 7.
  const struct {
    const char* Name;
    const char* File;
    const char* Channels;  // one object on each, in this order, a beat apart
    int Keys, Scratch;
    const char* Columns;
  } cases[] = {
      {"5 keys", "a.bms", "11 13 15", 5, -1, "0 2 4"},
      {"5 keys and a scratch", "a.bme", "16 11 15", 6, 0, "0 1 5"},
      {"7 keys", "a.bme", "11 18 19", 7, -1, "0 5 6"},
      {"7 keys of 2P alone", "a.bme", "26 21 29", 8, 7, "7 0 6"},
      {"PMS", "a.pms", "11 15 22 25", 9, -1, "0 4 5 8"},
      {"PMS written as BMS", "a.bms", "11 15 22 25", 9, -1, "0 4 5 8"},
      {"BME-style PMS", "a.pms", "11 15 18 19 16 17", 9, -1, "0 4 5 6 7 8"},
      {"BME-style PMS as BME", "a.bme", "11 18 16 17", 9, -1, "0 5 7 8"},
  };
  for (const auto& c : cases) {
    std::string text = "#BPM 60\n";
    // One measure for each object keeps the notes, which are ordered by time, in the order the
    // channels are listed. The number is written as a single digit after "#00", so a case can list
    // ten channels at most.
    int measure = 0;
    // Channels are two characters with a space between: ch[2] is that space, stepped over with 3,
    // or the end of the string, reached with 2 so that the loop stops on it.
    for (const char* ch = c.Channels; *ch; ch += ch[2] ? 3 : 2)
      text += "#00" + std::to_string(measure++) + std::string(ch, 2) + ":01\n";
    const Read read = ReadChart(c.File, text);
    ASSERT_EQ(1u, read.Charts.size()) << c.Name << ": " << Joined(read.Problems);
    std::string columns;
    for (const SourceNote& note : read.Charts[0].Notes) columns += (columns.empty() ? "" : " ") + std::to_string(note.Column);
    EXPECT_EQ(c.Columns, columns) << c.Name;
    EXPECT_EQ(c.Keys, read.Charts[0].Keys) << c.Name;
    EXPECT_EQ(c.Scratch, read.Charts[0].ScratchColumn) << c.Name;
  }
}

TEST(SourceChartTest, BmsRandomTakesOneBranchForEachFileAndNamesIt) {
  // The second #RANDOM sits inside the first one's branch 1, so it must be worked out and reported
  // only if that branch is taken, and its #ENDIF and #ENDRANDOM must not close the outer ones.
  // #SETRANDOM names its branch itself, so measure 1 is the same whichever way the first goes.
  const std::string text =
      "#BPM 60\n#RANDOM 2\n#IF 1\n#00011:01\n#RANDOM 3\n#IF 3\n#00012:01\n#ENDIF\n#ENDRANDOM\n"
      "#ELSE\n#00013:01\n#ENDIF\n#ENDRANDOM\n#SETRANDOM 2\n#IF 1\n#00114:01\n#ELSEIF 2\n#00115:01\n#ENDIF\n";
  const Read read = ReadChart("a.bms", text);
  ASSERT_EQ(1u, read.Charts.size());
  const SourceChart& chart = read.Charts[0];
  EXPECT_EQ("#RANDOM 2 at line 2: branch ", chart.Report[0].substr(0, 28));
  // Which branch is taken follows from the file's bytes, so the test accepts either and then holds
  // the notes to the branch the Report names.
  const bool first = chart.Report[0] == "#RANDOM 2 at line 2: branch 1 taken";
  // Branch 1 holds column 0 and a nested #RANDOM; branch 2 column 2. #SETRANDOM 2 takes 15.
  if (first) {
    EXPECT_EQ("#RANDOM 3 at line 5", chart.Report[1].substr(0, 19));
    // Only the first note is compared, since the nested #RANDOM may or may not add one in column 1
    // at the same moment.
    EXPECT_EQ(Notes(chart).substr(0, 7), "0.000/0");
  } else {
    EXPECT_EQ("0.000/2 4000.000/4", Notes(chart));
  }
  EXPECT_EQ("#SETRANDOM 2 at line 14: branch 2 taken", chart.Report.back());
  // The second reading is under another name, so this also shows that the file's name has no part
  // in the choice.
  EXPECT_EQ(Notes(chart), Notes(ReadChart("b.bms", text).Charts[0])) << "the same bytes, the same chart";
  // Other bytes may pick other branches: over a few files, both are taken.
  bool taken[2] = {false, false};
  for (int seed = 0; seed < 16; ++seed) {
    const Read other = ReadChart("a.bms", text + "#COMMENT " + std::to_string(seed) + "\n");
    taken[other.Charts[0].Report[0] == "#RANDOM 2 at line 2: branch 1 taken" ? 0 : 1] = true;
  }
  EXPECT_TRUE(taken[0] && taken[1]);
}

TEST(SourceChartTest, BmsSwitchFallsThroughItsCasesToItsSkip) {
  // Case 2 has no #SKIP, so branch 2 runs on into case 3 and plays columns 1 and 2, while branch 3
  // starts there and plays 2 alone. No case is 9, so #DEF is taken.
  const struct {
    int Branch;
    const char* Notes;
  } cases[] = {{1, "0.000/0"}, {2, "0.000/1 0.000/2"}, {3, "0.000/2"}, {9, "0.000/3"}};
  for (const auto& c : cases) {
    const std::string text = "#BPM 60\n#SETSWITCH " + std::to_string(c.Branch) +
                             "\n#CASE 1\n#00011:01\n#SKIP\n#CASE 2\n#00012:01\n#CASE 3\n#00013:01\n#SKIP\n"
                             "#DEF\n#00014:01\n#ENDSW\n#00115:01\n";
    const Read read = ReadChart("a.bms", text);
    ASSERT_EQ(1u, read.Charts.size()) << c.Branch;
    // The note in column 4 comes after #ENDSW and belongs to no branch: it must be there each
    // time, at 4000 ms, the start of measure 1 at 60 BPM.
    EXPECT_EQ(c.Notes + std::string(" 4000.000/4"), Notes(read.Charts[0])) << c.Branch;
    EXPECT_EQ("#SETSWITCH " + std::to_string(c.Branch) + " at line 2: branch " + std::to_string(c.Branch) + " taken",
              Joined(read.Charts[0].Report));
  }
}

TEST(SourceChartTest, BmsonTemposStopsLanesAndContinuingSounds) {
  // 240 pulses a beat at 120 BPM (500 ms a beat), 240 BPM from beat 4, a stop of a beat at beat 2
  // (at 120 BPM: 500 ms).
  const std::string text = R"({"version":"1.0.0",
    "info":{"title":"Song","subtitle":"[X]","artist":"Who","chart_name":"HYPER","level":9,
            "mode_hint":"beat-7k","init_bpm":120,"resolution":240},
    "bpm_events":[{"y":960,"bpm":240}], "stop_events":[{"y":480,"duration":240}],
    "sound_channels":[
      {"name":"piano.wav","notes":[{"x":1,"y":0,"l":0,"c":false},{"x":8,"y":480,"l":0,"c":false},
                                   {"x":7,"y":720,"l":240,"c":true}]},
      {"name":"bass.ogg","notes":[{"x":0,"y":960,"l":0,"c":false},{"x":99,"y":0}]}]})";
  // x is the lane: 1 to 7 are the keys, 8 the scratch shown in column 0, and 0 the background. A
  // length above 0 makes a hold.
  const Read read = ReadChart("a.bmson", text);
  ASSERT_EQ(1u, read.Charts.size()) << Joined(read.Problems);
  const SourceChart& chart = read.Charts[0];
  // The note at beat 2 sounds before the stop there, at 1000 ms; beat 3 is 500 ms of stop and 500
  // of beat later. It continues the sound begun anew at beat 2, so it joins it 1000 ms in, the
  // stop's time counted.
  EXPECT_EQ("0.000/1:0 1000.000/0:0 2000.000/7h:0+1000", Notes(chart));
  // Beat 4 is at 2500 ms: the tempo change there affects what follows, not the beat itself.
  EXPECT_EQ("2500.000:1", Sounds(chart));
  EXPECT_EQ(8, chart.Keys);
  EXPECT_EQ(0, chart.ScratchColumn);
  EXPECT_EQ("HYPER 9 [X]", chart.DifficultyName);
  EXPECT_EQ((std::vector<std::string>{"piano.wav", "bass.ogg"}), chart.Samples);
  EXPECT_EQ("1 notes on no lane of beat-7k left out", Joined(chart.Report));
}

TEST(SourceChartTest, TitlesInShiftJisOrUtf8AreReadAsUtf8) {
  // The second byte of each Shift_JIS character here is an ASCII letter (e, X, g), so none of them
  // can be taken for a quote, a semicolon or a backslash of the format around it. The UTF-8 title
  // must come through unchanged, not be converted a second time.
  const std::string sjis = "\x83\x65\x83\x58\x83\x67", utf8 = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";  // テスト
  const struct {
    const char* File;
    std::string Before, After;
  } formats[] = {
      {"a.bms", "#TITLE ", "\n#BPM 60\n#00011:01\n"},
      {"a.sm", "#TITLE:", ";#BPMS:0=60;#NOTES:dance-single::Hard:1::1000\n;"},
      {"a.bmson", R"({"info":{"init_bpm":60,"title":")", R"("},"sound_channels":[{"name":"a","notes":[{"x":1,"y":0}]}]})"},
  };
  for (const auto& format : formats)
    for (const std::string& title : {sjis, utf8}) {
      const Read read = ReadChart(format.File, format.Before + title + format.After);
      ASSERT_EQ(1u, read.Charts.size()) << format.File << ": " << Joined(read.Problems);
      EXPECT_EQ(utf8, read.Charts[0].Title) << format.File;
    }
}

// Reserving the whole size first keeps the inputs of millions of bytes from being copied over and
// over as they grow.
std::string Repeated(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(SourceChartTest, BadInputIsReadWithinBoundsIntoOneLine) {
  // Ten thousand notes a millisecond apart in one column, each with a sound file of its own: many
  // samples, but a chart that must be read without a word.
  std::string manySamples = "osu file format v14\n[General]\nMode: 3\n[Difficulty]\nCircleSize:7\n[HitObjects]\n";
  for (int i = 0; i < 10000; ++i)
    manySamples += "36,0," + std::to_string(i) + ",1,0,0:0:0:0:s" + std::to_string(i) + ".wav\n";
  // Said is a piece of the line expected, so the wording around it may change. Some of these
  // inputs are refused, others read with something left out, and a few are odd but fine, marked
  // "no problem". The stop of -48 is -48/192 of a measure, which the line gives as -1 beats.
  const struct {
    const char* Name;
    const char* File;
    std::string Bytes;
    const char* Said;  // in a problem, or in the chart's Report where it is read
  } cases[] = {
      {"a million notes", "a.bms", "#BPM 120\n#00011:" + Repeated("01", 1000000) + "\n", "past the most a chart may hold"},
      {"a million notes of osu!", "a.osu",
       "[General]\nMode: 3\n[Difficulty]\nCircleSize:4\n[HitObjects]\n" + Repeated("0,0,1,1,0\n", 1000000),
       "past the most"},
      {"a BPM of 0", "a.bms", "#BPM 0\n#00011:01\n", "a tempo of 0 BPM"},
      {"a negative BPM", "a.bms", "#BPM 120\n#BPM01 -60\n#00008:01\n#00011:01\n", "a tempo of -60 BPM"},
      {"a BPM of NaN", "a.bms", "#BPM nan\n#00011:01\n", "a #BPM that can't be read (nan)"},
      {"a StepMania BPM of 0", "a.sm", "#BPMS:0=120,4=0;#NOTES:dance-single::Hard:5::1000\n;", "a tempo of 0 BPM"},
      {"a bmson BPM of 0", "a.bmson", R"({"info":{"init_bpm":0},"sound_channels":[{"name":"a","notes":[{"x":1,"y":0}]}]})",
       "a tempo of 0 BPM"},
      {"a stop of a year", "a.bms", "#BPM 120\n#STOP01 1e12\n#00009:01\n#00011:01\n#00111:01\n", "more than 6 hours"},
      {"a negative stop", "a.bms", "#BPM 120\n#STOP01 -48\n#00009:01\n#00011:01\n", "a stop of -1 beats"},
      {"#RANDOM nested 1,000 deep", "a.bms",
       "#BPM 120\n" + Repeated("#RANDOM 1\n#IF 1\n", 1000) + "#00011:01\n" + Repeated("#ENDIF\n#ENDRANDOM\n", 1000) +
           "#00111:01\n",
       "nested more than 64 deep"},
      {"a key count osu! can't have", "a.osu", "[General]\nMode: 3\n[Difficulty]\nCircleSize:40\n[HitObjects]\n0,0,1,1,0\n",
       "not 1 to 18"},
      {"osu! standard", "a.osu", "[General]\nMode: 0\n[HitObjects]\n0,0,1,1,0\n", "of mode 0"},
      {"a Quaver key mode of none", "a.qua", "Mode: Keys99\nHitObjects:\n- Lane: 1\n", "not Keys1 to Keys10"},
      {"a bmson of 14 keys", "a.bmson", R"({"info":{"mode_hint":"beat-14k","init_bpm":1}})", "mode \"beat-14k\""},
      {"a BMS of two sides", "a.bme", "#BPM 1\n#00011:01\n#00021:01\n", "double play"},
      {"broken numbers", "a.osu", "[General]\nMode: 3\n[Difficulty]\nCircleSize:4\n[HitObjects]\n0,0,x,1,0\n0,0,5,1\n",
       "can't be read"},
      {"a truncated bmson", "a.bmson", R"({"info":{"init_bpm":120},"sound_channels":[{"name":"a","no)", "isn't a JSON object"},
      {"a truncated simfile", "a.sm", "#BPMS:0=120;#NOTES:dance-single::Hard:5::1000\n0100\n00", "no problem"},
      {"10,000 charts over 100,000 tempos", "a.sm",
       "#BPMS:" + Repeated("1=60,", 100000) + ";" + Repeated("#NOTES:dance-single::Hard:5::1000\n;", 10000),
       "charts past the most a file is read for (64) left out"},
      {"a title of megabytes", "a.bms", "#TITLE " + std::string(5000000, 'x') + "\n#BPM 60\n#00011:01\n", "no problem"},
      {"not a chart", "a.bmson", "", "isn't a JSON object"},
      {"an empty osu! file", "a.osu", "", "of mode 0"},
      {"10,000 samples", "a.osu", manySamples, "no problem"},
  };
  for (const auto& c : cases) {
    // ReadChart checks the charts that do come back with SourceChartFault, so what is kept from a
    // bad file must be a sound chart too.
    const Read read = ReadChart(c.File, c.Bytes);
    std::string said = Joined(read.Problems);
    for (const SourceChart& chart : read.Charts) said += Joined(chart.Report);
    // Silence gets words of its own, because an empty piece would be found in any text and the
    // check below would then pass whatever was said.
    if (said.empty()) said = "no problem";
    EXPECT_NE(std::string::npos, said.find(c.Said)) << c.Name << ": " << said;
    // However much is wrong, the player gets one line: the 10,000 charts must be summed up, not
    // told of one by one.
    EXPECT_LE(read.Problems.size(), 1u) << c.Name;
    for (const SourceChart& chart : read.Charts) {
      // The title of five million letters is cut to at most 1024 bytes, and a Report stays at 20
      // lines or fewer even for a file with a fault on line after line.
      EXPECT_LE(chart.Title.size(), 1024u) << c.Name;
      EXPECT_LE(chart.Report.size(), 20u) << c.Name;
    }
  }
}

}  // namespace
