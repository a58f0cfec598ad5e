// The steps every chart maker shares, from notes found to the chart text.
#include "charting/chart_notes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "charting/midi_density.h"
#include "platform/cp932.h"
#include "songs/play_rules.h"

namespace {
constexpr double HalfFrameMs = 500.0 / FramesPerSecond;
}  // namespace

std::string FixedText(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  const std::string written = text;
  // The sign goes only when the text holds nothing but "-", "0" and ".": -0.0004 at 3 digits gives
  // "0.000", while "-0.001" keeps its sign.
  return written.find_first_not_of("-0.") == std::string::npos && written[0] == '-' ? written.substr(1) : written;
}

std::string OneLineText(std::string text) {
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would read as negative and be
  // blanked as control characters.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool NoteAt(double seconds, ChartNote& note) {
  note.Time = FixedText(seconds, 3);
  // Read back from the text, so Seconds and Frame agree with what is written: 1.23456 becomes
  // 1.235 in both.
  note.Seconds = std::strtod(note.Time.c_str(), nullptr);
  note.Frame = FrameOfTime(note.Seconds);  // as the game reads the written time
  return note.Frame >= 0 && note.Frame != INT_MIN;
}

// Compacts in place, comparing each note only with the last one kept, so notes of one frame must
// stand next to each other.
void KeepOnePerFrame(std::vector<ChartNote>& notes) {
  auto rank = [](const ChartNote& c) { return std::pair{!c.Filler, c.Importance}; };
  size_t kept = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (kept > 0 && notes[kept - 1].Frame == notes[i].Frame) {
      // Strictly greater, so on a tie the earlier note stays.
      if (rank(notes[i]) > rank(notes[kept - 1])) notes[kept - 1] = std::move(notes[i]);
    } else {
      if (kept != i) notes[kept] = std::move(notes[i]);
      ++kept;
    }
  }
  notes.resize(kept);
}

int LaneOfPitch(const std::vector<int>& pitches, int pitch, int lanes) {
  const int rank = static_cast<int>(std::lower_bound(pitches.begin(), pitches.end(), pitch) - pitches.begin());
  const int n = static_cast<int>(pitches.size());
  // Also keeps the n - 1 below from dividing by zero.
  if (n == 1) return (lanes + 1) / 2;
  // Both ends are used: 3 pitches over 9 lanes take lanes 1, 5 and 9.
  if (n <= lanes) return 1 + static_cast<int>(std::lround(rank * double(lanes - 1) / (n - 1)));
  // Neighbouring pitches share a lane: of 18 over 9 lanes, ranks 0 and 1 take lane 1, ranks 16 and
  // 17 lane 9.
  return 1 + static_cast<int>(int64_t(rank) * lanes / n);
}

int MusicDelayMs(double latencyMs, double leadInMs, double& shiftSeconds) {
  const double delayMs = std::max(0.0, std::round(PerfectMiddleMs - HalfFrameMs - latencyMs - leadInMs));
  // What rounding and the floor at 0 changed: a wanted delay of 41.3 ms gives 41 and a shift of
  // -0.0003 s, one of -20 ms gives 0 and +0.02 s.
  shiftSeconds = (delayMs + HalfFrameMs + latencyMs + leadInMs - PerfectMiddleMs) / 1000;
  return static_cast<int>(delayMs);
}

void ThinToCounts(const std::vector<ChartNote>& notes, const int counts[3], std::vector<bool> kept[3]) {
  std::vector<double> beats;
  std::vector<int> weights;
  std::vector<bool> followed;  // with notes filling in: the notes the chart follows, which stay longest
  for (const ChartNote& c : notes) {
    beats.push_back(c.Beats);
    // Times 4, so one step of beat strength outweighs an Importance up to 3 higher.
    weights.push_back(MetricStrength(c.Beats) * 4 + c.Importance);
    followed.push_back(!c.Filler);
  }
  if (std::all_of(followed.begin(), followed.end(), [](bool f) { return f; })) followed.clear();
  const std::vector<int> ranks = KeepRanks(beats, weights, followed);
  for (int d = 0; d < 3; ++d) {
    kept[d].assign(notes.size(), false);
    // One ranking serves all three difficulties, so a smaller count keeps a subset of a larger
    // one's notes.
    for (size_t i = 0; i < notes.size(); ++i) kept[d][i] = ranks[i] < counts[d];
  }
}

int LevelOfDensity(double notesPerSecond) {
  // 5 notes a second give level 8; 0.2 rounds to 0 and is raised to 1.
  return std::clamp(static_cast<int>(std::lround(notesPerSecond * 1.6)), 1, 10);
}

std::string ChartText(const std::string& title, const int levels[3], int delayMs,
                      const std::string sections[3], const std::string& notes) {
  // A line break left in the title would push the levels and delay down a line.
  std::string chart = Utf8ToCp932(OneLineText(title)) + "\n";
  chart += std::to_string(levels[0]) + " " + std::to_string(levels[1]) + " " + std::to_string(levels[2]) + "\n";
  chart += std::to_string(delayMs) + "\n";
  for (size_t from = 0; from < notes.size();) {
    // A last line without "\n" ends at the text's size, which also ends the loop.
    const size_t end = std::min(notes.find('\n', from), notes.size());
    const std::string line = Utf8ToCp932(OneLineText(notes.substr(from, end - from)));
    if (line != "BASIC") chart += line + "\n";
    from = end + 1;
  }
  // Sections are joined as they are, so each non-empty one must end in "\n".
  chart += "BASIC\n" + sections[0] + "ADVANCED\n" + sections[1] + "EXTREME\n" + sections[2];
  return chart;
}

void SpreadLanes(std::vector<ChartNote>& notes, int leastFrames) {
  const int n = static_cast<int>(notes.size());
  const int most = n > 4 ? n / 4 : n;  // notes a lane may hold
  int last[LaneCount], held[LaneCount] = {};
  // Far in the past, so every lane starts free, yet halved so that subtracting it from a frame
  // doesn't overflow.
  std::fill(std::begin(last), std::end(last), INT_MIN / 2);
  for (ChartNote& note : notes) {
    // The lanes nearest the note's own first; of them the first free one with room, else the
    // first free one (one always is: a lane is held at most leastFrames - 1 frames).
    int free = 0, chosen = 0;
    for (int step = 0; step < 2 * LaneCount && chosen == 0; ++step) {
      // Steps 0, 1, 2, 3, 4 try offsets 0, +1, -1, +2, -2, so the higher lane wins at equal
      // distance.
      const int lane = note.Lane + (step % 2 ? (step + 1) / 2 : -(step / 2));
      if (!LaneExists(lane) || note.Frame - last[lane - 1] < leastFrames) continue;
      if (free == 0) free = lane;
      if (held[lane - 1] < most) chosen = lane;
    }
    // Spacing goes before the quarter limit: with no free lane below it, the nearest free one is
    // overfilled.
    note.Lane = chosen ? chosen : free ? free : note.Lane;
    last[note.Lane - 1] = note.Frame;
    ++held[note.Lane - 1];
  }
}
