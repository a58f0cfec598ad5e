// The chart importer.
//
// A note of the chart at time t is at the middle of its PERFECT window t + 94/60 s after the
// play's first frame. The song's sound starts in the first frame after the music delay (on
// average half a frame after it), reaches the ear latency ms later, and MIDI time 0 lies
// lead-in ms into the MP3. So with delay = 94/60 s - half a frame - latency - lead-in, a note's
// chart time is simply its MIDI time.
#include "charting/midi_import.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <utility>
#include <set>

#include "songs/play_rules.h"
#include "songs/song_record.h"
#include "charting/bytes_as_text.h"
#include "charting/chart_notes.h"
#include "charting/midi_density.h"
#include "charting/midi_voices.h"

namespace {

// The drums are charted unasked when the melody starts this much later than they do.
constexpr double DrumsLeadSeconds = 1.0;
// No song lasts longer; a note later than this is a damaged or hostile file's.
constexpr double LongestSongSeconds = 2 * 60 * 60;
// With drums, the melody keeps the lanes up to this one; the drums take the rest.
constexpr int MelodyLanesWithDrums = 6;
constexpr int DrumLane[] = {0, 7, 8, 9};  // by DrumKind: kick, snare, hi-hat

// Of two notes on one frame the chart keeps the more important: the melody, then kick, snare,
// hi-hat. The same order settles which of two equally crowded notes on equal beats stays.
constexpr int MelodyImportance = 3;
int DrumImportance(DrumKind kind) { return kind == Kick ? 2 : kind == Snare ? 1 : 0; }

// A difficulty aiming at this many notes a second or more, held under it by the game's 600
// notes, is too sparse to play well: the tool says so.
constexpr double LeastDenseNotesPerSecond = 2.0;

// Where the tune leaves a chart far short, at most this many parts after it fill in.
constexpr int MostPartsFillingIn = 3;

// The longest title taken from a MIDI file, in bytes of UTF-8.
constexpr size_t LongestTitleBytes = 200;

// The notes heard from from to to seconds of the MP3, at times counted from from.
MidiFile PartOf(const MidiFile& midi, double leadInSeconds, double from, double to) {
  MidiFile part;
  part.SequenceName = midi.SequenceName;
  part.Tempos = midi.Tempos;
  for (const MidiTrack& track : midi.Tracks) {
    MidiTrack& cut = part.Tracks.emplace_back();
    cut.Name = track.Name;
    for (MidiNote note : track.Notes) {
      const double heard = note.Seconds + leadInSeconds;
      if (heard < from || (to >= 0 && heard >= to)) continue;
      note.Seconds = heard - from;
      note.EndSeconds += leadInSeconds - from;
      cut.Notes.push_back(note);
    }
  }
  return part;
}

}  // namespace

std::string MidiTitle(const MidiFile& midi, const std::string& path, bool* fromSequenceName) {
  std::string title = OneLineText(FileNameText(midi.SequenceName));
  if (fromSequenceName) *fromSequenceName = !title.empty();
  if (title.empty()) title = OneLineText(FileNameText(std::filesystem::path(path).stem().string()));
  // A name is no essay: cut where a character starts.
  if (title.size() > LongestTitleBytes) {
    size_t end = LongestTitleBytes;
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
    title = OneLineText(title.substr(0, end));
  }
  return title;
}

