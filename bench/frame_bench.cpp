// Frame costs of every screen on the real SDL renderer (offscreen unless SDL_VIDEODRIVER says
// otherwise), a long play for memory growth, title fitting and cached text, and how soon a
// started song reaches the audio device. Builds its own game folder with pictures like the
// game's, five songs and the game's font.
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#include "app/frame_loop.h"
#include "app/game_state.h"
#include "app/images_and_fonts.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"
#include "scenes/play_frame.h"
#include "scenes/play_state.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "songs/catalogue.h"

namespace fs = std::filesystem;

namespace {

void SavePicture(const fs::path& path, int w, int h, Uint32 argb) {
  fs::create_directories(path.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, argb);
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

// Pictures of the game's sizes (backgrounds opaque, the rest half transparent), five songs of
// 600 notes at every difficulty, and the game's font.
void MakeGameFolder(const fs::path& dir) {
  for (const char* name : {"title2", "play", "select", "result"})
    SavePicture(dir / "img/big" / (std::string(name) + ".png"), 640, 480, 0xFF203040);
  for (const char* name : {"box", "selectbutton", "blue", "aqua", "green", "whitegreen", "yellow",
                           "whiteyellow", "red", "shockingpink", "pink", "perfect", "good", "basic",
                           "advanced", "extreme", "bar_red", "s", "a", "b", "c"})
    SavePicture(dir / "img/little" / (std::string(name) + ".png"), 40, 20, 0xC0FF8040);
  SavePicture(dir / "img/little/box.png", 320, 38, 0xC0203080);
  fs::create_directories(dir / "txt");
  const char* titles[] = {"\x96\xE9\x8D\xF7\x82\xCC\x95\x91", "Circuit Drive", "Harbor at Dawn",
                          "Neon Runway", "A Rather Long Title That Will Not Fit At Size 45"};
  for (int song = 0; song < 5; ++song) {
    std::ofstream chart(dir / "txt" / ("song" + std::to_string(song) + ".txt"));
    chart << titles[song] << "\n3 6 10\n0\n";
    for (const char* section : {"BASIC", "ADVANCED", "EXTREME"}) {
      chart << section << "\n";
      for (int i = 0; i < 600; ++i) chart << i * (1.0 / 60) << "," << 1 + i % 9 << "\n";
    }
  }
  fs::copy_file("/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", dir / "wlcmaru20044u.ttf");
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The game started once in its own folder, loaded, for every benchmark of this file.
class Game {
 public:
  static Game& Get() {
    static Game game;
    return game;
  }
  std::string Renderer() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(Sdl().renderer, &info);
    return info.name ? info.name : "?";
  }

 private:
  Game() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    dir_ = fs::temp_directory_path() / ("korundel-frame-bench-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    MakeGameFolder(dir_);
    fs::current_path(dir_);
    StartUp();
    while (PendingLoadCount() != 0) SleepMilliseconds(1);
  }
  fs::path dir_;
};

// 100 notes falling: a note a frame, 200 frames into the play.
void StartPlayWith100Notes() {
  SongCursor = 0;
  DifficultyCursor = PlayDifficulty = Extreme;
  PlayLevel = 10;
  PreparePlay(SongCatalogue.Records[0]);
  AwaitingFirstPlayFrame = true;
  MusicStarted = false;
  for (int i = 0; i < 200; ++i) RunPlayScene();
}

void Frame(void (*scene)()) {
  ClearBackBuffer();
  scene();
  PresentFrame();
}

void TitleFrame(benchmark::State& state) {
  Game::Get();
  for (auto _ : state) Frame(RunTitleScene);
  state.SetLabel(Game::Get().Renderer());
}
BENCHMARK(TitleFrame)->Unit(benchmark::kMicrosecond);

void SelectFrameWithFiveSongs(benchmark::State& state) {
  Game::Get();
  SongCursor = 2;
  std::memset(KeyHoldTable, 0, sizeof KeyHoldTable);
  for (auto _ : state) Frame(RunSelectScene);
  state.SetLabel(Game::Get().Renderer());
}
BENCHMARK(SelectFrameWithFiveSongs)->Unit(benchmark::kMicrosecond);

void PlayFrameWith100NotesFalling(benchmark::State& state) {
  Game::Get();
  StartPlayWith100Notes();
  KeyHoldTable[57] = 3;  // a held key shows its bar
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 300 == 0) {  // start again before the chart runs out
      state.PauseTiming();
      StartPlayWith100Notes();
      state.ResumeTiming();
    }
    Frame(RunPlayScene);
  }
  state.SetLabel(Game::Get().Renderer());
}
BENCHMARK(PlayFrameWith100NotesFalling)->Unit(benchmark::kMicrosecond);

