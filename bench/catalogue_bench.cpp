// How long start-up spends on charts: reading one chart of 3 x 600 notes, building a catalogue
// of 30 such songs (on the recording platform, so without sounds or fonts), and listing a song
// library of 100,000 files or of 5,000 songs in 50 packs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/title_fit.h"
#include "songs/catalogue.h"
#include "songs/chart_reader.h"
#include "songs/song_library.h"

namespace fs = std::filesystem;

namespace {

// A game folder of 30 songs with 600 notes in each difficulty, made once.
const fs::path& GameFolder() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / ("korundel-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "txt");
    for (int song = 0; song < 30; ++song) {
      std::ofstream chart(dir / "txt" / ("song" + std::to_string(song) + ".txt"));
      chart << "Song " << song << "\n3 6 10\n1567\n";
      for (const char* section : {"BASIC", "ADVANCED", "EXTREME"}) {
        chart << section << "\n";
        for (int i = 0; i < 600; ++i) chart << 2.0 + i * 0.25 << "," << 1 + i % 9 << "\n";
      }
    }
    return dir;
  }();
  return folder;
}

void ReadOneChart(benchmark::State& state) {
  const std::string path = (GameFolder() / "txt" / "song0.txt").string();
  for (auto _ : state) {
    auto record = std::make_unique<SongRecord>();
    ReadChartFile(*record, path, nullptr);
    benchmark::DoNotOptimize(record->ChartCounts[Extreme]);
  }
}
BENCHMARK(ReadOneChart)->Unit(benchmark::kMicrosecond);

void BuildCatalogueOf30Songs(benchmark::State& state) {
  const fs::path previous = fs::current_path();
  fs::current_path(GameFolder());
  for (auto _ : state) {
    state.PauseTiming();
    FakeReset();
    FakeSetRecording(false);
    PlatformInit();
    ClearCatalogue();
    state.ResumeTiming();
    BuildCatalogue(FitTitleFont);
    benchmark::DoNotOptimize(SongCatalogue.SongCount);
  }
  fs::current_path(previous);
}
BENCHMARK(BuildCatalogueOf30Songs)->Unit(benchmark::kMillisecond);

// A game folder whose "txt" holds packs of songs each (none with 0 packs: songs at the top),
// made once per shape and removed when the benchmark ends.
class LibraryFolder {
 public:
  LibraryFolder(int packs, int songs)
      : Path(fs::temp_directory_path() / ("korundel-bench-library-" + std::to_string(getpid()) +
                                          "-" + std::to_string(packs))) {
    for (int pack = 0; pack < std::max(packs, 1); ++pack) {
      const fs::path folder = packs ? Path / "txt" / ("Pack" + std::to_string(pack)) : Path / "txt";
      fs::create_directories(folder);
      for (int song = 0; song < songs; ++song) {
        std::ofstream(folder / ("song" + std::to_string(song) + ".txt"));
      }
    }
  }
  ~LibraryFolder() { fs::remove_all(Path); }
  const fs::path Path;
};

void ListLibraryOf(benchmark::State& state, const LibraryFolder& folder, size_t expected) {
  const std::string txt = (folder.Path / "txt").string();
  for (auto _ : state) {
    const LibraryListing listing = ListLibrary(txt, true, expected);
    if (listing.Songs.size() != expected) state.SkipWithError("not every song listed");
    benchmark::DoNotOptimize(listing.Songs.data());
  }
}

void ListLibraryOf100000Files(benchmark::State& state) {
  static const LibraryFolder folder(0, 100000);
  ListLibraryOf(state, folder, 100000);
}
BENCHMARK(ListLibraryOf100000Files)->Unit(benchmark::kMillisecond);

void ListLibraryOf5000SongsIn50Packs(benchmark::State& state) {
  static const LibraryFolder folder(50, 100);
  ListLibraryOf(state, folder, 5000);
}
BENCHMARK(ListLibraryOf5000SongsIn50Packs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
