// Frame costs of every screen on the real SDL renderer (offscreen unless SDL_VIDEODRIVER says
// otherwise), keys pressed in a play on the keyboard and on a game pad, a long play for memory
// growth, title fitting and cached text, and how soon a started song reaches the audio device.
// Builds its own game folder with pictures like the game's, five songs and the game's font.
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>
#include <vector>

#include "app/frame_loop.h"
#include "platform/platform.h"
#include "platform/sdl/directinput_keys.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"
#include "scenes/game_state.h"
#include "records/records_keeper.h"
#include "scenes/images_and_fonts.h"
#include "scenes/pacemaker.h"
#include "scenes/play_records.h"
#include "scenes/play_scene.h"
#include "scenes/play_state.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/song_drop.h"
#include "scenes/title_fit.h"
#include "scenes/title_scene.h"
#include "settings/settings.h"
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
    SDL_GetRendererInfo(SdlWindow().Renderer, &info);
    const char* driver = SDL_GetCurrentVideoDriver();
    return std::string(info.name ? info.name : "?") + " on " + (driver ? driver : "?");
  }

 private:
  Game() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Dir = fs::temp_directory_path() / ("korundel-frame-bench-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    MakeGameFolder(Dir);
    setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);  // no settings but the defaults
    setenv("XDG_DATA_HOME", (Dir / "data").c_str(), 1);      // records of its own, none at first
    fs::current_path(Dir);
    StartUp();
    while (PendingLoadCount() != 0 || !FinishTitleFits()) SleepMilliseconds(1);
  }
  fs::path Dir;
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

// Every lane's key down in this frame, or every one up.
void PressEveryLane(bool down) {
  for (int lane = 0; lane < LaneCount; ++lane) KeyHoldTable[DefaultLaneKeys[lane]] = down ? 1 : 0;
}

// Play frames; grading: every lane's key goes down every other frame.
void PlayFrames(benchmark::State& state, bool grading = false) {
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
    if (grading) PressEveryLane(frames % 2);
    Frame(RunPlayScene);
  }
  std::memset(KeyHoldTable, 0, sizeof KeyHoldTable);
  state.SetLabel(Game::Get().Renderer());
}

void PlayFrameWith100NotesFalling(benchmark::State& state) { PlayFrames(state); }
BENCHMARK(PlayFrameWith100NotesFalling)->Unit(benchmark::kMicrosecond);