void ResultFrame(benchmark::State& state) {
  Game::Get();
  PlayState.Score = 912345;
  for (auto _ : state) Frame(RunResultScene);
  state.SetLabel(Game::Get().Renderer());
}
BENCHMARK(ResultFrame)->Unit(benchmark::kMicrosecond);

// Ten thousand play frames with the numbers changing all the time: resident memory must not grow.
void TenThousandPlayFrames(benchmark::State& state) {
  Game::Get();
  long before = 0;
  long after = 0;
  auto playFrames = [](int count) {
    for (int frame = 0; frame < count; ++frame) {
      if (frame % 300 == 0) StartPlayWith100Notes();
      PlayState.Score = frame * 97;
      PlayState.Combo = frame % 500;
      Frame(RunPlayScene);
    }
  };
  for (auto _ : state) {
    playFrames(2000);  // warm-up: the text cache fills
    before = ResidentKilobytes();
    playFrames(10000);
    after = ResidentKilobytes();
  }
  state.counters["rss_growth_kB"] = static_cast<double>(after - before);
  state.counters["cached_texts"] = static_cast<double>(Sdl().textCache.size());
}
BENCHMARK(TenThousandPlayFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void FitTitlesOf30Songs(benchmark::State& state) {
  Game::Get();
  const char* titles[] = {"\x96\xE9\x8D\xF7\x82\xCC\x95\x91", "Circuit Drive", "Harbor at Dawn",
                          "Neon Runway", "A Rather Long Title That Will Not Fit At Size 45",
                          "\x83\x65\x83\x58\x83\x67\x81\x40\x83\x5E\x83\x43\x83\x67\x83\x8B\x81\x40"
                          "\x82\xCD\x82\xC6\x82\xC4\x82\xE0\x92\xB7\x82\xA2"};
  SongRecord records[6];
  for (int i = 0; i < 6; ++i) records[i].Title = titles[i];
  for (auto _ : state) {
    for (int song = 0; song < 30; ++song) FitTitleFont(records[song % 6]);
    state.PauseTiming();
    ReleaseAllFonts();  // at most 40 fonts at once
    LoadFonts();
    while (PendingLoadCount() != 0) SleepMilliseconds(1);
    state.ResumeTiming();
  }
}
BENCHMARK(FitTitlesOf30Songs)->Unit(benchmark::kMillisecond);

void DrawCachedText(benchmark::State& state) {
  Game::Get();
  for (auto _ : state)
    DrawFormatWithFont(430, 50, MakeColor(255, 255, 255), FontSet.CounterFont, "SCORE   : %07d", 12345);
}
BENCHMARK(DrawCachedText)->Unit(benchmark::kMicrosecond);

// From StartSound to the first mixed buffer that carries the song's sound to the device.
std::atomic<bool> heard{false};
void ListenForSound(void*, Uint8* stream, int length) {
  for (int i = 0; i < length; ++i)
    if (stream[i]) {
      heard = true;
      return;
    }
}

void SoundStartToDevice(benchmark::State& state) {
  Game::Get();
  const fs::path tone = fs::path(KORUNDEL_FIXTURES) / "tone.mp3";
  const int sound = LoadSoundFile(tone.c_str(), 3, -1);
  while (PendingLoadCount() != 0) SleepMilliseconds(1);
  Mix_SetPostMix(ListenForSound, nullptr);
  int frames = 0;
  Uint16 format;
  int channels;
  Mix_QuerySpec(&frames, &format, &channels);
  for (auto _ : state) {
    StopSound(sound);
    SleepMilliseconds(30);
    heard = false;
    const auto start = std::chrono::steady_clock::now();
    StartSound(sound, 1, 1);
    while (!heard) std::this_thread::sleep_for(std::chrono::microseconds(100));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Mix_SetPostMix(nullptr, nullptr);
  state.SetLabel(std::string("audio driver ") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
  state.counters["buffer_ms"] = 512 * 1000.0 / 44100;
}
BENCHMARK(SoundStartToDevice)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
