// How well each time-stretcher (Rubber Band's engines, SoundTouch's settings) keeps a song at a
// practice rate, run by hand (run.sh): a minute of drums, a melody and chords at 128 BPM stretched,
// against the same music composed at that tempo; a held chord's smear; the onsets of a click
// track against their times over the rate; and the time to stretch four minutes of stereo.
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/audio_writer.h"

namespace {

using Samples = std::vector<float>;
using RB = RubberBand::RubberBandStretcher;
constexpr size_t Block = 4096;

// One stretcher fed a block at a time: interleaved frames in, interleaved frames out.
struct Engine {
  virtual ~Engine() = default;
  // Offline engines look at the whole song first.
  virtual void Study(const float*, size_t) {}
  virtual void Feed(const float* in, size_t frames, bool last, Samples& out) = 0;
  // Output frames the stretcher puts before the song's first (its own delay), cut from its start.
  virtual long Delay() = 0;
};

// Rubber Band as the game drives it: its start padded, its start delay cut.
struct RubberBandEngine : Engine {
  RubberBandEngine(int channels, double rate, RB::Options options, size_t block)
      : Channels(channels), BlockFrames(block), Options(options), Stretcher(Rate, channels, options, 1 / rate, 1.0),
        Apart(channels, std::vector<float>(block)) {
    Stretcher.setMaxProcessSize(block);
    Samples ignored;
    std::vector<float> silence(Stretcher.getPreferredStartPad() * channels);
    if (!silence.empty()) Feed(silence.data(), silence.size() / channels, false, ignored);
  }
  void Study(const float* in, size_t frames) override {
    if (!(Options & RB::OptionProcessOffline)) return;
    Stretcher.setExpectedInputDuration(frames);
    for (size_t at = 0; at < frames; at += BlockFrames) {
      const size_t now = std::min(BlockFrames, frames - at);
      for (size_t i = 0; i < now; ++i)
        for (int c = 0; c < Channels; ++c) Apart[c][i] = in[(at + i) * Channels + c];
      const float* pointers[2] = {Apart[0].data(), Apart[Channels - 1].data()};
      Stretcher.study(pointers, now, at + now >= frames);
    }
  }
  void Feed(const float* in, size_t frames, bool last, Samples& out) override {
    do {
      const size_t now = std::min(frames, BlockFrames);
      for (size_t i = 0; i < now; ++i)
        for (int c = 0; c < Channels; ++c) Apart[c][i] = in[i * Channels + c];
      float* pointers[2] = {Apart[0].data(), Apart[Channels - 1].data()};
      Stretcher.process(pointers, now, last && now == frames);
      for (int available; (available = Stretcher.available()) > 0;) {
        const size_t got = Stretcher.retrieve(pointers, std::min<size_t>(available, BlockFrames));
        for (size_t i = 0; i < got; ++i)
          for (int c = 0; c < Channels; ++c) out.push_back(Apart[c][i]);
        if (got == 0) break;
      }
      in += now * Channels;
      frames -= now;
    } while (frames > 0);
  }
  long Delay() override { return static_cast<long>(Stretcher.getStartDelay()); }
  const int Channels;
  const size_t BlockFrames;
  const RB::Options Options;
  RB Stretcher;
  std::vector<std::vector<float>> Apart;
};

// SoundTouch's tempo change (WSOLA): sequence, seek window and overlap in ms, 0 for its own choice.
struct SoundTouchEngine : Engine {
  SoundTouchEngine(int channels, double rate, int sequence, int seek, int overlap, bool quickSeek)
      : Channels(channels) {
    Touch.setSampleRate(Rate);
    Touch.setChannels(channels);
    Touch.setTempo(rate);
    Touch.setSetting(SETTING_SEQUENCE_MS, sequence);
    Touch.setSetting(SETTING_SEEKWINDOW_MS, seek);
    Touch.setSetting(SETTING_OVERLAP_MS, overlap);
    Touch.setSetting(SETTING_USE_QUICKSEEK, quickSeek);
  }
  void Feed(const float* in, size_t frames, bool last, Samples& out) override {
    if (frames) Touch.putSamples(in, static_cast<unsigned>(frames));
    if (last) Touch.flush();
    float room[Block * 2];
    for (unsigned got; (got = Touch.receiveSamples(room, Block)) > 0;) out.insert(out.end(), room, room + got * Channels);
  }
  long Delay() override { return 0; }  // its lead is measured with the rest
  const int Channels;
  soundtouch::SoundTouch Touch;
};

using MakeEngine = std::function<std::unique_ptr<Engine>(int channels, double rate)>;

// The whole of in through a new engine, its delay and the measured lead cut (lead > 0: early,
// silence put first).
Samples Stretch(const MakeEngine& make, const Samples& in, int channels, double rate, long lead) {
  auto engine = make(channels, rate);
  Samples out;
  const size_t frames = in.size() / channels;
  engine->Study(in.data(), frames);
  for (size_t at = 0; at < frames; at += Block) {
    const size_t now = std::min(Block, frames - at);
    engine->Feed(in.data() + at * channels, now, at + now >= frames, out);
  }
  const long cut = (engine->Delay() - lead) * channels;
  if (cut > 0) out.erase(out.begin(), out.begin() + std::min<long>(cut, out.size()));
  else out.insert(out.begin(), static_cast<size_t>(-cut), 0.f);
  out.resize(static_cast<size_t>(std::llround(frames / rate)) * channels, 0.f);
  return out;
}

// The first frame within 50 ms of near whose millisecond's loudness reaches half the loudest
// millisecond's there (the game's rule).
long OnsetNear(const Samples& sound, long near) {
  const long ms = Rate / 1000, from = std::max(0L, near - 50 * ms),
             to = std::min(static_cast<long>(sound.size()) - ms, near + 50 * ms);
  std::vector<double> loudness;
  for (long at = from; at < to; ++at) {
    double sum = 0;
    for (long i = at; i < at + ms; ++i) sum += std::fabs(sound[i]);
    loudness.push_back(sum);
  }
  if (loudness.empty()) return near;
  const double half = *std::max_element(loudness.begin(), loudness.end()) / 2;
  return from + (std::find_if(loudness.begin(), loudness.end(), [&](double l) { return l >= half; }) - loudness.begin());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The engine's lead at rate, as the game measures it: 31 noise bursts 0.37 s apart, the median
// of how far each lands early, in output frames.
long MeasuredLead(const MakeEngine& make, double rate) {
  const long apart = Rate * 37 / 100;
  Samples probe(apart * 33);
  unsigned noise = 1;
  for (int b = 1; b <= 31; ++b)
    for (long i = 0; i < Rate / 50; ++i) {
      noise = noise * 1103515245u + 12345u;
      probe[b * apart + i] = float(0.6 * std::exp(-60.0 * i / Rate) * (((noise >> 16) & 0x7fff) / 16384.0 - 1));
    }
  const Samples out = Stretch(make, probe, 1, rate, 0);
  std::vector<double> leads;
  for (int b = 1; b <= 31; ++b) {
    const long expected = std::lround(OnsetNear(probe, b * apart) / rate);
    leads.push_back(double(expected - OnsetNear(out, expected)));
  }
  return std::lround(Median(leads));
}

// A minute of music at 128 BPM composed at tempo (0.75: three quarters as fast): kick and snare,
// a hi-hat off the beat, a melody of eighths and quarters, a chord held a bar; the drums sound as
// they do at any tempo, the notes last 1 / tempo as long.
Samples Music(double tempo, double seconds = 60) {
  Song song(seconds / tempo + 1);
  const double beat = 60.0 / 128 / tempo;
  const int scale[] = {60, 62, 64, 67, 69, 72, 69, 67, 65, 64};
  const int chords[][3] = {{48, 55, 64}, {45, 52, 60}, {41, 48, 57}, {43, 50, 59}};
  for (int b = 0; b < seconds * 128 / 60; ++b) {
    const double t = b * beat;
    song.Drum(t, b % 2 ? 2 : 1);
    song.Drum(t + beat / 2, 3);
    song.Tone(t, scale[(b * 3) % 10], 0.4 / tempo);
    if (b % 2) song.Tone(t + beat / 2, scale[(b * 7) % 10], 0.2 / tempo);
    if (b % 4 == 0)
      for (int pitch : chords[(b / 4) % 4]) song.Tone(t, pitch, 4 * beat);
  }
  song.Samples.resize(static_cast<size_t>(seconds / tempo * Rate));
  for (float& s : song.Samples) s *= 0.35f;
  return song.Samples;
}

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wn = 1;
      for (size_t k = 0; k < len / 2; ++k, wn *= w) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Each 46 ms frame's 40 band levels (dB, 50 Hz to 16 kHz, log-spaced), floored at -80 dB.
std::vector<std::vector<double>> BandLevels(const Samples& sound) {
  constexpr size_t N = 2048;
  constexpr int Bands = 40;
  std::vector<std::vector<double>> frames;
  std::vector<std::complex<double>> a(N);
  for (size_t at = 0; at + N <= sound.size(); at += N) {
    for (size_t i = 0; i < N; ++i) a[i] = sound[at + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / N));
    Fft(a);
    std::vector<double> levels(Bands, 0);
    for (size_t k = 1; k < N / 2; ++k) {
      const double hz = double(k) * Rate / N;
      const int band = static_cast<int>(std::floor(Bands * std::log(hz / 50) / std::log(16000.0 / 50)));
      if (band >= 0 && band < Bands) levels[band] += std::norm(a[k]);
    }
    for (double& l : levels) l = 10 * std::log10(l / N + 1e-8);
    frames.push_back(levels);
  }
  return frames;
}

// The mean over frames of the RMS over bands of the level difference, in dB.
double Distance(const Samples& a, const Samples& b) {
  const auto x = BandLevels(a), y = BandLevels(b);
  double total = 0;
  const size_t n = std::min(x.size(), y.size());
  for (size_t f = 0; f < n; ++f) {
    double sum = 0;
    for (size_t band = 0; band < x[f].size(); ++band) sum += (x[f][band] - y[f][band]) * (x[f][band] - y[f][band]);
    total += std::sqrt(sum / x[f].size());
  }
  return n ? total / n : 0;
}

// A click track (2 kHz clicks every 0.29 s, so no hop lines up with them) for 30 s: every click's
// onset in the stretch against its own over the rate, in ms (above 0 for late): median, least, most.
void Onsets(const MakeEngine& make, double rate, long lead, double out[3]) {
  Song song(30);
  for (double t = 0.5; t < 29.5; t += 0.29) song.Click(t);
  const Samples stretched = Stretch(make, song.Samples, 1, rate, lead);
  std::vector<double> errors;
  for (double t : song.Onsets) {
    const long expected = std::lround(OnsetNear(song.Samples, std::lround(t * Rate)) / rate);
    errors.push_back((OnsetNear(stretched, expected) - expected) * 1000.0 / Rate);
  }
  out[0] = Median(errors);
  out[1] = *std::min_element(errors.begin(), errors.end());
  out[2] = *std::max_element(errors.begin(), errors.end());
}

// How far a stretch smears a held chord (C, E and G with two overtones each, 6 s): the share of a
// 0.37 s window's energy from its middle lying off the chord's partials (beyond 11 Hz of each), in
// dB. A splice every few ms, heard as a buzz, spreads a partial's energy to its sides.
double ChordSmear(const MakeEngine* make, double rate) {
  constexpr size_t N = 16384;
  std::vector<double> partials;
  for (double hz : {261.63, 329.63, 392.0})
    for (int h = 1; h <= 3; ++h) partials.push_back(hz * h);
  Samples chord(6 * Rate);
  for (size_t i = 0; i < chord.size(); ++i)
    for (size_t p = 0; p < partials.size(); ++p)
      chord[i] += float(0.1 / (1 + p % 3) * std::sin(2 * M_PI * partials[p] * i / Rate + p));
  const Samples sound = make ? Stretch(*make, chord, 1, rate, 0) : chord;
  std::vector<std::complex<double>> a(N);
  const size_t from = sound.size() / 2 - N / 2;
  for (size_t i = 0; i < N; ++i) a[i] = sound[from + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / N));
  Fft(a);
  double on = 0, all = 0;
  for (size_t k = 1; k < N / 2; ++k) {
    const double hz = double(k) * Rate / N, e = std::norm(a[k]);
    all += e;
    if (std::any_of(partials.begin(), partials.end(), [&](double p) { return std::fabs(hz - p) < 11; })) on += e;
  }
  return 10 * std::log10((all - on) / all + 1e-12);
}

