// Songs for the tests and benchmarks of charts made from sound: samples built sound by sound
// (clicks, tones, drums) at known times, and written as a sound file with libsndfile.
#pragma once
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

constexpr int Rate = 44100;

// A song's samples, built sound by sound at known times.
struct Song {
  std::vector<float> Samples;
  std::vector<double> Onsets;  // every sound's start, in seconds

  explicit Song(double seconds) : Samples(static_cast<size_t>(seconds * Rate), 0.f) {}
  // Adds shape(seconds since the start) for length seconds from at.
  void Add(double at, double length, const std::function<float(double)>& shape) {
    const size_t from = static_cast<size_t>(std::lround(at * Rate));
    for (size_t i = 0; i < static_cast<size_t>(length * Rate) && from + i < Samples.size(); ++i)
      Samples[from + i] += shape(double(i) / Rate);
    Onsets.push_back(at);
  }
  void Click(double at) {
    Add(at, 0.03, [](double t) { return 0.7f * std::exp(-t * 150) * std::sin(2 * M_PI * 2000 * t); });
  }
  void Tone(double at, int pitch, double length = 0.2) {
    const double hz = 440 * std::pow(2, (pitch - 69) / 12.0);
    Add(at, length, [=](double t) {
      const double envelope = std::min({1.0, t / 0.003, (length - t) / 0.01}) * std::exp(-t * 8);
      return float(0.4 * envelope * (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t)));
    });
  }
  void Drum(double at, int kind) {  // 1 kick, 2 snare, 3 hi-hat
    std::mt19937 noise(static_cast<unsigned>(at * 1000));
    std::uniform_real_distribution<float> white(-1, 1);
    float previous = 0;
    Add(at, kind == 1 ? 0.15 : 0.08, [=, &noise, &previous](double t) mutable {
      if (kind == 1) return float(0.9 * std::exp(-t * 25) * std::sin(2 * M_PI * (50 + 60 * std::exp(-t * 30)) * t));
      const float w = white(noise), high = w - previous;
      previous = w;
      return kind == 2 ? float(0.5 * std::exp(-t * 30) * (w + std::sin(2 * M_PI * 190 * t)))
                       : float(0.3 * std::exp(-t * 60) * high);
    });
  }
};

// A song of clicks on the beat at bpm from from to to seconds.
inline void Clicks(Song& song, double bpm, double from, double to) {
  for (double t = from; t < to - 1e-9; t += 60 / bpm) song.Click(t);
}

inline bool WriteSound(const std::string& path, const std::vector<float>& samples, int format, int rate = Rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t written = sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(samples.size());
}

