// The game's chart of another game's charts of one song.
//
// Every note is put on the chart's timeline as a MIDI chart's is (the music delay puts its
// PERFECT middle on its moment in the sound); then a difficulty's notes go through the same
// steps whichever chart they come from: chords cut to three notes, thinning to a count, and a
// frame of its own for every note (charting/frame_spread).
#include "charting/chart_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "charting/chart_notes.h"
#include "charting/frame_spread.h"
#include "charting/midi_density.h"
#include "songs/play_rules.h"
#include "songs/song_record.h"

namespace {

// A chord of more notes keeps its two outer notes and the middle one.
constexpr int MostChordNotes = 3;
// No song lasts longer; a later note is a damaged file's.
constexpr double LongestSongSeconds = 2 * 60 * 60;
// Notes before the sound's start are reached by a longer delay, up to the longest the chart
// checks take without a warning.
constexpr int LongestDelayMs = 60000;
// Thinning measures how crowded notes are in 24ths of a beat; with no beats in these charts, a
// "beat" of an eighth of a second makes that about 5 ms.
constexpr double ThinningBeatsPerSecond = 8;
// The lanes of a layout of 4 to 9 keys with no scratch, left to right: the home row's keys
// first (S D F, J K L), the thumb's Space for an odd count, the middle keys last.
constexpr int LanesOfKeys[10][LaneCount] = {
    {}, {}, {}, {},
    {2, 3, 7, 8},
    {3, 4, 5, 6, 7},
    {1, 2, 3, 7, 8, 9},
    {1, 2, 3, 5, 7, 8, 9},
    {1, 2, 3, 4, 6, 7, 8, 9},
    {1, 2, 3, 4, 5, 6, 7, 8, 9},
};
const char* const DifficultyNames[3] = {"Basic", "Advanced", "Extreme"};

const char* FormatName(SourceFormat format) {
  switch (format) {
    case SourceFormat::Osu: return "osu!mania";
    case SourceFormat::Quaver: return "Quaver";
    case SourceFormat::StepMania: return "StepMania";
    case SourceFormat::Bms: return "BMS";
    case SourceFormat::Bmson: return "bmson";
  }
  return "";
}

std::string NameOf(const SourceChart& chart) {
  const std::string name = OneLineText(chart.DifficultyName);
  return name.empty() ? "unnamed chart" : name;
}

std::string LayoutOf(const SourceChart& chart) {
  const bool scratch = chart.ScratchColumn >= 0 && chart.ScratchColumn < chart.Keys;
  return std::to_string(scratch ? chart.Keys - 1 : chart.Keys) + " keys" + (scratch ? " and a scratch" : "");
}

// A chart with lanes for its layout, and how many of its notes are on its columns.
struct Usable {
  const SourceChart* Chart = nullptr;
  int Notes = 0;
};

// One difficulty's notes as it is made.
struct Making {
  const Usable* From = nullptr;
  bool Thinned = false;            // made from a harder chart
  std::vector<ChartNote> Notes;    // every note that could be charted, in time order
  int Count = 0;                   // the notes thinning keeps
  int Merged = 0, ChordCut = 0, Unshown = 0;
};

// chart's notes on the chart's timeline, shift seconds after their moments in the sound: in time
// order, one a lane a frame, chords cut to MostChordNotes.
void CandidatesOf(const SourceChart& chart, double shift, Making& d) {
  std::vector<ChartNote> all;
  for (const SourceNote& note : chart.Notes) {
    if (note.Column < 0 || note.Column >= chart.Keys) continue;
    const double moment = (note.Ms - chart.SoundOffsetMs) / 1000;
    ChartNote c;
    if (!(std::abs(moment) <= LongestSongSeconds) || !NoteAt(moment + shift, c)) {
      ++d.Unshown;
      continue;
    }
    c.Lane = LaneOfColumn(chart.Keys, chart.ScratchColumn, note.Column);
    c.Beats = c.Seconds * ThinningBeatsPerSecond;
    all.push_back(std::move(c));
  }
  std::stable_sort(all.begin(), all.end(), [](const ChartNote& a, const ChartNote& b) {
    return a.Seconds != b.Seconds ? a.Seconds < b.Seconds : a.Lane < b.Lane;
  });
  for (size_t from = 0; from < all.size();) {
    size_t to = from;
    while (to < all.size() && all[to].Frame == all[from].Frame) ++to;
    // The chord's lanes, each once, left to right.
    std::vector<int> lanes;
    for (size_t i = from; i < to; ++i) lanes.push_back(all[i].Lane);
    std::sort(lanes.begin(), lanes.end());
    lanes.erase(std::unique(lanes.begin(), lanes.end()), lanes.end());
    d.Merged += static_cast<int>(to - from - lanes.size());
    if (lanes.size() > MostChordNotes) {
      d.ChordCut += static_cast<int>(lanes.size()) - MostChordNotes;
      lanes = {lanes.front(), lanes[(lanes.size() - 1) / 2], lanes.back()};
    }
    for (size_t i = from; i < to; ++i) {
      auto lane = std::find(lanes.begin(), lanes.end(), all[i].Lane);
      if (lane == lanes.end()) continue;
      *lane = 0;  // taken
      d.Notes.push_back(std::move(all[i]));
    }
    from = to;
  }
}

double SpanOf(const std::vector<ChartNote>& notes) {
  return notes.empty() ? 1 : std::max(1.0, notes.back().Seconds - notes.front().Seconds);
}

}  // namespace

