// A whole run through the real frame loop on the recording platform: title, song select, a play,
// the result and song select again, with charts read from a real game folder.
#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_loop.h"
#include "app/frame_pacer.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/play_state.h"
#include "scenes/select_scene.h"
#include "songs/catalogue.h"
#include "tests/game_state_reset.h"
#include "tests/temp_game_folder.h"

namespace {

class WholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TempGameFolder::Write("txt/a.txt", "Alpha\n1 2 3\n0\nBASIC\n0,1\nADVANCED\n0,2\nEXTREME\n0,3\n");
    TempGameFolder::Write("txt/b.txt", "Beta\n4 5 6\n200\nBASIC\n0,1\nADVANCED\n0.5,5\nEXTREME\n0,9\n");
    ResetGameState();
    FakeSetClock(1000);
    StartUp();
    ASSERT_EQ(2, SongCatalogue.SongCount);
  }

  // One frame of the real loop with these keys down; the pacer's sleeps move the clock.
  void Frame(std::initializer_list<int> keysDown = {}) {
    FakeReleaseAllKeys();
    for (int k : keysDown) FakeSetKey(k, true);
    FakeClearLog();
    ASSERT_TRUE(RunFrame());
  }

  TempGameFolder Folder;
};

TEST_F(WholeRunTest, TitleSelectPlayResultAndBackToTheSameSongAndDifficulty) {
  constexpr int BetaSound = 1002;
  Frame();
  EXPECT_EQ(SceneTitle, SceneId);
  Frame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId);
  Frame({KeyEnter});  // still held: song select shows, nothing starts
  EXPECT_EQ("StartSound(1001,1,1)", FakeLog("StartSound"));
  EXPECT_EQ(SceneSelect, SceneId);
  Frame({KeyDown});
  EXPECT_EQ("StopSound(1001)", FakeLog("StopSound"));
  Frame({KeyRight});
  EXPECT_EQ("StartSound(1002,1,1)", FakeLog("StartSound")) << "the new song's preview";
  Frame();
  Frame({KeyEnter});
  ASSERT_EQ(ScenePlay, SceneId);
  EXPECT_EQ("StopSound(1002)", FakeLog("StopSound"));
  EXPECT_EQ(5, PlayLevel);

  // The play: the sound starts once more than 200 ms have passed, the Advanced note (0.5 s,
  // lane 5) falls, and Space in its PERFECT window grades it.
  int frames = 0;
  while (!MusicStarted && frames < 100) {
    Frame();
    ++frames;
  }
  ASSERT_TRUE(MusicStarted);
  EXPECT_EQ("StartSound(1002,1,1)", FakeLog("StartSound"));
  while (PlayState.NewestNote < 0) Frame();
  for (int k = 1; k < 94; ++k) Frame();
  Frame({57});
  EXPECT_EQ(1, PlayState.PerfectCount);
  EXPECT_EQ(1000000, PlayState.Score);

  FakeSetSoundState(BetaSound, 0);
  Frame({KeyEnter});  // the song ends; Enter is down in that frame already
  EXPECT_EQ(SceneResult, SceneId);
  Frame({KeyEnter});  // held into the result screen: nothing
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_NE(std::string::npos, FakeLog().find("DrawImage(300,80,22,1)")) << "rank S";
  Frame();
  Frame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId);
  EXPECT_TRUE(AwaitingFirstPlayFrame);
  Frame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId);
  EXPECT_EQ(1, SongCursor);
  EXPECT_EQ(Advanced, DifficultyCursor);
  EXPECT_EQ("StartSound(1002,1,1)", FakeLog("StartSound")) << "the preview starts again";
}

}  // namespace
