// Fitting a steady beat to the onsets of each stretch of one tempo: a sweep over the beat's
// length near the tracker's, each length scored by how the onsets pile up at one phase of it.
#include "charting/beat_grid.h"

#include <algorithm>
#include <cmath>

namespace {
// The beat length is looked for this share either side of the tracker's.
constexpr double SearchShare = 0.03;
// The sweep's steps in seconds of beat length: coarse over the whole range, then fine near the best.
constexpr double CoarseStep = 2e-5, FineStep = 2e-6;
// The phase is read to this many seconds; an onset counts for phases this near it, less with
// the distance.
constexpr double PhaseBin = 0.002;
constexpr int SpreadBins = 8;
// The onsets that set the phase finely: those this near a beat.
constexpr double NearBeat = 0.02;
// The beat is told from the off-beat by the onsets this near each; the off-beat is taken where
// its low band and its onsets, multiplied, come to this many times the beat's.
constexpr double LowNearBeat = 0.025;
constexpr double OffBeatShare = 1.1;
// A new tempo: eight beats this much faster or slower than the stretch's, and the next eight too.
constexpr double TempoChange = 0.04;
constexpr int TempoBeats = 8;
// A stretch that fits this share as well at the tempo before it as at its own keeps that tempo.
constexpr double SameTempoShare = 0.85;
// The song's one tempo is taken where it fits each stretch this share as well as the stretch's
// own tempo, less this share of how well the stretches fit in all (so a short one can't refuse it).
constexpr double WholeSongShare = 0.8;
constexpr double ShortStretchShare = 0.05;

struct Fit {
  double Score = -1, Period = 0, Phase = 0;  // Phase: a beat's time, modulo Period
};

// How well onsets (time order) pile up at one phase of beats period long, and at which phase.
Fit ScorePeriod(const std::vector<GridOnset>& onsets, double period) {
  const int bins = std::max(1, static_cast<int>(period / PhaseBin));
  std::vector<double> pile(bins, 0), spread(bins, 0);
  for (const GridOnset& onset : onsets) {
    const double phase = std::fmod(onset.Seconds, period) / period;
    pile[std::min(bins - 1, static_cast<int>(phase * bins))] += onset.Weight;
  }
  for (int b = 0; b < bins; ++b) {
    if (pile[b] == 0) continue;
    for (int k = -SpreadBins; k <= SpreadBins; ++k)
      spread[((b + k) % bins + bins) % bins] += pile[b] * (SpreadBins + 1 - std::abs(k));
  }
  const int best = static_cast<int>(std::max_element(spread.begin(), spread.end()) - spread.begin());
  return {spread[best], period, (best + 0.5) * period / bins};
}

// The steady beat that fits onsets best, its length near guess.
Fit FitStretch(const std::vector<GridOnset>& onsets, double guess) {
  Fit best;
  for (double p = guess * (1 - SearchShare); p <= guess * (1 + SearchShare); p += CoarseStep) {
    const Fit fit = ScorePeriod(onsets, p);
    if (fit.Score > best.Score) best = fit;
  }
  const double around = best.Period;
  for (double p = around - CoarseStep; p <= around + CoarseStep; p += FineStep) {
    const Fit fit = ScorePeriod(onsets, p);
    if (fit.Score > best.Score) best = fit;
  }
  // The phase to the weighted mean of the onsets near a beat.
  double sum = 0, weights = 0;
  for (const GridOnset& onset : onsets) {
    const double off = std::remainder(onset.Seconds - best.Phase, best.Period);
    if (std::abs(off) < NearBeat) sum += off * onset.Weight, weights += onset.Weight;
  }
  if (weights > 0) best.Phase += sum / weights;
  // The beat, not the off-beat: half a beat on where the low band (kick, bass) rises more than
  // here, by more than the onsets pile here more than there.
  double onLow = 0, offLow = 0, on = 0, off = 0;
  for (const GridOnset& onset : onsets) {
    const double from = std::abs(std::remainder(onset.Seconds - best.Phase, best.Period));
    if (from < LowNearBeat) onLow += onset.Low, on += onset.Weight;
    else if (std::abs(from - best.Period / 2) < LowNearBeat) offLow += onset.Low, off += onset.Weight;
  }
  if (offLow * off > OffBeatShare * onLow * on) best.Phase += best.Period / 2;
  return best;
}

// How well onsets lie on beats period long through phase: each onset's weight, less with its
// distance from the nearest beat, nothing from SpreadBins phase bins on (as ScorePeriod spreads).
double ScoreAt(const std::vector<GridOnset>& onsets, double period, double phase) {
  const double reach = (SpreadBins + 1) * PhaseBin;
  double score = 0;
  for (const GridOnset& onset : onsets) {
    const double off = std::abs(std::remainder(onset.Seconds - phase, period));
    if (off < reach) score += onset.Weight * (1 - off / reach);
  }
  return score;
}

double MedianGap(const std::vector<double>& beats, size_t from, size_t to) {
  std::vector<double> gaps;
  for (size_t i = from + 1; i < to; ++i) gaps.push_back(beats[i] - beats[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
}
}  // namespace

double BeatGrid::BeatsAt(double seconds) const {
  const size_t n = Beats.size();
  const size_t i = std::upper_bound(Beats.begin(), Beats.end(), seconds) - Beats.begin();
  const size_t from = i == 0 ? 0 : std::min(i - 1, n - 2);
  return from + (seconds - Beats[from]) / (Beats[from + 1] - Beats[from]);
}

double BeatGrid::SecondsAt(double beats) const {
  const size_t n = Beats.size();
  const size_t from = static_cast<size_t>(std::clamp(std::floor(beats), 0.0, double(n - 2)));
  return Beats[from] + (beats - from) * (Beats[from + 1] - Beats[from]);
}

double BeatGrid::TypicalBeat() const { return MedianGap(Beats, 0, Beats.size()); }

BeatGrid FitBeatGrid(const std::vector<double>& trackedBeats, const std::vector<GridOnset>& onsets,
                     double firstSound, double lastSound) {
  std::vector<double> tracked;
  for (double beat : trackedBeats)  // strictly rising, at most 300 a minute
    if (tracked.empty() || beat > tracked.back() + 0.2) tracked.push_back(beat);
  BeatGrid grid;
  const double first = std::max(0.0, firstSound);
  if (tracked.size() < 4) {
    for (double t = first; t <= std::max(first, lastSound) + 1; t += 0.5) grid.Beats.push_back(t);
    return grid;
  }

  // Stretches of one tempo: where eight beats, and the eight after, differ from the stretch's.
  std::vector<size_t> starts = {0};
  auto gapOf = [&](size_t from) {
    return MedianGap(tracked, from, std::min(tracked.size(), from + TempoBeats + 1));
  };
  double held = gapOf(0);
  for (size_t i = TempoBeats; i + 2 * TempoBeats < tracked.size(); i += TempoBeats) {
    const double here = gapOf(i), after = gapOf(i + TempoBeats);
    if (std::abs(here / held - 1) > TempoChange && std::abs(after / here - 1) < TempoChange) {
      starts.push_back(i);
      held = here;
    }
  }
  starts.push_back(tracked.size());

  // Each stretch fitted; one that fits nearly as well at the tempo before it is that tempo's,
  // and the two are fitted as one.
  auto onsetsIn = [&](double from, double to, double beat) {
    std::vector<GridOnset> near;
    for (const GridOnset& onset : onsets)
      if (onset.Seconds >= from - beat / 2 && onset.Seconds < to + beat / 2) near.push_back(onset);
    return near;
  };
  auto fitIn = [&](double from, double to, double guess, double fallbackPhase) {
    const std::vector<GridOnset> near = onsetsIn(from, to, guess);
    return near.empty() ? Fit{0, guess, fallbackPhase} : FitStretch(near, guess);
  };
  struct Stretch { double From, To; Fit Beat; };
  std::vector<Stretch> stretches;
  for (size_t s = 0; s + 1 < starts.size(); ++s) {
    const double from = s == 0 ? std::min(first, tracked.front()) : tracked[starts[s]];
    const double to = s + 2 == starts.size() ? std::max(lastSound, tracked.back()) : tracked[starts[s + 1]];
    const Fit own = fitIn(from, to, MedianGap(tracked, starts[s], starts[s + 1]), tracked[starts[s]]);
    if (!stretches.empty()) {
      Stretch& before = stretches.back();
      const Fit held = fitIn(from, to, before.Beat.Period, before.Beat.Phase);
      if (held.Score >= SameTempoShare * own.Score) {
        before.To = to;
        before.Beat = fitIn(before.From, to, before.Beat.Period, before.Beat.Phase);
        continue;
      }
    }
    stretches.push_back({from, to, own});
  }
  // One steady beat over the whole song where it fits every stretch nearly as well as the
  // stretch's own: most songs hold one tempo, and a tracker wanders between its multiples. It is
  // fitted near the first tempo the tracker held for long (a short intro it found no beat in
  // doesn't count), and a short stretch can't keep it from the song.
  if (stretches.size() > 1) {
    std::vector<std::vector<GridOnset>> near;  // each stretch's onsets
    std::vector<double> own;
    double total = 0;
    for (const Stretch& stretch : stretches) {
      const Fit& fit = stretch.Beat;
      near.push_back(onsetsIn(stretch.From, stretch.To, fit.Period));
      own.push_back(ScoreAt(near.back(), fit.Period, fit.Phase));
      total += own.back();
    }
    size_t held = 0;
    while (held + 1 < own.size() && own[held] < ShortStretchShare * total) ++held;
    const double from = stretches.front().From, to = stretches.back().To;
    const Fit whole = fitIn(from, to, stretches[held].Beat.Period, stretches[held].Beat.Phase);
    bool fits = true;
    for (size_t s = 0; s < stretches.size() && fits; ++s)
      fits = ScoreAt(near[s], whole.Period, whole.Phase) >= WholeSongShare * own[s] - ShortStretchShare * total;
    if (fits) stretches = {{from, to, whole}};
  }
  for (const Stretch& stretch : stretches) {
    const Fit& fit = stretch.Beat;
    // The stretch's beats, from its first at or after the last one laid (less half a beat).
    double beat = fit.Phase + std::ceil((stretch.From - fit.Phase) / fit.Period - 0.5) * fit.Period;
    if (!grid.Beats.empty()) beat = std::max(beat, grid.Beats.back() + fit.Period / 2);
    for (; beat < stretch.To || grid.Beats.size() < 2; beat += fit.Period)
      if (beat >= 0) grid.Beats.push_back(beat);
  }
  return grid;
}
