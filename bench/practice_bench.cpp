// What opening practice costs once its sound is cached: from Enter on the practice screen to
// the play begun with its sound loaded, for a 4-minute song at 0.75 with its pitch kept, on the
// SDL platform (offscreen, SDL's dummy sound driver). The first try, which stretches, is left out.
// Run with --benchmark_repetitions for the median and the spread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/play_state.h"
#include "scenes/practice_scene.h"
#include "scenes/select_scene.h"
#include "songs/catalogue.h"
#include "songs/chart_keys.h"
#include "songs/play_rules.h"
#include "tests/audio_writer.h"

namespace fs = std::filesystem;

namespace {

// Enter pressed on the practice screen, then its frames until the play has begun and its
// sound is loaded. False where it didn't begin.
bool OpenOnce() {
  OpenPractice();
  KeyHoldTable[KeyEnter] = 1;
  RunPracticeScene();
  KeyHoldTable[KeyEnter] = 0;
  while (SceneId == ScenePractice && PracticeMakingSound()) {
    SleepMilliseconds(1);
    RunPracticeScene();
  }
  if (SceneId != ScenePlay) return false;
  while (SoundIsPlaying(Practice.SoundHandle) == -1) SleepMilliseconds(1);
  SceneId = SceneSelect;
  return true;
}

void PracticeOpensOnceCached(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("korundel-practice-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "music");
  fs::current_path(dir);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::vector<float> samples(static_cast<size_t>(240 * Rate));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * (220 + (i / Rate) % 8 * 55) * i / Rate));
  if (!WriteSound("music/song.flac", samples, SF_FORMAT_FLAC | SF_FORMAT_PCM_16))
    return state.SkipWithError("the song could not be written");
  if (PlatformInit() != 0) return state.SkipWithError("no platform");
  MakeEmptyCatalogue(1);
  SongRecord& song = SongCatalogue.Records[0];
  song.BaseName = "song";
  song.Chart = ChartState::Read;
  SongCatalogue.ReadCount = 1;
  for (int i = 0; i < 1000; ++i) {
    song.ChartTimes[Basic][i] = 1 + i * 0.235;
    song.ChartLanes[Basic][i] = 1 + i % LaneCount;
  }
  song.ChartCounts[Basic] = 1000;
  MakeChartKeys(song);
  ForgetPracticeChoice();
  SongCursor = DifficultyCursor = PlayDifficulty = Basic;
  OpenPractice();
  KeyHoldTable[KeyDown] = 1;
  RunPracticeScene();
  KeyHoldTable[KeyDown] = 0;
  RunPracticeScene();
  KeyHoldTable[KeyDown] = 1;
  RunPracticeScene();  // the rate row
  for (int i = 0; i < 5; ++i) {
    KeyHoldTable[KeyDown] = 0;
    KeyHoldTable[KeyLeft] = 1;
    RunPracticeScene();
    KeyHoldTable[KeyLeft] = 0;
    RunPracticeScene();
  }
  if (std::fabs(PracticeChosen().Rate - 0.75) > 1e-9) return state.SkipWithError("not at 0.75");
  if (!OpenOnce()) return state.SkipWithError(PracticeLine().c_str());  // stretched and cached
  for (auto _ : state)
    if (!OpenOnce()) state.SkipWithError(PracticeLine().c_str());
  PlatformEnd();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}
BENCHMARK(PracticeOpensOnceCached)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
