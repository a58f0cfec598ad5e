// Charts of other rhythm games as their readers find them: each note at its moment in the song's
// sound and in the source's own column, with what sounds it; the readers of each format fill
// these in, and the converter (charting/chart_conversion.h) makes the game's chart of them.
#pragma once
#include <string>
#include <vector>

enum class SourceFormat { Osu, Quaver, StepMania, Bms, Bmson };

struct SourceNote {
  double Ms = 0;         // when it is hit, in ms of the song's sound: of SoundFile, or of the
                         // keysounds mixed as if every note were played on time (0 = their start)
  int Column = 0;        // the source's column, 0 to Keys - 1 (counted from the left as shown)
  int Sample = -1;       // the keysound it plays: an index into Samples, or -1
  bool HoldHead = false; // the head of a hold or roll (the game plays it as a tap)
  double SampleFromMs = 0;  // where in its keysound this note's sound starts: 0, or how far a
                            // bmson note that continues its channel's sound is into it
};

// A keysound that plays with no note to hit: a BMS file's background channel, bmson's sound
// channels' notes off the lanes, an osu! storyboard sample.
struct SourceSound {
  double Ms = 0;
  int Sample = 0;  // an index into Samples
  double SampleFromMs = 0;  // as a note's
};

struct SourceChart {
  SourceFormat Format = SourceFormat::Osu;
  std::string Title;           // UTF-8 on one line (Shift-JIS sources decoded); "" where none
  std::string Artist;          // UTF-8 on one line; "" where none
  std::string DifficultyName;  // the source's name for this chart, UTF-8: "[Hard]", "Challenge 9",
                               // "HYPER" (BMS #DIFFICULTY 3), ...
  int Keys = 0;                // columns in the source's layout, a scratch counted
  int ScratchColumn = -1;      // the scratch's column, -1 where the layout has none
  std::string SoundFile;       // the song's one audio file, relative to the chart's folder, its
                               // bytes as written but for \ made /; "" where the chart is
                               // keysounded only
  double SoundOffsetMs = 0;    // where SoundFile's own time 0 falls on the notes' timeline (a
                               // format whose music starts later than its chart's zero)
  std::vector<std::string> Samples;        // keysound files, relative to the chart's folder (as
                                           // SoundFile is written)
  std::vector<SourceNote> Notes;           // in time order, then column order
  std::vector<SourceSound> Background;     // in time order
  std::vector<std::string> Report;         // lines for standard error: the #RANDOM branch taken,
                                           // what was left out and why
};

// Whether name (a file's name) ends as a chart file a reader takes: .osu .qua .sm .ssc .bms .bme
// .bml .pms .bmson, letter case aside.
bool IsSourceChartName(const std::string& name);

// The charts one file holds (a .sm or .ssc may hold several, the others one), read from its
// bytes; its name says the format. A chart that can't be read, or a file of none, gets one line
// in problems and no chart. Bounded in time and memory whatever the bytes: notes past the most a
// chart may hold are left out (a line in Report says so).
constexpr size_t MostSourceNotes = 200000;
// Notes and sounds further than this from time 0 (6 hours: a stop of a year puts them there) are
// left out too, with a line in Report; every Ms a reader gives is finite and within it.
constexpr double LatestSourceMs = 6 * 3600 * 1000.0;
std::vector<SourceChart> ReadSourceCharts(const std::string& fileName, const std::string& bytes,
                                          std::vector<std::string>& problems);
