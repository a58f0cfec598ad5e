// A play on the recording platform: song 0 of the catalogue with a chart given in the test, the
// game's pictures and fonts loaded (so handles are known), the clock stepping 60 frames a second.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_loop.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/play_scene.h"
#include "scenes/play_state.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "settings/settings.h"
#include "songs/catalogue.h"
#include "songs/chart_keys.h"
#include "tests/game_state_reset.h"

// Handles the recording platform gives in load order.
constexpr int PlayBackgroundImage = 2;
constexpr int NoteBlueImage = 7;      // lane L's note picture is 6 + L
constexpr int PerfectMarkImage = 16;
constexpr int GoodMarkImage = 17;
constexpr int KeyBarImage = 21;
constexpr int SongSound = 1001;

class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    PlatformInit();
    LoadImages();
    LoadFonts();
    SongRecord& song = Song();
    song.SoundHandle = LoadSoundFile("music/song.mp3", 3, -1);
    SongCatalogue.SongCount = 1;
    SceneId = ScenePlay;
    FakeSetClock(100000);
    FramesRun = 0;
  }

  static SongRecord& Song() { return SongCatalogue.Records[0]; }

  // Basic notes as (seconds, lane) pairs, then the play prepared.
  void Chart(std::initializer_list<std::pair<double, int>> notes) {
    int i = 0;
    for (const auto& [time, lane] : notes) {
      Song().ChartTimes[Basic][i] = time;
      Song().ChartLanes[Basic][i] = lane;
      ++i;
    }
    Song().ChartCounts[Basic] = i;
    MakeChartKeys(Song());  // as the catalogue makes them when it reads a chart
    PreparePlay(Song());
  }

  // Play frame n (numbered from 1) with these keys down: the clock reads floor(1000 (n - 1) / 60)
  // ms after the first frame, the key counters are updated as the frame loop does, and the log
  // holds only this frame's calls.
  void Frame(std::initializer_list<int> keysDown = {}) {
    StartFrame(keysDown);
    RunPlayScene();
  }

  // A frame of whatever screen runs (song select, a play or the result), with these keys down,
  // counted and clocked as Frame counts them.
  void ScreenFrame(const std::vector<int>& keysDown = {}) {
    StartFrame(keysDown);
    switch (SceneId) {
      case ScenePlay: RunPlayScene(); break;
      case SceneResult: RunResultScene(); break;
      case SceneSelect: RunSelectScene(); break;
      default: break;
    }
  }

  // Runs frames until play frame n has run.
  void RunTo(int n) {
    while (FramesRun < n) Frame();
  }

  int FramesRun = 0;

 private:
  void StartFrame(const std::vector<int>& keysDown) {
    ++FramesRun;
    FakeSetClock(100000 + 1000 * (FramesRun - 1) / 60);
    FakeReleaseAllKeys();
    for (int k : keysDown) FakeSetKey(k, true);
    UpdateKeyHoldTable();
    FakeClearLog();
  }
};