// The same with every play option on: the speed in quarters, the top cover, the bottom cover and
// the lift in pixels. 1.5x with covers of 100 and 60 px and a lift of 60 (the band drawn in
// boxes); the same at 0.5x, where twice as many notes are in view, those not yet spawned found
// each frame; and at 1x with covers and lift of 1 px, which hide nothing and add every box.
void PlayFrameWith100NotesFallingAndEveryOption(benchmark::State& state) {
  PlayerSettings.Play = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                         static_cast<int>(state.range(2)), static_cast<int>(state.range(3))};
  PlayFrames(state);
  PlayerSettings.Play = PlayOptions{};
}
BENCHMARK(PlayFrameWith100NotesFallingAndEveryOption)
    ->Args({6, 100, 60, 60})
    ->Args({2, 100, 60, 60})
    ->Args({4, 1, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// A play frame in which every lane's key goes down every other frame, so that each note is
// graded as it comes into the GOOD window and its lane's mark shows: without options, and with
// every play option on, random lanes, FAST/SLOW from 0 ms (shown by every grade) and the
// pacemaker on rank S or on the best (a best of this run, its play of 100 frames graded so, run
// once before the first timed frame): 1.5x with covers of 100 and 60 px and a lift of 60; 1x with
// covers and lift of 1 px, which hide nothing and add every box (with covers the marks are drawn
// once a lane, not once a note); and 1x without covers or lift: the lanes, FAST/SLOW and the
// pacemaker alone.
void PlayFrameGradingNotes(benchmark::State& state) { PlayFrames(state, true); }
BENCHMARK(PlayFrameGradingNotes)->Unit(benchmark::kMicrosecond);

void PlayFrameGradingNotesWithEveryOption(benchmark::State& state) {
  const Pacemaker pace = static_cast<Pacemaker>(state.range(4));
  if (pace == Pacemaker::Best && KnownBestScore(SongChartKey(0, Extreme)) < 0) {
    // The best: a play of the same chart graded as these frames grade it, kept.
    Game::Get();
    StartPlayWith100Notes();
    for (int frame = 1; frame <= 100; ++frame) {
      PressEveryLane(frame % 2);
      RunPlayScene();
    }
    KeepFinishedPlay();
  }
  PlayerSettings.Play = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                         static_cast<int>(state.range(2)), static_cast<int>(state.range(3)),
                         LaneOrder::Random, true, 0, pace};
  PlayFrames(state, true);
  PlayerSettings.Play = PlayOptions{};
}
BENCHMARK(PlayFrameGradingNotesWithEveryOption)
    ->Args({6, 100, 60, 60, static_cast<int>(Pacemaker::RankS)})
    ->Args({6, 100, 60, 60, static_cast<int>(Pacemaker::Best)})
    ->Args({4, 1, 1, 1, static_cast<int>(Pacemaker::RankS)})
    ->Args({4, 1, 1, 1, static_cast<int>(Pacemaker::Best)})
    ->Args({4, 0, 0, 0, static_cast<int>(Pacemaker::RankS)})
    ->Args({4, 0, 0, 0, static_cast<int>(Pacemaker::Best)})
    ->Unit(benchmark::kMicrosecond);

// The pacemaker's run of a best: a ten-minute chart of 600 notes, a note a second, every one
// pressed at its PERFECT middle, stepped headless through its 36,100 frames (the last note's
// press among them: a final score of 999,600).
void BestPlayRunForThePacemaker(benchmark::State& state) {
  static SongRecord song;
  std::vector<LaneEvent> events;
  for (int i = 0; i < MaxChartNotes; ++i) {
    song.ChartTimes[Basic][i] = i;
    song.ChartLanes[Basic][i] = 1 + i % LaneCount;
    const int press = FrameOfTime(i) + 1 + PerfectMiddleFrames;
    events.push_back({press, 1 + i % LaneCount, true});
    events.push_back({press + 1, 1 + i % LaneCount, false});
  }
  song.ChartCounts[Basic] = MaxChartNotes;
  PlayReplay best;
  best.Frames = 36100;
  best.Replay = PackReplay(events);
  ScoreByFrame shown;
  for (auto _ : state) {
    RunBestPlay(song, Basic, best, shown);
    benchmark::DoNotOptimize(shown.Scores.data());
  }
  state.SetLabel("final score " + std::to_string(shown.Scores.empty() ? 0 : shown.Scores.back()));
}
BENCHMARK(BestPlayRunForThePacemaker)->Unit(benchmark::kMicrosecond);

// A play frame as the game runs one, the keys read first, a lane's key pressed or released every
// fourth frame: on the keyboard, and on a game pad plugged in, its buttons bound to the lanes'
// keys and the arrows. The play's own work is the same in both; the difference is the pad's.
void PlayFrameReadingKeys(benchmark::State& state, bool onPad) {
  Game::Get();
  struct Binding {
    PadButton Button;
    int Keys[2];
    int Scancode;  // the first key's
  };
  Binding bindings[] = {
      {PadL2, {31, 0}, 0},      {PadL1, {32, 0}, 0},      {PadLeft, {33, 203}, 0},
      {PadUp, {34, 200}, 0},    {PadSouth, {57, 28}, 0},  {PadRight, {35, 205}, 0},
      {PadDown, {36, 208}, 0},  {PadR1, {37, 0}, 0},      {PadR2, {38, 0}, 0},
  };
  for (Binding& b : bindings)
    for (int code = 0; code < SDL_NUM_SCANCODES && !b.Scancode; ++code)
      if (DirectInputKeyFromScancode(code) == b.Keys[0]) b.Scancode = code;
  SDL_Joystick* pad = nullptr;
  if (onPad) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the offscreen window has no focus
    for (const Binding& b : bindings)
      for (int key : b.Keys)
        if (key) BindButton(b.Button, key);
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_PADDLE4 + 1;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
    UpdateKeyHoldTable();  // the game opens it
  }
  StartPlayWith100Notes();
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 300 == 0) {
      state.PauseTiming();
      StartPlayWith100Notes();
      state.ResumeTiming();
    }
    if (frames % 4 == 0) {
      const Binding& b = bindings[frames / 8 % std::size(bindings)];
      const bool down = frames % 8 == 0;
      if (!pad) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(b.Scancode);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
      } else if (b.Button == PadL2 || b.Button == PadR2) {
        SDL_JoystickSetVirtualAxis(pad, b.Button == PadL2 ? 4 : 5, down ? 32767 : -32768);
      } else {
        SDL_JoystickSetVirtualButton(pad, b.Button, down);
      }
    }
    UpdateKeyHoldTable();
    Frame(RunPlayScene);
  }
  state.SetLabel(Game::Get().Renderer() + (onPad ? ", pads: " + std::to_string(SdlPads().Pads.size()) : ""));
  if (pad) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(pad)) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(pad);
    ClearButtonBindings();
  }
  UpdateKeyHoldTable();
}
void PlayFrameWithKeyboardPresses(benchmark::State& state) { PlayFrameReadingKeys(state, false); }
void PlayFrameWithPadAttached(benchmark::State& state) { PlayFrameReadingKeys(state, true); }
BENCHMARK(PlayFrameWithKeyboardPresses)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayFrameWithPadAttached)->Unit(benchmark::kMicrosecond);

