// How long another game's song takes to become the game's, on one core: a keysounded chart of
// 1,000 samples (WAV at 22.05, 44.1 and 48 kHz) mixed into FLAC, and a song of four charts
// (500 to 2,500 notes, chords among them) converted; with the process's peak memory. Run with
// --benchmark_repetitions for the median and the spread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "charting/chart_conversion.h"
#include "charting/keysound_mix.h"
#include "tests/audio_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path Dir = fs::temp_directory_path() / ("korundel-keysound-bench-" + std::to_string(getpid()));

// Notes over two minutes at about sixteen a second, on 7 keys, a chord now and then.
std::vector<SourceNote> NotesOf(int count, int samples, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<SourceNote> notes;
  double ms = 1000;
  while (static_cast<int>(notes.size()) < count) {
    const int chord = random() % 6 == 0 ? 2 : 1;
    for (int i = 0; i < chord; ++i)
      notes.push_back({ms, static_cast<int>(random() % 7), static_cast<int>(random() % samples)});
    ms += 120000.0 * chord / count;
  }
  return notes;
}

// 1,000 samples of 0.2 to 1 s, and a chart of 4,000 notes and 200 background sounds on them.
SourceChart MakeKeysoundedChart() {
  fs::create_directories(Dir / "chart");
  std::mt19937 random(1);
  SourceChart chart;
  chart.Format = SourceFormat::Bms;
  chart.Keys = 7;
  const int rates[] = {22050, 44100, 48000, 48000};
  for (int i = 0; i < 1000; ++i) {
    const int rate = rates[i % 4];
    const double seconds = 0.2 + 0.8 * (random() % 1000) / 1000.0, hz = 100 + random() % 2000;
    std::vector<float> sound(static_cast<size_t>(seconds * rate));
    for (size_t k = 0; k < sound.size(); ++k)
      sound[k] = float(0.5 * std::exp(-3.0 * k / rate) * std::sin(2 * M_PI * hz * k / rate));
    const std::string name = "s" + std::to_string(i) + ".wav";
    WriteSound((Dir / "chart" / name).string(), sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate);
    chart.Samples.push_back(name);
  }
  chart.Notes = NotesOf(4000, 1000, 2);
  for (int i = 0; i < 200; ++i) chart.Background.push_back({i * 600.0, static_cast<int>(random() % 1000)});
  return chart;
}

void PeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
}

void MixThousandSamples(benchmark::State& state) {
  static const SourceChart chart = MakeKeysoundedChart();
  for (auto _ : state) {
    const std::string out = (Dir / "song.flac").string();
    fs::remove(out);
    std::string error;
    std::vector<std::string> report;
    if (!MixKeysounds(chart, (Dir / "chart").string(), out, nullptr, error, &report)) state.SkipWithError(error.c_str());
  }
  PeakMemory(state);
}
BENCHMARK(MixThousandSamples)->Unit(benchmark::kSecond)->UseRealTime();

void ConvertFourCharts(benchmark::State& state) {
  std::vector<SourceChart> charts(4);
  for (int i = 0; i < 4; ++i) {
    charts[i].Keys = 7;
    charts[i].DifficultyName = "chart " + std::to_string(i);
    charts[i].Notes = NotesOf(500 + 650 * i, 1, 10 + i);
  }
  for (auto _ : state) {
    ConvertedChart out;
    std::string error;
    if (!ConvertSourceCharts(charts, "Song", 12, out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.Text.data());
  }
  PeakMemory(state);
}
BENCHMARK(ConvertFourCharts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Dir);
}
