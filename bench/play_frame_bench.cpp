// The cost of one play frame on the real SDL renderer drawing offscreen: background, 100 notes
// falling, every text of the display, marks and bars, with pictures and fonts like the game's.
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "app/frame_loop.h"
#include "app/game_state.h"
#include "app/images_and_fonts.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"
#include "scenes/play_frame.h"
#include "scenes/play_state.h"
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

// A game folder with a picture in every place and a song of 600 Extreme notes.
void MakeGameFolder(const fs::path& dir) {
  const char* big[] = {"title2", "play", "select", "result"};
  for (const char* name : big) SavePicture(dir / "img/big" / (std::string(name) + ".png"), 640, 480, 0xFF203040);
  const char* little[] = {"box", "selectbutton", "blue", "aqua", "green", "whitegreen", "yellow",
                          "whiteyellow", "red", "shockingpink", "pink", "perfect", "good", "basic",
                          "advanced", "extreme", "bar_red", "s", "a", "b", "c"};
  for (const char* name : little) SavePicture(dir / "img/little" / (std::string(name) + ".png"), 40, 20, 0xC0FF8040);
  fs::create_directories(dir / "txt");
  std::ofstream chart(dir / "txt/song.txt");
  chart << "\x83\x65\x83\x58\x83\x67 Song\n3 6 10\n0\nBASIC\nADVANCED\nEXTREME\n";
  for (int i = 0; i < 600; ++i) chart << i * (1.0 / 60) << "," << 1 + i % 9 << "\n";
  fs::copy_file("/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", dir / "wlcmaru20044u.ttf");
}

void PlayFrameWith100NotesFalling(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const fs::path previous = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("korundel-frame-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  MakeGameFolder(dir);
  fs::current_path(dir);
  StartUp();
  while (PendingLoadCount() != 0) SleepMilliseconds(1);
  SongCursor = 0;
  DifficultyCursor = PlayDifficulty = Extreme;
  PlayLevel = 10;
  PreparePlay(SongCatalogue.Records[0]);
  SceneId = ScenePlay;
  // A note a frame, each falling for about 100 frames: after 200 frames 100 are on screen.
  for (int i = 0; i < 200; ++i) RunPlayScene();
  KeyHoldTable[57] = 3;  // a held key shows its bar
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 300 == 0) {
      // Start again before the chart runs out, so that 100 notes keep falling.
      state.PauseTiming();
      PreparePlay(SongCatalogue.Records[0]);
      for (int i = 0; i < 200; ++i) RunPlayScene();
      state.ResumeTiming();
    }
    ClearBackBuffer();
    RunPlayScene();
    PresentFrame();
  }
  state.counters["notes_on_screen"] = PlayState.NewestNote + 1 - PlayState.MissCount -
                                      PlayState.PerfectCount - PlayState.GoodCount;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(Sdl().renderer, &info);
  state.SetLabel(std::string("renderer ") + (info.name ? info.name : "?"));
  ShutDown();
  fs::current_path(previous);
  fs::remove_all(dir);
}
BENCHMARK(PlayFrameWith100NotesFalling)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
