// A song's onsets, beats and pitches with aubio, hop by hop.
#include "charting/sound_analysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr unsigned Hop = 512;
constexpr unsigned Window = 1024;
constexpr unsigned PitchWindow = 2048;
// A hop this far below the song's loud passages, or below SilentDb, is silence.
constexpr float QuietBelowLoudDb = 45;
constexpr float SilentDb = -65;
// The pitch of an onset is what is heard this long after it, where yin is this sure of it.
constexpr double PitchFromSeconds = 0.02, PitchToSeconds = 0.12;
constexpr float SurePitch = 0.8f;
// Onsets: a low threshold hears nearly every one (the chart takes the strongest), at most one
// in this long.
constexpr float OnsetThreshold = 0.1f;
constexpr float ShortestGapSeconds = 0.03f;
// The low band, where a kick drum and a bass are: the spectrum's bins up to this frequency.
constexpr float LowBandHz = 150;
}  // namespace

struct SoundAnalysisState {
  int Rate;
  fvec_t* In = nullptr;
  fvec_t* Out = nullptr;
  cvec_t* Spectrum = nullptr;
  aubio_onset_t* Onset = nullptr;
  aubio_tempo_t* Tempo = nullptr;
  aubio_pitch_t* Pitch = nullptr;
  aubio_pvoc_t* Pvoc = nullptr;
  aubio_specdesc_t* Centroid = nullptr;
  size_t Filled = 0;     // samples of the hop in In
  long long Hops = 0;
  // A few numbers a hop.
  std::vector<float> Level, Flux, Pitches, Bright, LowRise;
  float Low = 0;  // the last hop's low band
  std::vector<double> OnsetSeconds, Beats;
};

SoundAnalysis::SoundAnalysis(int rate, const std::string& method) : State(new SoundAnalysisState) {
  SoundAnalysisState& s = *State;
  s.Rate = rate;
  s.In = new_fvec(Hop);
  s.Out = new_fvec(1);
  s.Spectrum = new_cvec(Window);
  s.Onset = new_aubio_onset(method.c_str(), Window, Hop, rate);
  if (!s.Onset) s.Onset = new_aubio_onset("specflux", Window, Hop, rate);
  aubio_onset_set_threshold(s.Onset, OnsetThreshold);
  aubio_onset_set_minioi_s(s.Onset, ShortestGapSeconds);
  aubio_onset_set_silence(s.Onset, SilentDb);
  s.Tempo = new_aubio_tempo("default", Window, Hop, rate);
  s.Pitch = new_aubio_pitch("yinfast", PitchWindow, Hop, rate);
  aubio_pitch_set_unit(s.Pitch, "midi");
  aubio_pitch_set_silence(s.Pitch, SilentDb);
  s.Pvoc = new_aubio_pvoc(Window, Hop);
  s.Centroid = new_aubio_specdesc("centroid", Window);
}

SoundAnalysis::~SoundAnalysis() {
  SoundAnalysisState& s = *State;
  del_aubio_specdesc(s.Centroid);
  del_aubio_pvoc(s.Pvoc);
  del_aubio_pitch(s.Pitch);
  del_aubio_tempo(s.Tempo);
  del_aubio_onset(s.Onset);
  del_cvec(s.Spectrum);
  del_fvec(s.Out);
  del_fvec(s.In);
}

namespace {
void AnalyseHop(SoundAnalysisState& s) {
  s.Level.push_back(static_cast<float>(aubio_db_spl(s.In)));
  aubio_onset_do(s.Onset, s.In, s.Out);
  if (s.Out->data[0] != 0) s.OnsetSeconds.push_back(aubio_onset_get_last_s(s.Onset));
  s.Flux.push_back(aubio_onset_get_descriptor(s.Onset));
  aubio_tempo_do(s.Tempo, s.In, s.Out);
  if (s.Out->data[0] != 0) s.Beats.push_back(aubio_tempo_get_last_s(s.Tempo));
  aubio_pitch_do(s.Pitch, s.In, s.Out);
  s.Pitches.push_back(aubio_pitch_get_confidence(s.Pitch) >= SurePitch ? s.Out->data[0] : 0);
  aubio_pvoc_do(s.Pvoc, s.In, s.Spectrum);
  aubio_specdesc_do(s.Centroid, s.Spectrum, s.Out);
  s.Bright.push_back(s.Out->data[0] * s.Rate / Window);
  float low = 0;
  const unsigned lowBins = std::max(1u, static_cast<unsigned>(LowBandHz * Window / s.Rate));
  for (unsigned b = 1; b <= lowBins && b < s.Spectrum->length; ++b) low += s.Spectrum->norm[b];
  s.LowRise.push_back(std::max(0.0f, low - s.Low));
  s.Low = low;
  ++s.Hops;
}
}  // namespace

