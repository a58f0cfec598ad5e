// How long a chart made from sound takes, on one core: a 4-minute song (drums and a melody at
// 128 BPM, stereo MP3 made by lame) and the same hour-long as FLAC, with the peak memory of the
// process (run the hour alone, --benchmark_filter=Hour, for its own peak).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "charting/audio_import.h"
#include "tests/audio_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path Dir = fs::temp_directory_path() / ("korundel-audio-bench-" + std::to_string(getpid()));

// minutes of drums and a melody at 128 BPM, written a minute at a time as format.
std::string MakeSong(const std::string& name, int minutes, int format) {
  fs::create_directories(Dir);
  const std::string path = (Dir / name).string();
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 2;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  const int scale[] = {60, 62, 64, 67, 69, 72, 69, 67, 65, 64};
  for (int minute = 0; minute < minutes && file; ++minute) {
    Song song(60.5);
    for (int beat = 0; beat < 128; ++beat) {
      const double t = beat * 60.0 / 128;
      song.Drum(t, beat % 2 ? 2 : 1);
      song.Drum(t + 30.0 / 128, 3);
      song.Tone(t + (beat % 4 == 3 ? 15.0 / 128 : 0), scale[(beat * 3 + minute) % 10]);
    }
    std::vector<float> stereo;
    for (size_t i = 0; i < static_cast<size_t>(60 * Rate); ++i) stereo.insert(stereo.end(), 2, 0.5f * song.Samples[i]);
    sf_writef_float(file, stereo.data(), 60 * Rate);
  }
  if (file) sf_close(file);
  return path;
}

void Chart(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    std::string error;
    const std::string chart = ImportAudioChart(path, {}, error);
    if (chart.empty()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(chart.data());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
}

void FourMinuteMp3(benchmark::State& state) {
  static const std::string path = [] {
    const std::string wav = MakeSong("song.wav", 4, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string mp3 = (Dir / "song.mp3").string();
    if (std::system(("lame --quiet '" + wav + "' '" + mp3 + "'").c_str()) != 0) return std::string();
    return mp3;
  }();
  if (path.empty()) return state.SkipWithError("lame could not make the MP3");
  Chart(state, path);
}
BENCHMARK(FourMinuteMp3)->Unit(benchmark::kMillisecond)->Repetitions(5);

void HourFlac(benchmark::State& state) {
  static const std::string path = MakeSong("hour.flac", 60, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  Chart(state, path);
}
BENCHMARK(HourFlac)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Dir);
}