// Seconds to stretch four minutes of stereo music (or its mono sum) to rate, the median of runs
// (least, most).
void Speed(const MakeEngine& make, double rate, int runs, bool mono, double out[3]) {
  static Samples stereo, sum;
  if (stereo.empty()) {
    const Samples mono = Music(1, 240);
    for (size_t i = 0; i < mono.size(); ++i) {
      const float wobble = float(0.2 * std::sin(i * 2e-4));  // the channels unlike
      stereo.push_back(mono[i] * (1 + wobble));
      stereo.push_back(mono[i] * (1 - wobble));
    }
    sum = mono;
  }
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    Stretch(make, mono ? sum : stereo, mono ? 1 : 2, rate, 0);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  out[0] = Median(times);
  out[1] = *std::min_element(times.begin(), times.end());
  out[2] = *std::max_element(times.begin(), times.end());
}

struct Candidate {
  std::string Name;
  MakeEngine Make;
  bool Mono = false;  // timed on the stereo's sum, one channel
};

MakeEngine WithRubberBand(RB::Options options, size_t block = Block) {
  return [=](int channels, double rate) { return std::make_unique<RubberBandEngine>(channels, rate, options, block); };
}
MakeEngine WithSoundTouch(int sequence, int seek, int overlap, bool quickSeek) {
  return [=](int channels, double rate) {
    return std::make_unique<SoundTouchEngine>(channels, rate, sequence, seek, overlap, quickSeek);
  };
}

}  // namespace

