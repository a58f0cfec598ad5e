// The chart importer.
//
// A note of the chart at time t is at the middle of its PERFECT window t + 94/60 s after the
// play's first frame. The song's sound starts in the first frame after the music delay (on
// average half a frame after it), reaches the ear latency ms later, and MIDI time 0 lies
// lead-in ms into the MP3. So with delay = 94/60 s - half a frame - latency - lead-in, a note's
// chart time is simply its MIDI time.
#include "tools/midi_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/cp932.h"

namespace {

constexpr double WindowMiddleMs = 94 * 1000.0 / 60;
constexpr double HalfFrameMs = 1000.0 / 120;

bool TrackChosen(const MidiTrack& track, int number, const std::vector<std::string>& names) {
  if (names.empty()) return track.name == "Lead";
  for (const std::string& name : names)
    if (name == track.name || name == std::to_string(number)) return true;
  return false;
}

// Density to level: about one level per notes-a-second, 1 to 10.
int LevelOfDensity(double notesPerSecond) {
  return std::clamp(static_cast<int>(std::lround(notesPerSecond * 1.6)), 1, 10);
}

}  // namespace

std::string ImportMidiChart(const MidiFile& midi, const MidiImportOptions& options,
                            std::string& error) {
  // The melody: at any moment only its highest note, in time order.
  std::map<double, MidiNote> melody;  // by beat
  for (size_t i = 0; i < midi.tracks.size(); ++i) {
    if (!TrackChosen(midi.tracks[i], static_cast<int>(i) + 1, options.tracks)) continue;
    for (const MidiNote& note : midi.tracks[i].notes) {
      if (note.pitch < options.lowestPitch || note.pitch > options.highestPitch) continue;
      auto [it, added] = melody.emplace(note.beats, note);
      if (!added && note.pitch > it->second.pitch) it->second = note;
    }
  }
  if (melody.empty()) return error = "no notes in the chosen tracks and pitches", "";

  // Lanes follow the melody's pitches: its distinct pitches spread over lanes 1 to 9.
  std::set<int> pitches;
  for (const auto& [beat, note] : melody) pitches.insert(note.pitch);
  const std::vector<int> ordered(pitches.begin(), pitches.end());
  auto laneOf = [&](int pitch) {
    const int rank = static_cast<int>(std::lower_bound(ordered.begin(), ordered.end(), pitch) - ordered.begin());
    const int n = static_cast<int>(ordered.size());
    if (n == 1) return 5;
    if (n <= 9) return 1 + static_cast<int>(std::lround(rank * 8.0 / (n - 1)));
    return 1 + rank * 9 / n;
  };

  double leadInMs = options.leadInMs;
  if (options.onsetMs >= 0) {
    double firstNote = 1e300;
    for (const MidiTrack& track : midi.tracks)
      if (!track.notes.empty()) firstNote = std::min(firstNote, track.notes.front().seconds);
    leadInMs = options.onsetMs - firstNote * 1000;
  }
  const double delayMs = std::max(0.0, std::round(WindowMiddleMs - HalfFrameMs - options.latencyMs - leadInMs));
  // Whatever the delay could not absorb (a long lead-in) moves the notes instead.
  const double shiftSeconds = (delayMs + HalfFrameMs + options.latencyMs + leadInMs - WindowMiddleMs) / 1000;

  std::string sections[3];
  int levels[3];
  for (int d = 0; d < 3; ++d) {
    std::vector<const MidiNote*> kept;
    int lastFrame = -1;
    for (const auto& [beat, note] : melody) {
      const double t = note.seconds + shiftSeconds;
      const int frame = static_cast<int>(std::floor(t * 60 + 0.5));
      if (frame < 0) continue;  // before the play could show it
      if (!kept.empty() && beat - kept.back()->beats < options.gapBeats[d] - 1e-9) continue;
      if (frame <= lastFrame) continue;  // one note a frame: no ties
      kept.push_back(&note);
      lastFrame = frame;
      char line[64];
      std::snprintf(line, sizeof line, "%.3f,%d\n", t, laneOf(note.pitch));
      sections[d] += line;
    }
    if (kept.empty()) return error = "no note is left at one of the difficulties", "";
    if (kept.size() > 600) return error = "more than 600 notes at one difficulty: raise its --gaps value", "";
    const double span = std::max(1.0, kept.back()->seconds - kept.front()->seconds);
    levels[d] = options.levels[d] ? options.levels[d] : LevelOfDensity(kept.size() / span);
  }

  std::string chart = Utf8ToCp932(options.title) + "\n";
  chart += std::to_string(levels[0]) + " " + std::to_string(levels[1]) + " " + std::to_string(levels[2]) + "\n";
  chart += std::to_string(static_cast<int>(delayMs)) + "\n";
  chart += "BASIC\n" + sections[0] + "ADVANCED\n" + sections[1] + "EXTREME\n" + sections[2];
  return chart;
}
