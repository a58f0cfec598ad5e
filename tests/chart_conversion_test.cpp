// Charts of other games made the game's: lanes for each layout, the source's charts spread over
// the three difficulties, chords and crowds given a frame a note so that nothing drifts, and the
// delay that puts every note on its moment in the sound, read back as the game reads the chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "charting/chart_conversion.h"
#include "charting/chart_notes.h"
#include "songs/chart_keys.h"
#include "songs/play_rules.h"
#include "tests/chart_import_folder.h"
#include "tools/autoplay.h"

namespace {

constexpr double LatencyMs = 12;

// A chart of notes (ms, column) in a layout of keys columns.
SourceChart ChartOf(const std::string& name, int keys, const std::vector<std::pair<double, int>>& notes,
                    int scratch = -1) {
  SourceChart chart;
  chart.Format = SourceFormat::Bms;
  chart.Title = "Song";
  chart.DifficultyName = name;
  chart.Keys = keys;
  chart.ScratchColumn = scratch;
  for (auto [ms, column] : notes) chart.Notes.push_back({ms, column});
  return chart;
}

// count notes, one every gapMs from 1 s, over the columns in turn.
SourceChart Stream(const std::string& name, int count, double gapMs, int keys = 7) {
  std::vector<std::pair<double, int>> notes;
  for (int i = 0; i < count; ++i) notes.push_back({1000 + i * gapMs, i % keys});
  return ChartOf(name, keys, notes);
}

class ChartConversionTest : public ChartImportFolder {
 protected:
  ChartConversionTest() : ChartImportFolder("korundel-conversion-") {}

  ConvertedChart Convert(const std::vector<SourceChart>& charts) {
    ConvertedChart out;
    std::string error;
    EXPECT_TRUE(ConvertSourceCharts(charts, "", LatencyMs, out, error)) << error;
    return out;
  }

  // The lines between the delay and BASIC.
  static std::vector<std::string> NotesArea(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (int line = 0; from < text.size(); ++line) {
      const size_t end = text.find('\n', from);
      const std::string l = text.substr(from, end - from);
      if (l == "BASIC") break;
      if (line >= 3) lines.push_back(l);
      from = end + 1;
    }
    return lines;
  }

  // Every rule of a converted chart, at every difficulty, against the source's notes (ms of the
  // sound, lane): no chart warning; frames that rise note by note, so that the game's one note
  // a frame (the frame counter holds while the next note shares it) shows each note on its own
  // frame; each note within a frame of its moment, or 2 inside chords; a press at the moment
  // PERFECT where the note wasn't moved, and at most its move away from PERFECT where it was;
  // and autoplay all PERFECT.
  void ExpectPlayable(const std::string& text, const std::vector<std::pair<double, int>>& source) {
    std::vector<std::string> warnings;
    const auto record = ReadBack(text, warnings);
    EXPECT_EQ(std::vector<std::string>{}, warnings);
    const double halfFrameMs = 500.0 / FramesPerSecond;
    for (int d = 0; d < 3; ++d) {
      SCOPED_TRACE("difficulty " + std::to_string(d));
      const ChartNotes notes = NotesOfSong(*record, d);
      ASSERT_FALSE(notes.Frames.empty());
      // The game's frame counter, frame by frame.
      std::vector<int> shown(notes.Frames.size(), -1);
      int counter = 0;
      size_t next = 0;
      for (int frame = 0; next < notes.Frames.size() && frame <= notes.Frames.back() + 10; ++frame) {
        if (notes.Frames[next] == counter) shown[next++] = frame;
        if (next == notes.Frames.size() || notes.Frames[next] != counter) ++counter;
      }
      for (size_t i = 0; i < notes.Frames.size(); ++i) {
        const int frame = notes.Frames[i], lane = notes.Lanes[i];
        ASSERT_EQ(frame, shown[i]) << "note " << i << " shown late: the chart drifts";
        // Its source note, the nearest of its lane: its moment as a chart time, and whether it
        // is in a chord.
        double moment = 1e300, ms = 0;
        for (auto [at, l] : source) {
          const double t = (at + record->MusicDelay + halfFrameMs + LatencyMs - PerfectMiddleMs) / 1000;
          if (l == lane && std::abs(t - frame / 60.0) < std::abs(moment - frame / 60.0)) moment = t, ms = at;
        }
        const auto sharing = std::count_if(source.begin(), source.end(), [&](auto n) { return std::abs(n.first - ms) < 1; });
        const int own = FrameOfTime(moment), moved = frame - own;
        EXPECT_LE(std::abs(moved), sharing > 1 ? 2 : 1) << "lane " << lane << " at " << moment << " s";
        // A press at the moment, as many frames later as the note was moved, lands in the middle
        // of the PERFECT window: the press's play frame less the note's spawning one.
        const int press = static_cast<int>(std::floor(moment * FramesPerSecond + PerfectMiddleFrames)) + 1 + moved;
        EXPECT_EQ(GradePerfect, GradeOfHeight(NoteHeightAfter(press - (frame + 1)))) << "lane " << lane << " at " << moment;
      }
      AutoplayOptions play;
      play.Difficulty = d;
      const auto result = nlohmann::json::parse(AutoplayJson(Write("played.txt", text), play));
      EXPECT_EQ(static_cast<int>(notes.Frames.size()), result["perfect"].get<int>());
    }
  }
};

}  // namespace

