// A chart from a song's sound: the onsets aubio hears, placed on the beat grid, the strongest
// taken, lanes from their pitch or brightness, each difficulty thinned as a MIDI file's is.
//
// The chart's time 0 is the first sample the game plays of the file (or of --from), so the
// delay that puts a note's PERFECT middle on its sound is a MIDI chart's with no lead-in.
#include "charting/audio_import.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "charting/beat_grid.h"
#include "charting/chart_notes.h"
#include "charting/midi_density.h"
#include "charting/sound_reading.h"
#include "charting/sound_analysis.h"
#include "songs/play_rules.h"
#include "songs/song_record.h"

namespace {

// A longer sound is charted for its first hour.
constexpr double LongestSeconds = 60 * 60;
constexpr size_t BlockFrames = 8192;
// An onset this near the beat grid's sixteenth is put on it.
constexpr double SnapSeconds = 0.035;
// The notes a chart is thinned from: the strongest onsets, this many times the most any
// difficulty keeps.
constexpr double StrongestShare = 1.2;
// An onset under this share of the median onset's strength is a ripple of the onset function.
constexpr double WeakestOfMedian = 0.1;
// An onset gains this share of the strength of onsets a beat or two from it, within EchoSeconds.
constexpr double EchoWeight = 0.5;
constexpr double EchoSeconds = 0.03;
// How much an onset counts on the grid: off it, on a sixteenth, an eighth, a beat, a half bar,
// a bar (where sparse charts put their notes).
constexpr double OnGridShare[6] = {0.15, 0.3, 0.6, 1, 1.5, 1.5};
// The chart starts within this long of the first sound.
constexpr double StartsWithinSeconds = 2;
// At Extreme no lane gets two notes fewer frames apart (the other difficulties are sparser).
constexpr int LeastLaneFrames = 8;
// Lanes: with a melody and drums, the melody takes lanes 1 to 6 and the drums 7 (kick), 8 (snare)
// and 9 (hi-hat); one of them under this share of the notes leaves the lanes to the other.
constexpr double SharedShare = 0.2;
constexpr int MelodyLanesWithDrums = 6;
// A drum hit's kind by its brightness: a kick below KickHz, a hi-hat above HatHz.
constexpr float KickHz = 1500, HatHz = 7000;

// The tempos, each held eight beats or more: "120 BPM" or "120 BPM from 0.5 s, 90 BPM from 31.0 s".
std::string TemposOf(const BeatGrid& grid) {
  struct Tempo { double Bpm, From; };
  std::vector<Tempo> tempos;
  const std::vector<double>& b = grid.Beats;
  for (size_t i = 0; i + 8 < b.size(); i += 8) {
    const double bpm = 60 * 8 / (b[i + 8] - b[i]);
    if (tempos.empty() || std::abs(bpm / tempos.back().Bpm - 1) > 0.04) tempos.push_back({bpm, b[i]});
  }
  if (tempos.empty()) tempos.push_back({60 / (b[1] - b[0]), b[0]});
  std::string text;
  const size_t shown = std::min<size_t>(tempos.size(), 6);
  for (size_t i = 0; i < shown; ++i)
    text += (i ? ", " : "") + FixedText(tempos[i].Bpm, 0) + " BPM" +
            (tempos.size() > 1 ? " from " + FixedText(tempos[i].From, 1) + " s" : "");
  if (tempos.size() > shown) text += " and " + std::to_string(tempos.size() - shown) + " more changes";
  return (tempos.size() > 1 ? "tempos " : "tempo ") + text;
}

// A brightness in Hz as the pitch of that frequency.
int BrightnessPitch(float hz) { return static_cast<int>(std::lround(69 + 12 * std::log2(std::max(20.0f, hz) / 440))); }

// How strongly each note stands out (notes in time order, each Importance its onset's strength):
// its own strength and half the strength of the notes a beat or two either side, so that the
// onsets on the song's pulse stand out.
std::vector<double> Standing(const std::vector<ChartNote>& notes, double beat) {
  std::vector<double> standing;
  for (const ChartNote& note : notes) {
    double echoes = 0;
    for (int k : {-2, -1, 1, 2}) {
      const double t = note.Seconds + k * beat;
      auto it = std::lower_bound(notes.begin(), notes.end(), t - EchoSeconds,
                                 [](const ChartNote& n, double x) { return n.Seconds < x; });
      int strongest = 0;
      for (; it != notes.end() && it->Seconds <= t + EchoSeconds; ++it) strongest = std::max(strongest, it->Importance);
      echoes += strongest / 4.0;
    }
    standing.push_back(note.Importance + EchoWeight * echoes);
  }
  return standing;
}

// Which beat of four (0 to 3) starts the bar: the one most onsets fall on, half as much the one
// a half bar on, so that the bars' first beats and half bars, kept longest, are where the song
// hits.
int BarStart(const std::vector<ChartNote>& notes) {
  int on[4] = {};
  for (const ChartNote& note : notes) {
    const double beat = std::round(note.Beats);
    if (std::abs(note.Beats - beat) < 0.01) ++on[(static_cast<long long>(beat) % 4 + 4) % 4];
  }
  auto weight = [&](int k) { return 2 * on[k] + on[(k + 2) % 4]; };
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (weight(k) > weight(best)) best = k;
  return best;
}

}  // namespace