// stretch_quality [RUNS [NAME...]]: every candidate, or those named; RUNS timings each (0: none).
int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const RB::Options game = RB::OptionProcessRealTime | RB::OptionThreadingNever | RB::OptionChannelsTogether;
  std::vector<Candidate> candidates = {
      {"r3", WithRubberBand(game | RB::OptionEngineFiner)},
      {"r3-block-16k", WithRubberBand(game | RB::OptionEngineFiner, 16384)},
      {"r3-apart", WithRubberBand((game & ~RB::OptionChannelsTogether) | RB::OptionEngineFiner)},
      {"r3-short", WithRubberBand(game | RB::OptionEngineFiner | RB::OptionWindowShort)},
      {"r3-offline", WithRubberBand((game & ~RB::OptionProcessRealTime) | RB::OptionEngineFiner)},
      {"r3-short-mono", WithRubberBand(game | RB::OptionEngineFiner | RB::OptionWindowShort), true},
      {"r2", WithRubberBand(game | RB::OptionEngineFaster)},
      {"r2-mixed", WithRubberBand(game | RB::OptionEngineFaster | RB::OptionTransientsMixed)},
      {"r2-smooth", WithRubberBand(game | RB::OptionEngineFaster | RB::OptionTransientsSmooth)},
      {"r2-short", WithRubberBand(game | RB::OptionEngineFaster | RB::OptionWindowShort)},
      {"st", WithSoundTouch(0, 0, 8, false)},
      {"st-40-15-8", WithSoundTouch(40, 15, 8, false)},
      {"st-60-20-10", WithSoundTouch(60, 20, 10, false)},
      {"st-20-10-5", WithSoundTouch(20, 10, 5, false)},
      {"st-quick", WithSoundTouch(0, 0, 8, true)},
  };
  std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);
  // st:SEQUENCE:SEEK:OVERLAP names SoundTouch with those settings, in ms.
  for (const std::string& name : wanted) {
    int sequence, seek, overlap;
    if (std::sscanf(name.c_str(), "st:%d:%d:%d", &sequence, &seek, &overlap) == 3)
      candidates.push_back({name, WithSoundTouch(sequence, seek, overlap, false)});
  }
  const double rates[] = {0.75, 0.5, 1.5};
  for (double rate : rates) {
    const Samples slow = Music(rate);
    std::printf("rate %.2f: the song unstretched %.2f dB\n", rate, Distance(Music(1, 60 * rate), slow));
  }
  std::printf("the held chord itself: %.1f dB off its partials\n", ChordSmear(nullptr, 1));
  std::printf("%-14s %5s %8s %8s %32s %24s\n", "stretcher", "rate", "dB", "smear", "onsets ms: median (range)",
              "4 min stereo s");
  for (const auto& candidate : candidates) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), candidate.Name) == wanted.end()) continue;
    for (double rate : rates) {
      const long lead = MeasuredLead(candidate.Make, rate);
      const double db = Distance(Stretch(candidate.Make, Music(1), 1, rate, lead), Music(rate));
      double onsets[3], speed[3] = {0, 0, 0};
      Onsets(candidate.Make, rate, lead, onsets);
      if (runs > 0 && rate == 0.75) Speed(candidate.Make, rate, runs, candidate.Mono, speed);
      std::printf("%-14s %5.2f %8.2f %8.1f %9.2f (%+.2f to %+.2f) lead %4ld", candidate.Name.c_str(), rate, db,
                  ChordSmear(&candidate.Make, rate), onsets[0], onsets[1], onsets[2], lead);
      if (speed[0] > 0) std::printf("   %.2f (%.2f to %.2f)", speed[0], speed[1], speed[2]);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
}