TEST(LaneOfColumnTest, EachLayoutTakesTheKeysAPlayerRestsOn) {
  struct Case {
    int Keys, Scratch;
    std::vector<int> Lanes;  // by column
  } cases[] = {
      {4, -1, {2, 3, 7, 8}},                     // D F J K
      {5, -1, {3, 4, 5, 6, 7}},
      {6, -1, {1, 2, 3, 7, 8, 9}},
      {7, -1, {1, 2, 3, 5, 7, 8, 9}},            // S D F Space J K L
      {8, -1, {1, 2, 3, 4, 6, 7, 8, 9}},
      {9, -1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},      // lane for lane
      {8, 0, {4, 1, 2, 3, 5, 7, 8, 9}},          // 7 keys, the scratch on the left: G
      {8, 7, {1, 2, 3, 5, 7, 8, 9, 6}},          // on the right: H
      {6, 0, {2, 3, 4, 5, 6, 7}},                // 5 keys and a scratch: D
      {6, 5, {3, 4, 5, 6, 7, 8}},
      {3, -1, {0, 0, 0}},
      {10, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {9, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},       // 8 keys leave the scratch no lane on its side
      {10, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> lanes;
    for (int column = 0; column < c.Keys; ++column) lanes.push_back(LaneOfColumn(c.Keys, c.Scratch, column));
    EXPECT_EQ(c.Lanes, lanes) << c.Keys << " keys, scratch " << c.Scratch;
    EXPECT_EQ(0, LaneOfColumn(c.Keys, c.Scratch, c.Keys)) << "a column past the layout";
  }
}

TEST_F(ChartConversionTest, TheSourcesChartsSpreadFromTheEasiestToTheHardest) {
  // Streams over a minute: 1.5, 3, 4 and 6 notes a second; those thinned from Insane get the
  // chart tools' 1.5 and 3.
  const SourceChart easy = Stream("Easy", 91, 2000.0 / 3), normal = Stream("Normal", 181, 1000.0 / 3),
                    hard = Stream("Hard", 241, 250), insane = Stream("Insane", 361, 1000.0 / 6),
                    beginner = Stream("Beginner", 31, 2000);
  struct Case {
    const char* Name;
    std::vector<SourceChart> Charts;
    std::vector<std::string> Area;
    int Counts[3];
  } cases[] = {
      {"three", {hard, easy, normal},
       {"Basic: Easy (BMS, 7 keys)", "Advanced: Normal (BMS, 7 keys)", "Extreme: Hard (BMS, 7 keys)"},
       {91, 181, 241}},
      {"five: the one halfway in note count", {insane, hard, easy, beginner, normal},
       {"Basic: Beginner (BMS, 7 keys)", "Advanced: Normal (BMS, 7 keys)", "Extreme: Insane (BMS, 7 keys)"},
       {31, 181, 361}},
      {"one: the others thinned from it", {insane},
       {"Basic: thinned from Insane (BMS, 7 keys)", "Advanced: thinned from Insane (BMS, 7 keys)",
        "Extreme: Insane (BMS, 7 keys)"},
       {90, 180, 361}},
      {"two, the easier sparse: Basic", {insane, easy},
       {"Basic: Easy (BMS, 7 keys)", "Advanced: thinned from Insane (BMS, 7 keys)", "Extreme: Insane (BMS, 7 keys)"},
       {91, 180, 361}},
      {"two, the easier dense: Advanced", {insane, hard},
       {"Basic: thinned from Insane (BMS, 7 keys)", "Advanced: Hard (BMS, 7 keys)", "Extreme: Insane (BMS, 7 keys)"},
       {90, 241, 361}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ConvertedChart out = Convert(c.Charts);
    EXPECT_EQ(c.Area, NotesArea(out.Text));
    std::vector<std::string> warnings;
    const auto record = ReadBack(out.Text, warnings);
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(c.Counts[d], record->ChartCounts[d]) << d;
      const double span = record->ChartTimes[d][record->ChartCounts[d] - 1] - record->ChartTimes[d][0];
      EXPECT_EQ(LevelOfDensity(c.Counts[d] / span), record->Levels[d]) << d;
    }
    EXPECT_EQ("Song", record->Title);
  }
}

TEST_F(ChartConversionTest, LongChartsAreThinnedToTheGamesMostAndKeptApart) {
  // 2,000 notes over three minutes, some in chords: 600 at Extreme, fewer below it.
  std::mt19937 random(3);
  std::vector<std::pair<double, int>> notes;
  for (double ms = 1000; notes.size() < 2000; ms += std::uniform_int_distribution<int>(1, 8)(random) * 25) {
    std::vector<int> columns = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::shuffle(columns.begin(), columns.end(), random);
    for (int i = 0, chord = std::uniform_int_distribution<int>(0, 5)(random) == 0 ? 3 : 1; i < chord; ++i)
      notes.push_back({ms, columns[i]});
  }
  const SourceChart hard = ChartOf("Hard", 9, notes), normal = ChartOf("Normal", 9, {notes.begin(), notes.begin() + 900});
  std::vector<std::pair<double, int>> source;
  for (auto [ms, column] : notes) source.push_back({ms, column + 1});
  const ConvertedChart out = Convert({hard, normal});
  ExpectPlayable(out.Text, source);
  std::vector<std::string> warnings;
  const auto record = ReadBack(out.Text, warnings);
  EXPECT_EQ(MaxChartNotes, record->ChartCounts[Extreme]);
  EXPECT_LT(record->ChartCounts[Advanced], record->ChartCounts[Extreme]);
  EXPECT_LT(record->ChartCounts[Basic], record->ChartCounts[Advanced]);
}

TEST_F(ChartConversionTest, ChordsOfTwoToNineNotesNeverDrift) {
  // A chord of k notes every 150 ms for k = 2 to 9, then each again with a note a frame after it.
  std::vector<std::pair<double, int>> notes, source;
  double ms = 500;
  for (int k = 2; k <= 9; ++k)
    for (int again = 0; again < 2; ++again, ms += 150) {
      for (int column = 0; column < k; ++column) notes.push_back({ms, column});
      if (again) notes.push_back({ms + 1000.0 / 60, 8});
    }
  for (auto [at, column] : notes) source.push_back({at, column + 1});
  const ConvertedChart out = Convert({ChartOf("Chords", 9, notes)});
  ExpectPlayable(out.Text, source);
  std::vector<std::string> warnings;
  const auto record = ReadBack(out.Text, warnings);
  EXPECT_EQ(2 + 3 * 7 + 2 + 3 * 7 + 8, record->ChartCounts[Extreme]);
  EXPECT_NE(std::string::npos, out.Report.back().find("42 of chords over three notes left out")) << out.Report.back();
  EXPECT_NE(std::string::npos, out.Report.back().find("moved to a frame of their own")) << out.Report.back();

  // Chords over three notes keep their outer notes and the middle one.
  for (auto [count, kept] : {std::pair{4, "1 2 4"}, {5, "1 3 5"}, {9, "1 5 9"}}) {
    std::vector<std::pair<double, int>> chord;
    for (int column = 0; column < count; ++column) chord.push_back({1000, column});
    const auto one = ReadBack(Convert({ChartOf("Chord", 9, chord)}).Text, warnings);
    std::vector<int> lanes = NotesOfSong(*one, Extreme).Lanes;
    std::sort(lanes.begin(), lanes.end());
    std::string text;
    for (int lane : lanes) text += (text.empty() ? "" : " ") + std::to_string(lane);
    EXPECT_EQ(kept, text) << count << " notes";
  }
}

TEST_F(ChartConversionTest, EachNoteMeetsItsMomentInTheSound) {
  // Notes at 0 to 2 s of the sound, the sound starting at the chart's 0, half a second before or
  // after it, and with a note before the sound starts (which a longer delay reaches).
  struct Case {
    const char* Name;
    double SoundOffsetMs;
    double FirstMs;
  } cases[] = {{"at the chart's 0", 0, 0}, {"the sound later", 500, 500}, {"the sound earlier", -500, 0},
               {"a note before the sound", 0, -300}};
  int delays[4];
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<double, int>> notes, source;
    for (int k = 0; k < 9; ++k) notes.push_back({c.FirstMs + k * 250, k % 4});
    SourceChart chart = ChartOf("Normal", 4, notes);
    chart.SoundOffsetMs = c.SoundOffsetMs;
    const int lanes[] = {2, 3, 7, 8};
    for (auto [ms, column] : notes) source.push_back({ms - c.SoundOffsetMs, lanes[column]});
    const ConvertedChart out = Convert({chart});
    ExpectPlayable(out.Text, source);
    std::vector<std::string> warnings;
    delays[i] = ReadBack(out.Text, warnings)->MusicDelay;
  }
  EXPECT_EQ(delays[0], delays[1]) << "the sound's own 0 is what counts";
  EXPECT_EQ(delays[0], delays[2]);
  EXPECT_NEAR(delays[0] + 300, delays[3], 1);
}

TEST_F(ChartConversionTest, ChartsWithNoLanesOrNoNotesAreRefusedByName) {
  struct Case {
    const char* Name;
    std::vector<SourceChart> Charts;
    bool Converted;
    std::string Said;
  } cases[] = {
      {"ten keys", {Stream("Double", 50, 200, 10)}, false, "no lanes for 10 keys"},
      {"nine keys and a scratch", {ChartOf("X", 10, {{0, 1}}, 0)}, false, "no lanes for 9 keys and a scratch"},
      {"no notes", {ChartOf("Empty", 7, {})}, false, "no notes"},
      {"one left out, one kept", {Stream("Double", 50, 200, 10), Stream("Single", 50, 200, 7)}, true,
       "Double: no lanes for 10 keys, left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ConvertedChart out;
    std::string error;
    EXPECT_EQ(c.Converted, ConvertSourceCharts(c.Charts, "", LatencyMs, out, error));
    if (c.Converted) {
      EXPECT_EQ(c.Said, out.Report.front());
    } else {
      EXPECT_EQ(c.Said, error);
    }
  }
}

TEST_F(ChartConversionTest, TitlesAndNamesAreWrittenInTheChartsShiftJis) {
  SourceChart chart = Stream("アナザー", 20, 300);
  chart.Title = "曲名";
  const ConvertedChart out = Convert({chart});
  EXPECT_EQ(0, out.Text.rfind("\x8b\xc8\x96\xbc\n", 0)) << out.Text.substr(0, 10);
  EXPECT_NE(std::string::npos, out.Text.find("Extreme: \x83\x41\x83\x69\x83\x55\x81\x5b (BMS, 7 keys)\n"));
  ConvertedChart named;
  std::string error;
  ASSERT_TRUE(ConvertSourceCharts({chart}, "Given", LatencyMs, named, error));
  EXPECT_EQ(0, named.Text.rfind("Given\n", 0));
}

TEST_F(ChartConversionTest, NotesNoPlayCanShowAreLeftOutWithALine) {
  // Not a number, infinite, a year in, a year before, off the layout, and out of order.
  const double year = 365.0 * 24 * 3600 * 1000;
  SourceChart chart = ChartOf("Odd", 4, {{2000, 0}, {NAN, 1}, {INFINITY, 2}, {year, 3}, {-year, 0}, {1000, 9}, {1000, 1}});
  const ConvertedChart out = Convert({chart});
  EXPECT_EQ("Extreme: 2 notes of Odd (BMS, 4 keys): 4 the play can't show left out", out.Report.back());
  std::vector<std::string> warnings;
  const auto record = ReadBack(out.Text, warnings);
  EXPECT_EQ(std::vector<std::string>{}, warnings);
  EXPECT_EQ(2, record->ChartCounts[Extreme]);
  EXPECT_LT(record->MusicDelay, 2000) << "no delay for a note a year early";
}
