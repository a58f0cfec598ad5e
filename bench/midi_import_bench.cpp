// How long the chart importer takes: each demo song's MIDI file read and made into a chart, and
// the largest file it takes (just under two million notes, one every tick, in one track or over
// a thousand tracks in unison; or struck in chords by a thousand tracks under a melody too sparse
// for the chart), with the peak memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/midi_writer.h"
#include "charting/midi_file.h"
#include "charting/midi_import.h"

namespace fs = std::filesystem;

namespace {

void Import(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    MidiFile midi;
    std::string error;
    if (!ReadMidiFile(path, midi, error)) state.SkipWithError(error.c_str());
    const std::string chart = ImportMidiChart(midi, {}, error);
    if (chart.empty()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(chart.data());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
}

void ImportDemoSong(benchmark::State& state, const char* name) {
  Import(state, std::string(KORUNDEL_SOURCE "/tools/songs/") + name + ".mid");
}
BENCHMARK_CAPTURE(ImportDemoSong, neon, "neon")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportDemoSong, circuit, "circuit")->Unit(benchmark::kMillisecond);

void ImportTwoMillionNotes(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / ("korundel-bench-" + std::to_string(getpid()) + ".mid");
  std::ofstream(file, std::ios::binary) << Song({Track({Name("Notes"), Repeated(0, 60, 1'999'000)})});
  Import(state, file.string());
  fs::remove(file);
}
BENCHMARK(ImportTwoMillionNotes)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same two million notes over a thousand tracks that all play them together. Unnamed, each
// track doubles every other: the most work the search for doubled tracks can be given. Named as
// the melody, every track is taken.
void ImportAThousandTracksInUnison(benchmark::State& state, const char* name) {
  const fs::path file = fs::temp_directory_path() / ("korundel-bench-" + std::to_string(getpid()) + ".mid");
  std::vector<std::string> tracks;
  for (int t = 0; t < 1000; ++t) tracks.push_back(Track({Name(name), Repeated(0, 60 + t % 2 * 12, 1'999)}));
  std::ofstream(file, std::ios::binary) << Song(tracks);
  Import(state, file.string());
  fs::remove(file);
}
BENCHMARK_CAPTURE(ImportAThousandTracksInUnison, flutes, "Flute")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(ImportAThousandTracksInUnison, melodies, "Melody")->Unit(benchmark::kMillisecond)->Iterations(2);

// The most work filling in can be given: a melody of 30 long notes over ten minutes, far too few
// for the chart, and a thousand tracks that strike chords of 66 notes at its moments only, two
// million notes in all. Every part after the melody is weighed, taken and found to add nothing,
// as many times as the importer tries one.
void ImportASparseTuneOverAThousandChordTracks(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / ("korundel-bench-" + std::to_string(getpid()) + ".mid");
  constexpr uint32_t Apart = 20 * 4 * Ppq;  // 20 s at 120 BPM
  std::vector<Event> melody = {Name("Melody")};
  for (uint32_t i = 0; i < 30; ++i) melody.push_back(On(i * Apart, 72)), melody.push_back(Off(i * Apart + Ppq, 72));
  std::vector<std::string> tracks = {Track(melody)};
  for (int t = 0; t < 1000; ++t) {
    std::vector<Event> chords = {Name("Strings")};
    for (uint32_t i = 0; i < 30; ++i) {
      for (int pitch = 0; pitch < 66; ++pitch) chords.push_back(On(i * Apart, pitch));
      for (int pitch = 0; pitch < 66; ++pitch) chords.push_back(Off(i * Apart + Ppq, pitch));
    }
    tracks.push_back(Track(chords));
  }
  std::ofstream(file, std::ios::binary) << Song(tracks);
  Import(state, file.string());
  fs::remove(file);
}
BENCHMARK(ImportASparseTuneOverAThousandChordTracks)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