int LaneOfColumn(int keys, int scratchColumn, int column) {
  const bool scratch = scratchColumn >= 0 && scratchColumn < keys;
  const int playKeys = scratch ? keys - 1 : keys;
  if (playKeys < 4 || playKeys > 9 || column < 0 || column >= keys) return 0;
  const int* lanes = LanesOfKeys[playKeys];
  if (!scratch) return lanes[column];
  // The scratch takes the free lane nearest the middle on its own side: a scratch left of the
  // keys is the left hand's, as a turntable is.
  const bool left = 2 * scratchColumn < keys - 1;
  int scratchLane = 0;
  for (int lane = left ? 4 : 6; lane >= 1 && lane <= LaneCount && scratchLane == 0; lane += left ? -1 : 1)
    if (std::find(lanes, lanes + playKeys, lane) == lanes + playKeys) scratchLane = lane;
  if (scratchLane == 0) return 0;
  if (column == scratchColumn) return scratchLane;
  return lanes[column - (column > scratchColumn ? 1 : 0)];
}

bool ConvertSourceCharts(const std::vector<SourceChart>& charts, const std::string& title, double latencyMs,
                         ConvertedChart& out, std::string& error) {
  out = {};
  // The charts with lanes and notes, easiest first by note count.
  std::vector<Usable> usable;
  std::string refused;
  for (const SourceChart& chart : charts) {
    if (LaneOfColumn(chart.Keys, chart.ScratchColumn, 0) == 0) {
      const std::string why = "no lanes for " + LayoutOf(chart);
      out.Report.push_back(NameOf(chart) + ": " + why + ", left out");
      if (refused.empty()) refused = why;
      continue;
    }
    const int notes = static_cast<int>(std::count_if(chart.Notes.begin(), chart.Notes.end(), [&](const SourceNote& n) {
      return n.Column >= 0 && n.Column < chart.Keys;
    }));
    if (notes == 0) {
      out.Report.push_back(NameOf(chart) + ": no notes, left out");
      continue;
    }
    usable.push_back({&chart, notes});
  }
  if (usable.empty()) {
    error = refused.empty() ? "no notes" : refused;
    return false;
  }
  std::stable_sort(usable.begin(), usable.end(), [](const Usable& a, const Usable& b) { return a.Notes < b.Notes; });

  // Which chart each difficulty is: the easiest, the one halfway in note count and the hardest;
  // of two, the easier is Basic or Advanced as its density is nearer theirs; the missing ones are
  // thinned from the hardest.
  Making ds[3];
  const size_t hardest = usable.size() - 1;
  int source[3] = {-1, -1, static_cast<int>(hardest)};
  if (usable.size() >= 3) {
    source[0] = 0;
    const double halfway = (usable[0].Notes + usable[hardest].Notes) / 2.0;
    source[1] = 1;
    for (size_t i = 2; i < hardest; ++i)
      if (std::abs(usable[i].Notes - halfway) < std::abs(usable[source[1]].Notes - halfway)) source[1] = static_cast<int>(i);
  } else if (usable.size() == 2) {
    double first = 1e300, last = -1e300;
    for (const SourceNote& n : usable[0].Chart->Notes) first = std::min(first, n.Ms), last = std::max(last, n.Ms);
    const double density = usable[0].Notes / std::max(1.0, (last - first) / 1000);
    source[density < std::sqrt(TargetNotesPerSecond[0] * TargetNotesPerSecond[1]) ? 0 : 1] = 0;
  }

  // The delay that puts each note on its moment, longer where notes come before the sound's
  // start.
  double shift = 0;
  int delayMs = MusicDelayMs(latencyMs, 0, shift);
  const double mostLonger = std::max(0, LongestDelayMs - delayMs) / 1000.0;
  double earliest = 0;  // of the notes a longer delay can reach
  for (int s : source)
    if (s >= 0)
      for (const SourceNote& n : usable[s].Chart->Notes) {
        const double at = (n.Ms - usable[s].Chart->SoundOffsetMs) / 1000 + shift;
        if (at >= -mostLonger) earliest = std::min(earliest, at);
      }
  // (a time a hair below 0 is written as 0)
  const int longer = earliest < -0.0005 ? static_cast<int>(std::ceil(-earliest * 1000)) : 0;
  delayMs += longer;
  shift += longer / 1000.0;

  // A chart none of whose notes the play can show is thinned from the hardest instead.
  for (int d = 2; d >= 0; --d) {
    ds[d].From = &usable[source[d] >= 0 ? source[d] : hardest];
    ds[d].Thinned = source[d] < 0;
    CandidatesOf(*ds[d].From->Chart, shift, ds[d]);
    if (ds[d].Notes.empty() && d < 2 && !ds[d].Thinned) {
      ds[d] = {};
      ds[d].From = &usable[hardest];
      ds[d].Thinned = true;
      CandidatesOf(*ds[d].From->Chart, shift, ds[d]);
    }
  }
  if (ds[2].Notes.empty()) {
    error = "no note falls where the play could show it";
    return false;
  }

  // How many notes each keeps: a chart as it is, up to the game's 600, each at most three
  // quarters of the next harder (Basic three fifths of Advanced) where that cuts it; a thinned
  // one as dense as the chart tools make it, and harder than the chart below it.
  const double span = SpanOf(ds[2].Notes);
  const double share[3] = {0.6, 0.75, 1};
  for (int d = 2; d >= 0; --d) {
    const int available = static_cast<int>(ds[d].Notes.size());
    const int harder = d == 2 ? MaxChartNotes : ds[d + 1].Count;
    int count = std::min(available, MaxChartNotes);
    if (ds[d].Thinned) {
      count = static_cast<int>(std::min<double>(std::lround(TargetNotesPerSecond[d] * span), harder * share[d]));
      if (d == 1 && !ds[0].Thinned) {
        const int easier = std::min<int>(ds[0].Notes.size(), MaxChartNotes);
        if (count <= easier) count = (easier + harder + 1) / 2;
      }
    } else if (available > MaxChartNotes) {
      count = std::min<int>(count, harder * share[d]);
    }
    ds[d].Count = std::clamp(count, 1, std::max(1, available));
  }

  std::string sections[3], notesArea;
  int levels[3];
  for (int d = 0; d < 3; ++d) {
    Making& diff = ds[d];
    const SourceChart& chart = *diff.From->Chart;
    // Thinned as the chart tools thin: the most crowded notes leave first.
    std::vector<ChartNote> kept;
    if (diff.Count >= static_cast<int>(diff.Notes.size())) {
      kept = diff.Notes;
    } else {
      std::vector<double> beats;
      for (const ChartNote& c : diff.Notes) beats.push_back(c.Beats);
      const std::vector<int> ranks = KeepRanks(beats, std::vector<int>(beats.size(), 0));
      for (size_t i = 0; i < diff.Notes.size(); ++i)
        if (ranks[i] < diff.Count) kept.push_back(diff.Notes[i]);
    }
    const int thinnedOut = static_cast<int>(diff.Notes.size() - kept.size());

    std::vector<FrameWanted> wanted;
    for (const ChartNote& c : kept) wanted.push_back({c.Frame, c.Seconds * FramesPerSecond});
    const std::vector<int> frames = SpreadOverFrames(wanted);
    int moved = 0, crowdedOut = 0, largest = 0, written = 0;
    double first = 0, last = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (frames[i] < 0) {
        ++crowdedOut;
        continue;
      }
      ChartNote& c = kept[i];
      if (frames[i] != c.Frame) {
        ++moved;
        largest = std::max(largest, std::abs(frames[i] - c.Frame));
        NoteAt(double(frames[i]) / FramesPerSecond, c);  // a time of its new frame, to the ms
      }
      if (written++ == 0) first = c.Seconds;
      last = c.Seconds;
      sections[d] += c.Time + "," + std::to_string(c.Lane) + "\n";
    }
    levels[d] = LevelOfDensity(written / std::max(1.0, last - first));

    const std::string what = (diff.Thinned ? "thinned from " : "") + NameOf(chart) + " (" + FormatName(chart.Format) +
                             ", " + LayoutOf(chart) + ")";
    notesArea += std::string(DifficultyNames[d]) + ": " + what + "\n";
    std::string line = std::string(DifficultyNames[d]) + ": " + std::to_string(written) + " notes " +
                       (diff.Thinned ? "" : "of ") + what;
    std::vector<std::string> changes;
    if (diff.Merged) changes.push_back(std::to_string(diff.Merged) + " sharing their lane's frame merged into one");
    if (diff.ChordCut) changes.push_back(std::to_string(diff.ChordCut) + " of chords over three notes left out");
    if (diff.Unshown) changes.push_back(std::to_string(diff.Unshown) + " the play can't show left out");
    if (thinnedOut) changes.push_back(std::to_string(thinnedOut) + " thinned out");
    if (moved)
      changes.push_back(std::to_string(moved) + " moved to a frame of their own (" + std::to_string(largest) +
                        (largest == 1 ? " frame" : " frames") + " at most)");
    if (crowdedOut) changes.push_back(std::to_string(crowdedOut) + " left out where more crowd a few frames");
    for (size_t i = 0; i < changes.size(); ++i) line += (i == 0 ? ": " : ", ") + changes[i];
    out.Report.push_back(line);
  }

  std::string name = title;
  for (size_t i = 0; i < charts.size() && name.empty(); ++i) name = charts[i].Title;
  out.Text = ChartText(name, levels, delayMs, sections, notesArea);
  return true;
}