void FeedSound(SoundAnalysis& analysis, const float* samples, size_t count) {
  SoundAnalysisState& s = *analysis.State;
  for (size_t i = 0; i < count; ++i) {
    const float x = samples[i];
    s.In->data[s.Filled++] = std::isfinite(x) ? x : 0;
    if (s.Filled == Hop) {
      AnalyseHop(s);
      s.Filled = 0;
    }
  }
}

SoundHeard FinishSound(SoundAnalysis& analysis) {
  SoundAnalysisState& s = *analysis.State;
  SoundHeard heard;
  const double hopSeconds = double(Hop) / s.Rate;
  heard.Seconds = (s.Hops * Hop + s.Filled) / double(s.Rate);
  const long long hops = s.Hops;
  if (hops == 0) return heard;

  // Silence: below SilentDb, or far below the loud passages (the 95th of each hundred hops).
  std::vector<float> levels(s.Level);
  std::nth_element(levels.begin(), levels.begin() + hops * 95 / 100, levels.end());
  const float quiet = std::max(SilentDb, levels[hops * 95 / 100] - QuietBelowLoudDb);
  auto heardAt = [&](long long hop) { return hop >= 0 && hop < hops && s.Level[hop] > quiet; };
  auto hopOf = [&](double seconds) { return static_cast<long long>(std::floor(seconds / hopSeconds)); };
  for (long long h = 0; h < hops; ++h)
    if (heardAt(h)) {
      if (heard.FirstSound < 0) heard.FirstSound = h * hopSeconds;
      heard.LastSound = (h + 1) * hopSeconds;
    }
  if (heard.FirstSound < 0) return heard;

  // The onset function's peaks, against its typical size, say how strong an onset is.
  std::vector<float> flux(s.Flux);
  std::nth_element(flux.begin(), flux.begin() + hops * 9 / 10, flux.end());
  const float typical = std::max(1e-6f, flux[hops * 9 / 10]);
  for (double seconds : s.OnsetSeconds) {
    const long long at = hopOf(std::max(0.0, seconds));
    // The onset's own hops: heard, somewhere in its first hops, or no note.
    bool loud = false;
    for (long long h = at; h < at + 4; ++h) loud = loud || heardAt(h);
    if (!loud) continue;
    SoundOnset onset;
    onset.Seconds = std::max(0.0, seconds);
    float peak = 0, bright = 0;
    for (long long h = std::max(0LL, at - 1); h < std::min(hops, at + 6); ++h)
      if (s.Flux[h] > peak) peak = s.Flux[h], bright = s.Bright[h];
    onset.Strength = peak / typical;
    float rise = 0;
    for (long long h = std::max(0LL, at - 1); h < std::min(hops, at + 3); ++h) rise = std::max(rise, s.LowRise[h]);
    onset.Low = rise;
    onset.Centroid = bright;
    std::vector<float> pitches;
    for (long long h = hopOf(seconds + PitchFromSeconds); h <= hopOf(seconds + PitchToSeconds) && h < hops; ++h)
      if (h >= 0 && s.Pitches[h] > 0) pitches.push_back(s.Pitches[h]);
    if (pitches.size() >= 3) {
      std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
      onset.Pitch = std::round(pitches[pitches.size() / 2]);
    }
    heard.Onsets.push_back(onset);
  }
  // The low band's rise, against the median onset's.
  std::vector<float> rises;
  for (const SoundOnset& onset : heard.Onsets) rises.push_back(onset.Low);
  std::nth_element(rises.begin(), rises.begin() + rises.size() / 2, rises.end());
  const float typicalRise = rises.empty() ? 1 : std::max(1e-6f, rises[rises.size() / 2]);
  for (SoundOnset& onset : heard.Onsets) onset.Low /= typicalRise;
  heard.Beats = s.Beats;
  return heard;
}