// The same play frame scaled into a larger window: 1280 x 960 (twice the screen) and 1920 x 1080,
// smooth (filtered) and sharp (whole multiples). 1920 x 1080 is fullscreen where the display has
// that size (make bench runs these under an X server of 1920 x 1080 too).
void PlayFrameScaledIntoWindow(benchmark::State& state) {
  Game::Get();
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  WindowShape shape;
  GetWindowShape(shape);
  const WindowShape before = shape;
  shape.Sharp = static_cast<int>(state.range(2));
  SDL_Rect display{};
  SDL_GetDisplayBounds(0, &display);
  shape.Fullscreen = display.w == width && display.h == height;
  SetWindowShape(shape);
  if (!shape.Fullscreen) SDL_SetWindowSize(SdlWindow().Window, width, height);
  for (int i = 0; i < 10; ++i) {  // the window settles at its size, and is drawn whole
    PumpMessages();
    PresentFrame();
    SleepMilliseconds(20);
  }
  StartPlayWith100Notes();
  KeyHoldTable[57] = 3;
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 300 == 0) {
      state.PauseTiming();
      StartPlayWith100Notes();
      state.ResumeTiming();
    }
    Frame(RunPlayScene);
  }
  int w = 0;
  int h = 0;
  SDL_GetWindowSizeInPixels(SdlWindow().Window, &w, &h);
  state.SetLabel(Game::Get().Renderer() + (shape.Fullscreen ? ", fullscreen " : ", window ") +
                 std::to_string(w) + "x" + std::to_string(h) + (shape.Sharp ? ", sharp" : ", smooth"));
  SetWindowShape(before);
  SDL_SetWindowSize(SdlWindow().Window, 640, 480);
  PumpMessages();
}
BENCHMARK(PlayFrameScaledIntoWindow)
    ->Args({1280, 960, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->ArgNames({"w", "h", "sharp"})
    ->Unit(benchmark::kMicrosecond);

void ResultFrame(benchmark::State& state) {
  Game::Get();
  PlayState.Score = 912345;
  for (auto _ : state) Frame(RunResultScene);
  state.SetLabel(Game::Get().Renderer());
}
BENCHMARK(ResultFrame)->Unit(benchmark::kMicrosecond);

// Preparing a play of 600 notes, the most a difficulty holds, in song select's Enter frame: in
// the chart's lanes, mirror, random and S-random (a lane drawn for each note), chords of three.
void PreparePlayOf600Notes(benchmark::State& state) {
  static SongRecord song;
  for (int i = 0; i < MaxChartNotes; ++i) {
    song.ChartTimes[Basic][i] = (i / 3) / 30.0;
    song.ChartLanes[Basic][i] = 1 + (i * 4) % 9;
  }
  song.ChartCounts[Basic] = MaxChartNotes;
  PlayDifficulty = Basic;
  const LaneChoice lanes{static_cast<LaneOrder>(state.range(0)), 12345};
  for (auto _ : state) PreparePlay(song, lanes);
  state.SetLabel(LaneOrderName(lanes.Order));
}
BENCHMARK(PreparePlayOf600Notes)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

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
  state.counters["cached_texts"] = static_cast<double>(SdlText().TextCache.size());
}
BENCHMARK(TenThousandPlayFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// Thirty characters of kana and kanji (code page 932), a different run of them for each song.
std::string LongJapaneseTitle(int song) {
  static const char text[] =
      "\x96\xE9\x8D\xF7\x82\xCC\x95\x91\x82\xA4\x8A\x58\x8A\x70\x82\xC5\x8C\x4E\x82\xC6\x8C\xF0"
      "\x82\xED\x82\xB5\x82\xBD\x96\xF1\x91\xA9\x82\xCD\x82\xA2\x82\xC2\x82\xDC\x82\xC5\x82\xE0"
      "\x90\x46\x9E\x78\x82\xB9\x82\xC8\x82\xA2\x95\xA8\x8C\xEA\x82\xCC\x8E\x6E\x82\xDC\x82\xE8"
      "\x90\xC2\x8B\xF3\x82\xC9\x8B\xBF\x82\xAD\x89\xCC\x90\xBA\x89\x93\x82\xA2\x8A\x43\x82\xCC";
  const int characters = (sizeof text - 1) / 2;
  std::string title;
  for (int i = 0; i < 30; ++i) title.append(text + ((song * 7 + i) % characters) * 2, 2);
  return title;
}

std::string ShortTitle(int song) { return "Song " + std::to_string(song + 1); }

double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Fitting 30 titles as start-up does, to the moment song select could show them: the walks run
// on the loader threads while the game's own thread asks once a frame whether they are done;
// main_thread_ms is what that thread spends on them, the asking included.
void FitTitlesOf30Songs(benchmark::State& state, std::string (*titleOf)(int)) {
  Game::Get();
  // Without the fonts of the game (at most 40 fonts at once); the faces were looked up once, at
  // start-up, as in the game.
  ReleaseAllFonts();
  double mainThread = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearCatalogue();
    SongCatalogue.SongCount = 30;
    for (int song = 0; song < 30; ++song) SongCatalogue.Records[song].Title = titleOf(song);
    state.ResumeTiming();
    const double before = ThreadCpuMilliseconds();
    for (int song = 0; song < 30; ++song) FitTitleFont(SongCatalogue.Records[song]);
    mainThread += ThreadCpuMilliseconds() - before;
    for (;;) {
      const double asked = ThreadCpuMilliseconds();
      const bool done = FinishTitleFits();
      mainThread += ThreadCpuMilliseconds() - asked;
      if (done) break;
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    while (PendingLoadCount() != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.PauseTiming();
    ReleaseAllFonts();
    state.ResumeTiming();
  }
  state.counters["main_thread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
  // The game's own songs again, for the benchmarks of song select.
  ClearCatalogue();
  ReleaseAllFonts();
  BuildCatalogue(FitTitleFont);
  LoadFonts();
  while (PendingLoadCount() != 0 || !FinishTitleFits()) SleepMilliseconds(1);
}
BENCHMARK_CAPTURE(FitTitlesOf30Songs, short_titles, ShortTitle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FitTitlesOf30Songs, long_japanese_titles, LongJapaneseTitle)->Unit(benchmark::kMillisecond);

// The same 30 long titles fitted the plain way, one size after another on the game's own thread:
// what fitting cost before it moved to the loader threads.
void PlainWalkOf30LongJapaneseTitles(benchmark::State& state) {
  Game::Get();
  std::string titles[30];
  for (int song = 0; song < 30; ++song) titles[song] = LongJapaneseTitle(song);
  for (auto _ : state) {
    for (const std::string& title : titles) {
      for (int size = 45;; --size) {
        SetDefaultFontSize(size);
        if (MeasureFormatWidth("%s", title.c_str()) <= 261 || size == 1) break;
      }
    }
  }
}
BENCHMARK(PlainWalkOf30LongJapaneseTitles)->Unit(benchmark::kMillisecond);

// A library of 5,000 songs in 50 packs (a third of the titles 30 Japanese characters, every MP3 a
// link to one tone), listed, read and its first titles fitted as the game does.
void OpenLibraryOf5000Songs(const fs::path& dir) {
  const fs::path tone = fs::path(KORUNDEL_FIXTURES) / "tone.mp3";
  for (int song = 0; song < 5000; ++song) {
    char pack[16], name[16];
    std::snprintf(pack, sizeof pack, "Pack %02d", song / 100);
    std::snprintf(name, sizeof name, "song%04d", song);
    fs::create_directories(dir / "txt" / pack);
    fs::create_directories(dir / "music" / pack);
    std::ofstream chart(dir / "txt" / pack / (std::string(name) + ".txt"));
    chart << (song % 3 == 0 ? LongJapaneseTitle(song) : ShortTitle(song)) << "\n3 6 10\n0\n";
    for (const char* section : {"BASIC", "ADVANCED", "EXTREME"}) {
      chart << section << "\n";
      for (int i = 0; i < 300; ++i) chart << i * 0.25 << "," << 1 + i % 9 << "\n";
    }
    fs::create_hard_link(song == 0 ? tone : dir / "music/Pack 00/song0000.mp3",
                         dir / "music" / pack / (std::string(name) + ".mp3"));
  }
  fs::current_path(dir);
  ClearCatalogue();
  BuildCatalogue(FitTitleFont, {true});
  WaitForCatalogue();
  while (!KeepTitlesNear(0)) SleepMilliseconds(1);
}

// One frame of song select, its work on the game's own thread (the events and finished loads, the
// screen, the present) timed into frameMs, then the rest of its slot slept, while the loader
// threads (and any other of the game's) work as they do in the game.
void TimedSelectFrame(std::vector<double>& frameMs) {
  const auto start = std::chrono::steady_clock::now();
  PumpMessages();
  ClearBackBuffer();
  RunSelectScene();
  PresentFrame();
  frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  std::this_thread::sleep_for(std::chrono::microseconds(16667));
}

// The frames' p50, p99 and longest as NAME_p50_ms, NAME_p99_ms and NAME_max_ms.
void CountFrames(benchmark::State& state, const std::string& name, std::vector<double>& frameMs) {
  std::sort(frameMs.begin(), frameMs.end());
  state.counters[name + "_p50_ms"] = frameMs[frameMs.size() / 2];
  state.counters[name + "_p99_ms"] = frameMs[frameMs.size() * 99 / 100];
  state.counters[name + "_max_ms"] = frameMs.back();
}

// The game's own songs again, for whatever runs next.
void ReopenGameFolder(const fs::path& home) {
  fs::current_path(home);
  ClearCatalogue();
  BuildCatalogue(FitTitleFont);
  while (PendingLoadCount() != 0 || !FinishTitleFits()) SleepMilliseconds(1);
}

// Song select in a library of 5,000 songs with Down pressed every third frame, down through the
// list and back up, the list in name order and then by level: each frame's work on the game's own
// thread (the events and finished loads, the screen, the present), its p99 and its maximum in ms.
// The titles coming near the cursor are fitted on the loader threads meanwhile.
void SelectFramesMovingThroughALibrary(benchmark::State& state) {
  Game::Get();
  const fs::path home = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("korundel-frame-bench-library-" + std::to_string(getpid()));
  fs::remove_all(dir);
  OpenLibraryOf5000Songs(dir);
  std::vector<double> frameMs;
  for (auto _ : state) {
    SongCursor = 0;
    std::memset(KeyHoldTable, 0, sizeof KeyHoldTable);
    for (int frame = 0; frame < 1800; ++frame) {
      // F2 once half way: the list by level from then on.
      const int key = frame == 900 ? KeyF2 : frame % 900 < 450 ? KeyDown : KeyUp;
      KeyHoldTable[key] = frame % 3 == 0 ? 1 : 0;
      if (frame % 3 == 1) KeyHoldTable[KeyDown] = KeyHoldTable[KeyUp] = KeyHoldTable[KeyF2] = 0;
      // The titles coming near the cursor are fitted on the loader threads meanwhile.
      TimedSelectFrame(frameMs);
    }
  }
  CountFrames(state, "frame", frameMs);
  state.SetLabel(Game::Get().Renderer());
  ReopenGameFolder(home);
  fs::remove_all(dir);
}
BENCHMARK(SelectFramesMovingThroughALibrary)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stand-in for charting a dropped file, as dear as the real thing on the disk and a core: the
// file read whole, 150 ms of work, its chart of 600 notes a difficulty written and the file
// copied into music/.
AddedSong ChartLikeAdder(const std::string& folder, const std::string& file, const std::atomic<bool>* stop) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsigned sum = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  while (std::chrono::steady_clock::now() < until && !*stop)
    for (size_t i = 0; i < bytes.size(); i += 64) sum = sum * 31 + static_cast<unsigned char>(bytes[i]);
  const std::string name = fs::path(file).stem().string();
  std::ofstream chart(folder + "/txt/" + name + ".txt");
  chart << name << " " << sum % 10 << "\n3 6 10\n0\n";
  for (const char* section : {"BASIC", "ADVANCED", "EXTREME"}) {
    chart << section << "\n";
    for (int i = 0; i < 600; ++i) chart << i * 0.25 << "," << 1 + i % 9 << "\n";
  }
  fs::copy_file(file, folder + "/music/" + fs::path(file).filename().string());
  return {AddOutcome::Added, name, ""};
}

// Song select in a library of 5,000 songs, the player's own folder, idle for 600 frames, then
// while 20 files of 4 MB dropped on the window (SDL's own drop events) are added on the adding
// thread, each new song listed as it comes: each frame's work on the game's own thread, p50, p99
// and the longest in ms, idle and while adding.
void SelectFramesWhileDroppedSongsAreAdded(benchmark::State& state) {
  Game::Get();
  const fs::path home = fs::current_path();
  const fs::path base = fs::temp_directory_path() / ("korundel-frame-bench-drop-" + std::to_string(getpid()));
  fs::remove_all(base);
  const char* dataHome = getenv("XDG_DATA_HOME");
  const std::string previousData = dataHome ? dataHome : "";
  setenv("XDG_DATA_HOME", base.c_str(), 1);  // base/korundel is the player's own folder
  OpenLibraryOf5000Songs(base / "korundel");
  fs::create_directories(base / "dropped");
  std::vector<std::string> dropped;
  for (int file = 0; file < 20; ++file) {
    dropped.push_back((base / "dropped" / ("dropped" + std::to_string(file) + ".wav")).string());
    std::ofstream(dropped.back(), std::ios::binary) << std::string(4 << 20, static_cast<char>(file));
  }
  SetSongAdder(ChartLikeAdder);
  std::vector<double> idleMs, addingMs;
  for (auto _ : state) {
    SongCursor = 0;
    std::memset(KeyHoldTable, 0, sizeof KeyHoldTable);
    for (int frame = 0; frame < 600; ++frame) TimedSelectFrame(idleMs);
    const int songsBefore = SongCatalogue.SongCount;
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    SDL_PushEvent(&e);
    for (const std::string& path : dropped) {
      e.type = SDL_DROPFILE;
      e.drop.file = SDL_strdup(path.c_str());
      SDL_PushEvent(&e);
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    SDL_PushEvent(&e);
    while (SongCatalogue.SongCount < songsBefore + 20 && addingMs.size() < 3600) TimedSelectFrame(addingMs);
    state.counters["songs_added"] = SongCatalogue.SongCount - songsBefore;
  }
  CountFrames(state, "idle", idleMs);
  CountFrames(state, "adding", addingMs);
  state.counters["adding_frames"] = static_cast<double>(addingMs.size());
  state.SetLabel(Game::Get().Renderer());
  StopSongDrops();
  SetSongAdder(nullptr);
  if (dataHome) setenv("XDG_DATA_HOME", previousData.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  ReopenGameFolder(home);
  fs::remove_all(base);
}
BENCHMARK(SelectFramesWhileDroppedSongsAreAdded)->Iterations(1)->Unit(benchmark::kMillisecond);

void DrawCachedText(benchmark::State& state) {
  Game::Get();
  int drawn = 0;
  for (auto _ : state) {
    DrawFormatWithFont(430, 50, MakeColor(255, 255, 255), FontSet.CounterFont, "SCORE   : %07d", 12345);
    // The renderer queues its drawing until a present, as a frame has one: so many draws in a
    // row would measure only a growing queue.
    if (++drawn % 100 == 0) SDL_RenderFlush(SdlWindow().Renderer);
  }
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
  char driver[32];
  int rate = 0, buffer = 0;
  if (GetSoundDevice(driver, sizeof driver, &rate, &buffer) == 0 && rate > 0)
    state.counters["buffer_ms"] = buffer * 1000.0 / rate;
}
BENCHMARK(SoundStartToDevice)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
