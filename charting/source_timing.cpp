// One sweep over the beats in order, the tempo changes and pauses met on the way.
#include "charting/source_timing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// to_string gives six decimals; trailing zeros go, then a bare point: 120.500000 becomes 120.5 and
// 120.000000 becomes 120.
std::string Number(double value) {
  if (std::isnan(value)) return "NaN";
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// Keeps a running time while the beat only moves forward, taking in tempo changes and pauses as
// they are passed. ms[i] belongs to beats[i] whatever order the beats come in, and ms is written
// only once the input has passed the checks; beats and ms must be two different vectors.
bool BeatsToMs(std::vector<TempoChange> tempos, std::vector<BeatPause> pauses, double zeroMs,
               const std::vector<double>& beats, std::vector<double>& ms, std::string& error, bool backwards) {
  if (tempos.empty()) {
    error = "no tempo";
    return false;
  }
  const auto finite = [](double beat) { return std::isfinite(beat); };
  if (!std::all_of(beats.begin(), beats.end(), finite) ||
      !std::all_of(tempos.begin(), tempos.end(), [&](const TempoChange& t) { return finite(t.Beat); }) ||
      !std::all_of(pauses.begin(), pauses.end(), [&](const BeatPause& p) { return finite(p.Beat); })) {
    error = "a beat past counting";
    return false;
  }
  for (const TempoChange& tempo : tempos)
    if (!(tempo.Bpm > 0 || (backwards && tempo.Bpm < 0)) || !std::isfinite(tempo.Bpm)) {
      error = "a tempo of " + Number(tempo.Bpm) + " BPM (a tempo must be above 0)";
      return false;
    }
  for (const BeatPause& pause : pauses)
    if ((!backwards && (pause.Ms < 0 || pause.Beats < 0)) || !std::isfinite(pause.Ms + pause.Beats)) {
      error = "a stop of " + Number(pause.Ms + pause.Beats) + (pause.Ms != 0 ? " ms" : " beats") +
              " (a stop can't be below 0)";
      return false;
    }
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.Beat < b.Beat; });
  std::stable_sort(pauses.begin(), pauses.end(),
                   [](const BeatPause& a, const BeatPause& b) { return a.Beat < b.Beat; });
  // The beats in order, beat 0 among them to set the zero.
  std::vector<size_t> order(beats.size() + 1);
  std::iota(order.begin(), order.end(), 0);
  const auto beatOf = [&](size_t i) { return i < beats.size() ? beats[i] : 0.0; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return beatOf(a) < beatOf(b); });

  ms.assign(beats.size(), 0);
  double zeroAt = 0;
  // Starts at the lowest beat of all, so that moveTo never goes back; the time built up before
  // beat 0 is taken off at the end.
  double beat = std::min({0.0, beatOf(order.front()), tempos.front().Beat,
                          pauses.empty() ? 0.0 : pauses.front().Beat});
  double at = 0;
  double bpm = tempos.front().Bpm;
  size_t nextTempo = 1;
  size_t nextPause = 0;
  const auto moveTo = [&](double to) {
    // A beat lasts 60000 / bpm ms: 2 beats at 120 BPM add 1000. With bpm below 0 the time falls
    // while the beat rises.
    at += (to - beat) * 60000.0 / bpm;
    beat = to;
  };
  for (size_t i : order) {
    const double target = beatOf(i);
    for (;;) {
      const bool tempoDue = nextTempo < tempos.size() && tempos[nextTempo].Beat <= target;
      // A stop on the target beat waits for a later beat. At 120 BPM with a 500 ms stop on beat 4,
      // a note there is at 2000 ms and one on beat 5 at 3000.
      const bool pauseDue = nextPause < pauses.size() &&
                            (pauses[nextPause].Beat < target ||
                             (pauses[nextPause].Beat == target && pauses[nextPause].BeforeNotes));
      // On a shared beat the tempo goes first, so a pause counted in beats uses the new one: going
      // from 60 to 120 BPM, one beat of pause lasts 500 ms.
      if (tempoDue && (!pauseDue || tempos[nextTempo].Beat <= pauses[nextPause].Beat)) {
        moveTo(tempos[nextTempo].Beat);
        bpm = tempos[nextTempo++].Bpm;
      } else if (pauseDue) {
        const BeatPause& pause = pauses[nextPause++];
        moveTo(pause.Beat);
        at += pause.Ms + pause.Beats * 60000.0 / bpm;
      } else {
        break;
      }
    }
    moveTo(target);
    if (i < beats.size()) ms[i] = at;
    else zeroAt = at;
  }
  for (double& t : ms) t = t - zeroAt + zeroMs;
  return true;
}