std::string ImportMidiChart(const MidiFile& whole, const MidiImportOptions& options,
                            std::string& error, std::vector<std::string>* report) {
  // The song's first note, of any track; none is later than a song can last.
  double firstNote = 1e300;
  for (const MidiTrack& track : whole.Tracks)
    for (const MidiNote& note : track.Notes) {
      if (!(note.Seconds <= LongestSongSeconds))
        return error = "a note at " + FixedText(note.Seconds, 0) + " s: no song lasts over two hours", "";
      firstNote = std::min(firstNote, note.Seconds);
    }
  if (firstNote == 1e300) return error = "the file has no notes", "";
  double leadInMs = options.LeadInMs;
  if (options.OnsetMs >= 0) leadInMs = options.OnsetMs - firstNote * 1000;

  // A part of the song: its notes at the times the cut MP3 plays them, so no lead-in is left.
  const bool cut = options.FromSeconds > 0 || options.ToSeconds >= 0;
  MidiFile part;
  if (cut) {
    part = PartOf(whole, leadInMs / 1000, options.FromSeconds, options.ToSeconds);
    leadInMs = 0;
  }
  const MidiFile& midi = cut ? part : whole;
  if (cut && std::all_of(midi.Tracks.begin(), midi.Tracks.end(), [](const MidiTrack& t) { return t.Notes.empty(); }))
    return error = "no notes from " + FixedText(options.FromSeconds, 3) + " s" +
                   (options.ToSeconds >= 0 ? " to " + FixedText(options.ToSeconds, 3) + " s" : " on"), "";

  // A file of one track is weighed channel by channel, unless the chart author names tracks.
  MidiFile channels;
  const MidiFile& parts = options.Tracks.empty() && SplitIntoChannels(midi, channels) ? channels : midi;
  const MelodyChoice choice =
      ChooseMelodyTracks(parts, options.Tracks, options.LowestPitch, options.HighestPitch);
  const std::vector<MidiNote> melody =
      TopVoice(parts, choice.Tracks, options.LowestPitch, options.HighestPitch);
  const DrumPart drumPart = DrumHits(parts, choice.Drums);
  const std::vector<MidiNote>& hits = drumPart.Hits;

  bool drums = false;
  std::string drumsWhy;
  if (options.Drums > 0) {
    drums = !hits.empty();
    drumsWhy = "--drums";
  } else if (options.Drums < 0 && !hits.empty() && !melody.empty() &&  // drums alone only when asked
             melody.front().Seconds >= hits.front().Seconds + DrumsLeadSeconds) {
    drums = true;
    drumsWhy = "the melody starts at " + FixedText(melody.front().Seconds, 1) + " s, the drums at " +
               FixedText(hits.front().Seconds, 1) + " s";
  }
  if (melody.empty() && !drums) {
    if (!hits.empty() && options.Drums != 0 && options.Tracks.empty())
      return error = "no notes but drums (" + drumPart.From + ")" +
                     (options.LowestPitch > 0 || options.HighestPitch < 127 ? " in the pitches chosen" : "") +
                     ": --drums charts them", "";
    return error = "no notes in the chosen tracks and pitches", "";
  }

  // Whatever the delay could not absorb (a long lead-in) moves the notes instead.
  double shiftSeconds = 0;
  const int delayMs = MusicDelayMs(options.LatencyMs, leadInMs, shiftSeconds);

  // Every note the chart could hold, at most one a frame, in time order.
  // Each list in time order, so in frame order.
  auto candidatesOf = [&](const std::vector<MidiNote>& notes, bool drumHits, bool filler) {
    std::vector<ChartNote> list;
    for (const MidiNote& note : notes) {
      ChartNote c;
      if (!NoteAt(note.Seconds + shiftSeconds, c)) continue;  // before the play could show it, or never
      const DrumKind kind = drumHits ? DrumKindOf(note.Pitch) : NotCharted;
      c.Beats = note.Beats;
      c.Pitch = note.Pitch;
      c.Drum = kind;
      c.Importance = drumHits ? DrumImportance(kind) : MelodyImportance;
      c.Filler = filler;
      list.push_back(std::move(c));
    }
    KeepOnePerFrame(list);
    return list;
  };
  std::vector<ChartNote> candidates = candidatesOf(melody, false, false);
  auto mergeIn = [&](std::vector<ChartNote> more) {
    std::vector<ChartNote> merged;
    merged.reserve(candidates.size() + more.size());
    std::merge(std::make_move_iterator(candidates.begin()), std::make_move_iterator(candidates.end()),
               std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()),
               std::back_inserter(merged), [](const ChartNote& a, const ChartNote& b) { return a.Frame < b.Frame; });
    KeepOnePerFrame(merged);
    candidates = std::move(merged);
  };
  if (drums) mergeIn(candidatesOf(hits, true, false));
  if (candidates.empty()) return error = "every note comes before the play could show it", "";

  // Where what the chart follows leaves Extreme far short, under half the notes its density and
  // the game's 600 allow over the song, the chart fills in where it rests: from the drums, then
  // from the parts that come next by their signs. Not where the chart author chose the tracks or
  // the gaps.
  const bool gapsGiven = options.GapBeats[0] >= 0;
  std::vector<MidiNote> nextNotes;
  std::string nextWhy;
  if (!gapsGiven && options.Tracks.empty()) {
    double first = 1e300, last = -1e300;
    for (const MidiTrack& track : parts.Tracks)
      for (const MidiNote& note : track.Notes) first = std::min(first, note.Seconds), last = std::max(last, note.Seconds);
    int wanted[3];
    TargetCounts(INT_MAX, last - first, wanted);
    auto farBelow = [&] { return 2 * candidates.size() < static_cast<size_t>(wanted[Extreme]); };
    auto given = [&] {
      return " Extreme only " + std::to_string(candidates.size()) + " of " + std::to_string(wanted[Extreme]) + " notes";
    };
    // The notes filling in that are in the chart: a part's may take the frame of a drum hit's.
    auto filling = [&](bool drumHits) {
      return std::count_if(candidates.begin(), candidates.end(), [&](const ChartNote& c) {
        return c.Filler && (c.Drum != NotCharted) == drumHits;
      });
    };
    if (farBelow() && !drums && options.Drums != 0 && !hits.empty()) {
      const std::string why = "filling in where the melody rests: it gives" + given();
      mergeIn(candidatesOf(hits, true, true));
      if (filling(true) > 0) drums = true, drumsWhy = why;
    }
    std::vector<int> taken = choice.Tracks;  // and the parts tried after them
    std::string from;                        // the parts that filled in
    const std::string fromWhy = std::string(drums ? "and drums rest: they give" : "rests: it gives") + given();
    for (int tried = 0; tried < MostPartsFillingIn && farBelow(); ++tried) {
      const MelodyChoice next = NextPart(parts, taken, options.LowestPitch, options.HighestPitch);
      if (next.Tracks.empty()) break;
      taken.insert(taken.end(), next.Tracks.begin(), next.Tracks.end());
      std::vector<MidiNote> notes = TopVoice(parts, next.Tracks, options.LowestPitch, options.HighestPitch);
      const auto before = filling(false);
      mergeIn(candidatesOf(notes, false, true));
      if (filling(false) == before) continue;
      from += (from.empty() ? "" : ", then ") + next.Why;
      nextNotes.insert(nextNotes.end(), notes.begin(), notes.end());
    }
    if (!from.empty()) nextWhy = from + " fill" + (from.find(", then ") == std::string::npos ? "s" : "") +
                                 " in where the melody " + fromWhy;
  }

  // Lanes follow the pitches: the distinct pitches of the melody (and of the parts filling in)
  // spread over the melody's lanes, low to high.
  std::set<int> pitches;
  for (const std::vector<MidiNote>* notes : {&melody, &std::as_const(nextNotes)})
    for (const MidiNote& note : *notes) pitches.insert(note.Pitch);
  const std::vector<int> ordered(pitches.begin(), pitches.end());
  const int lanes = drums ? MelodyLanesWithDrums : LaneCount;
  for (ChartNote& c : candidates) c.Lane = c.Drum != NotCharted ? DrumLane[c.Drum] : LaneOfPitch(ordered, c.Pitch, lanes);

  // Which notes each difficulty keeps.
  std::vector<bool> kept[3];
  std::string sparse;  // the difficulties the game's 600 notes leave too sparse
  if (gapsGiven) {
    for (int d = 0; d < 3; ++d) {
      kept[d].assign(candidates.size(), false);
      double last = -1e300;
      for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].Beats - last >= options.GapBeats[d] - 1e-9) {
          kept[d][i] = true;
          last = candidates[i].Beats;
        }
    }
  } else {
    int counts[3];
    const double span = candidates.back().Seconds - candidates.front().Seconds;
    TargetCounts(static_cast<int>(candidates.size()), span, counts);
    ThinToCounts(candidates, counts, kept);
    const char* names[3] = {"Basic", "Advanced", "Extreme"};
    const bool ceiling = counts[2] == MaxChartNotes && static_cast<int>(candidates.size()) > MaxChartNotes;
    for (int d = 0; d < 3 && ceiling; ++d) {
      const double density = counts[d] / std::max(1.0, span);
      if (TargetNotesPerSecond[d] >= LeastDenseNotesPerSecond && density < LeastDenseNotesPerSecond)
        sparse += (sparse.empty() ? "" : " and ") + std::string(names[d]) + " " + FixedText(density, 1);
    }
    if (!sparse.empty())
      sparse = "the song's " + FixedText(span / 60, 1) + " minutes leave " + sparse + " notes a second at "
               "the " + std::to_string(MaxChartNotes) + " notes a chart holds: --from and --to "
               "chart a part of it";
  }

  std::string sections[3];
  int levels[3], counts[3];
  double spans[3];
  for (int d = 0; d < 3; ++d) {
    double first = 0, last = 0;
    counts[d] = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (!kept[d][i]) continue;
      if (counts[d]++ == 0) first = candidates[i].Seconds;
      last = candidates[i].Seconds;
      sections[d] += candidates[i].Time + "," + std::to_string(candidates[i].Lane) + "\n";
    }
    if (counts[d] > MaxChartNotes)
      return error = "more than " + std::to_string(MaxChartNotes) + " notes at one difficulty: "
                     "raise its --gaps value", "";
    spans[d] = std::max(1.0, last - first);
    levels[d] = options.Levels[d] ? options.Levels[d] : LevelOfDensity(counts[d] / spans[d]);
  }

  if (report) {
    if (!choice.Why.empty()) report->push_back(choice.Why);
    if (drums)
      report->push_back("drums from " + drumPart.From + " on lanes 7 (kick), 8 (snare) and 9 (hi-hat and "
                        "cymbals)" + std::string(melody.empty() ? "" : ", melody on lanes 1 to 6") +
                        " (" + drumsWhy + ")");
    else if (!hits.empty())
      report->push_back(options.Drums == 0 ? "drums left out (--no-drums)"
                                           : "drums left out: the melody starts with them or before "
                                             "(--drums charts them)");
    if (!nextWhy.empty()) report->push_back(nextWhy);
    report->push_back("Basic " + std::to_string(counts[0]) + ", Advanced " + std::to_string(counts[1]) +
                      ", Extreme " + std::to_string(counts[2]) + " notes (" +
                      FixedText(counts[0] / spans[0], 1) + ", " + FixedText(counts[1] / spans[1], 1) + " and " +
                      FixedText(counts[2] / spans[2], 1) + " a second)" +
                      (gapsGiven ? " with the gaps given" : ""));
    if (!sparse.empty()) report->push_back(sparse);
  }

  return ChartText(options.Title, levels, delayMs, sections);
}