// What practice at another rate costs, on one core: a 4-minute stereo song (drums and a melody at
// 128 BPM, the melody to the left, the hi-hat to the right, as FLAC) stretched to 0.75 with its
// pitch kept and resampled, and a cache hit on it. Run with --benchmark_repetitions for the
// median and the spread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "charting/sound_stretch.h"
#include "charting/stretch_cache.h"
#include "tests/audio_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path Dir = fs::temp_directory_path() / ("korundel-stretch-bench-" + std::to_string(getpid()));

// Four minutes at 128 BPM: kick and snare in the middle, the melody left, the hi-hat right.
std::string FourMinuteSong() {
  fs::create_directories(Dir);
  Song middle(240.5), left(240.5), right(240.5);
  const int scale[] = {60, 62, 64, 67, 69, 72, 69, 67, 65, 64};
  for (int beat = 0; beat < 4 * 128; ++beat) {
    const double t = beat * 60.0 / 128;
    middle.Drum(t, beat % 2 ? 2 : 1);
    right.Drum(t + 30.0 / 128, 3);
    left.Tone(t + (beat % 4 == 3 ? 15.0 / 128 : 0), scale[(beat * 3 + beat / 128) % 10], 0.4);
  }
  std::vector<float> stereo;
  for (size_t i = 0; i < static_cast<size_t>(240 * Rate); ++i) {
    stereo.push_back(0.4f * (middle.Samples[i] + left.Samples[i] + 0.3f * right.Samples[i]));
    stereo.push_back(0.4f * (middle.Samples[i] + 0.3f * left.Samples[i] + right.Samples[i]));
  }
  const std::string path = (Dir / "song.flac").string();
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return "";
  sf_writef_float(file, stereo.data(), static_cast<sf_count_t>(stereo.size() / 2));
  sf_close(file);
  return path;
}

const std::string& SongPath() {
  static const std::string path = FourMinuteSong();
  return path;
}

void StretchFourMinutes(benchmark::State& state, bool keepPitch) {
  if (SongPath().empty()) return state.SkipWithError("the song could not be written");
  const std::string out = (Dir / "stretched.flac").string();
  for (auto _ : state) {
    fs::remove(out);
    std::string error;
    if (!StretchSound(SongPath(), 0.75, keepPitch, out, nullptr, nullptr, error)) state.SkipWithError(error.c_str());
  }
  state.counters["output_mb"] = fs::file_size(out) / 1e6;
}
BENCHMARK_CAPTURE(StretchFourMinutes, pitch_kept, true)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(StretchFourMinutes, resampled, false)->Unit(benchmark::kSecond)->Iterations(1);

// The second try at a rate: the song's content hashed and its stretched sound found.
void CacheHit(benchmark::State& state) {
  if (SongPath().empty()) return state.SkipWithError("the song could not be written");
  const std::string folder = (Dir / "cache").string();
  std::string path, error;
  if (!StretchedSound(folder, StretchCacheBytes, SongPath(), 0.75, true, nullptr, nullptr, path, error))
    return state.SkipWithError(error.c_str());
  for (auto _ : state)
    if (!StretchedSound(folder, StretchCacheBytes, SongPath(), 0.75, true, nullptr, nullptr, path, error))
      state.SkipWithError(error.c_str());
  state.counters["song_mb"] = fs::file_size(SongPath()) / 1e6;
}
BENCHMARK(CacheHit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ignored;
  fs::remove_all(Dir, ignored);
}