std::string ImportAudioChart(const std::string& path, const AudioImportOptions& options,
                             std::string& error, std::vector<std::string>* report) {
  SongSound sound;
  if (!OpenSongSound(path, sound, error)) return "";
  const long long from = std::llround(options.FromSeconds * sound.Rate);
  if (from > 0 && !SeekSongSound(sound, from))
    return error = "the sound has no moment " + FixedText(options.FromSeconds, 3) + " s", "";
  double seconds = LongestSeconds;
  if (options.ToSeconds >= 0) seconds = std::min(seconds, options.ToSeconds - options.FromSeconds);
  const long long most = std::llround(seconds * sound.Rate);

  // The sound, a block at a time.
  SoundAnalysis analysis(sound.Rate, options.OnsetMethod);
  std::vector<float> block(BlockFrames);
  long long read = 0;
  bool more = true;
  while (read < most) {
    if (options.Stop && options.Stop->load()) return error = "stopped", "";
    const size_t got = ReadMono(sound, block.data(), std::min<long long>(BlockFrames, most - read));
    if (got == 0) {
      more = false;
      break;
    }
    FeedSound(analysis, block.data(), got);
    read += got;
  }
  if (read == 0) return error = "the file holds no sound" + std::string(from > 0 ? " from --from on" : ""), "";
  more = more && options.ToSeconds < 0 && ReadMono(sound, block.data(), 1) > 0;
  const SoundHeard heard = FinishSound(analysis);
  if (heard.FirstSound < 0) return error = "the sound is silent: nothing to chart", "";
  if (heard.Onsets.empty()) return error = "no onset heard in the sound: nothing to chart", "";

  // The onsets as notes, on the grid where they are near it.
  std::vector<float> strengths;
  for (const SoundOnset& onset : heard.Onsets) strengths.push_back(onset.Strength);
  std::nth_element(strengths.begin(), strengths.begin() + strengths.size() / 2, strengths.end());
  const double weakest = WeakestOfMedian * strengths[strengths.size() / 2];
  std::vector<GridOnset> fitted;
  for (const SoundOnset& onset : heard.Onsets)
    if (onset.Strength >= weakest) fitted.push_back({onset.Seconds, std::log1p(onset.Strength), std::log1p(onset.Low)});
  const BeatGrid grid = FitBeatGrid(heard.Beats, fitted, heard.FirstSound, heard.LastSound);
  double shift = 0;
  const int delayMs = MusicDelayMs(options.LatencyMs, 0, shift);
  std::vector<ChartNote> notes;
  for (const SoundOnset& onset : heard.Onsets) {
    if (onset.Strength < weakest) continue;  // a ripple of the onset function, no sound starting
    double at = onset.Seconds, beats = grid.BeatsAt(at);
    const double sixteenth = std::round(beats * 4) / 4, onGrid = grid.SecondsAt(sixteenth);
    if (std::abs(onGrid - at) < SnapSeconds) at = onGrid, beats = sixteenth;
    ChartNote note;
    if (!NoteAt(at + shift, note)) continue;
    note.Beats = beats;
    note.Pitch = onset.Pitch > 0 ? static_cast<int>(onset.Pitch) : BrightnessPitch(onset.Centroid);
    note.Drum = onset.Pitch > 0 ? 0 : onset.Centroid < KickHz ? 1 : onset.Centroid > HatHz ? 3 : 2;
    note.Importance = static_cast<int>(std::lround(100 * std::log1p(onset.Strength)));  // until thinned
    notes.push_back(std::move(note));
  }
  KeepOnePerFrame(notes);
  if (notes.empty()) return error = "every onset comes before the play could show it", "";
  const int barStart = BarStart(notes);
  for (ChartNote& note : notes) note.Beats -= barStart;

  // How many notes each difficulty gets, and the strongest onsets they are thinned from, with the
  // first onset of the song's first seconds kept at every difficulty.
  int counts[3];
  TargetCounts(static_cast<int>(notes.size()), notes.back().Seconds - notes.front().Seconds, counts);
  for (int d = 0; d < 3; ++d)
    if (options.Notes[d] > 0) counts[d] = std::min<int>(options.Notes[d], notes.size());
  std::vector<double> standing = Standing(notes, grid.TypicalBeat());
  for (size_t i = 0; i < notes.size(); ++i) standing[i] *= OnGridShare[MetricStrength(notes[i].Beats)];
  const int most3 = *std::max_element(counts, counts + 3);
  std::vector<size_t> order(notes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return standing[a] > standing[b]; });
  const size_t taken = std::min(notes.size(), static_cast<size_t>(std::ceil(most3 * StrongestShare)));
  std::vector<bool> strong(notes.size(), false);
  for (size_t i = 0; i < taken; ++i) strong[order[i]] = true;
  // Importance as the chart is thinned: the quarter of the strongest the onset is in, 3 the strongest.
  for (size_t i = 0; i < notes.size(); ++i) notes[order[i]].Importance = 3 - static_cast<int>(4 * i / notes.size());
  const double startBy = heard.FirstSound + shift + StartsWithinSeconds;
  size_t first = notes.size();  // the first strong onset there, else the last onset there
  for (size_t i = 0; i < notes.size() && notes[i].Seconds <= startBy && first == notes.size(); ++i)
    if (strong[i] || i + 1 == notes.size() || notes[i + 1].Seconds > startBy) first = i;
  std::vector<ChartNote> pool;
  for (size_t i = 0; i < notes.size(); ++i)
    if (strong[i] || i == first) {
      pool.push_back(notes[i]);
      pool.back().Filler = first < notes.size() && i != first;  // the first note leaves last
    }
  for (int d = 0; d < 3; ++d) counts[d] = std::min<int>(counts[d], pool.size());

  // Lanes: a melody's pitches, the drums' kinds, or where drums lead alone, their brightness.
  size_t pitched = 0;
  for (const ChartNote& note : pool) pitched += note.Drum == 0;
  const double pitchedShare = double(pitched) / pool.size();
  const bool both = pitchedShare >= SharedShare && pitchedShare <= 1 - SharedShare;
  const bool melody = pitchedShare > 1 - SharedShare;
  // A drum hit's pitch is its brightness's, so lanes can follow it where drums lead alone.
  std::set<int> distinct;
  for (const ChartNote& note : pool)
    if (!both || note.Drum == 0) distinct.insert(note.Pitch);
  const std::vector<int> pitches(distinct.begin(), distinct.end());
  for (ChartNote& note : pool) {
    if (both && note.Drum != 0) note.Lane = MelodyLanesWithDrums + note.Drum;
    else note.Lane = LaneOfPitch(pitches, note.Pitch, both ? MelodyLanesWithDrums : LaneCount);
  }
  std::string follows = both ? "lanes 1 to 6 follow the melody's pitch, 7 the kick, 8 the snare and 9 the hi-hat"
                      : melody ? "the lanes follow the melody's pitch"
                               : "the drums lead: the lanes follow their brightness, kick on the left, hi-hat on the right";

  std::vector<bool> kept[3];
  ThinToCounts(pool, counts, kept);
  std::string sections[3];
  int levels[3], written[3];
  double spans[3];
  for (int d = 0; d < 3; ++d) {
    std::vector<ChartNote> difficulty;
    for (size_t i = 0; i < pool.size(); ++i)
      if (kept[d][i]) difficulty.push_back(pool[i]);
    SpreadLanes(difficulty, LeastLaneFrames);
    for (const ChartNote& note : difficulty) sections[d] += note.Time + "," + std::to_string(note.Lane) + "\n";
    written[d] = static_cast<int>(difficulty.size());
    spans[d] = std::max(1.0, difficulty.empty() ? 0 : difficulty.back().Seconds - difficulty.front().Seconds);
    levels[d] = options.Levels[d] ? options.Levels[d] : LevelOfDensity(written[d] / spans[d]);
  }

  if (report) {
    report->push_back(sound.Format + ", " + FixedText(heard.Seconds, 1) + " s heard; " + TemposOf(grid));
    report->push_back("the first beat at " + FixedText(grid.Beats.front(), 2) + " s, the first sound at " +
                      FixedText(heard.FirstSound, 2) + " s");
    report->push_back(follows);
    report->push_back("Basic " + std::to_string(written[0]) + ", Advanced " + std::to_string(written[1]) +
                      ", Extreme " + std::to_string(written[2]) + " notes (" + FixedText(written[0] / spans[0], 1) +
                      ", " + FixedText(written[1] / spans[1], 1) + " and " + FixedText(written[2] / spans[2], 1) +
                      " a second) of " + std::to_string(notes.size()) + " onsets heard");
    if (more && options.ToSeconds < 0)
      report->push_back("only the first " + FixedText(LongestSeconds / 60, 0) + " minutes are charted: "
                        "--from and --to chart another part");
  }
  return ChartText(options.Title, levels, delayMs, sections);
}
