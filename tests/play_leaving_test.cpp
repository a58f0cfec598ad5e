// Leaving and retrying a play: Backspace back to song select and F2 from the first frame again,
// neither play kept in the records, the play options changed in it still written; the result
// screen's F2; a replay that neither key changes but as it always has.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "records/records_keeper.h"
#include "scenes/play_input.h"
#include "scenes/play_option_keys.h"
#include "scenes/play_records.h"
#include "scenes/play_timing.h"
#include "tests/play_fixture.h"
#include "tests/temp_records_home.h"
#include "tests/temp_settings_home.h"

namespace {

constexpr int KeyS = 31, KeyD = 32;  // lanes 1 and 2

class PlayLeavingTest : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    StartPlayRecords();
    WaitForRecords();
  }

  // Notes in lanes 1 and 2 at 0.1 and 0.3 s: PERFECT at their middles, play frames 101 and 113.
  void TwoNotes() { Chart({{0.1, 1}, {0.3, 2}}); }

  // Screen frames of the play that runs until its play frame until has run or it has ended, the
  // lanes pressed in the play frames given, its sound playing until play frame end.
  void PlayFor(int until, std::initializer_list<std::pair<int, int>> presses, int end = 1000) {
    while (SceneId == ScenePlay && PlayFrame < until) {
      const int frame = PlayFrame + 1;
      std::vector<int> keys;
      for (const auto& [at, key] : presses)
        if (at == frame) keys.push_back(key);
      if (MusicStarted) FakeSetSoundState(SongSound, frame < end ? 1 : 0);
      ScreenFrame(keys);
    }
  }

  static int Best() {
    WaitForRecords();
    return KnownBestScore(SongChartKey(0, Basic));
  }

  TempRecordsHome Home;
};

TEST_F(PlayLeavingTest, BackspaceLeavesThePlayKeptNowhereItsOptionsStillWritten) {
  TempSettingsHome settings(std::filesystem::temp_directory_path() / ("korundel-leaving-" + std::to_string(getpid())));
  LoadPlayerSettings();
  TwoNotes();
  PlayFor(101, {{101, KeyS}});
  ASSERT_EQ(1, PlayState.PerfectCount);
  ScreenFrame({KeyUp});  // 1.25x
  ScreenFrame({KeyBackspace});
  EXPECT_EQ(SceneSelect, SceneId);
  EXPECT_NE("", FakeLog("StopSound(1001)"));
  EXPECT_TRUE(AwaitingFirstPlayFrame);
  EXPECT_FALSE(MusicStarted);
  EXPECT_EQ(0, LastPlay.SaveTicket);
  KeepChangedPlayOptions();  // as the frame loop does after every frame
  std::stringstream file;
  file << std::ifstream(settings.file()).rdbuf();
  EXPECT_NE(std::string::npos, file.str().find("speed = 1.25")) << file.str();
  ScreenFrame();
  EXPECT_EQ(SceneSelect, SceneId) << "the Backspace held on watches no best";
  EXPECT_EQ(-1, Best());
}

TEST_F(PlayLeavingTest, F2StartsTheSameChartAgainFromItsFirstFrameAndKeepsOnlyTheEndedPlay) {
  TwoNotes();
  PlayFor(120, {{101, KeyS}, {113, KeyD}});  // every note PERFECT
  ASSERT_EQ(1000000, PlayState.Score);
  ASSERT_TRUE(MusicStarted);
  ScreenFrame({KeyF2});
  EXPECT_EQ(ScenePlay, SceneId);
  EXPECT_NE("", FakeLog("StopSound(1001)"));
  EXPECT_EQ(0, PlayState.Score + PlayState.PerfectCount + PlayState.MaxCombo + PlayState.NewestNote + 1);
  EXPECT_EQ(0, PlayTiming.HitCount);
  EXPECT_TRUE(RecordedLaneEvents().empty());

  // From its first frame: the sound from its start once its delay has passed, the notes spawned
  // anew; the F2 still held does nothing more.
  FakeSetSoundState(SongSound, 0);
  ScreenFrame({KeyF2});
  EXPECT_EQ(1, PlayFrame);
  EXPECT_EQ(-1, PlayState.NewestNote);
  ScreenFrame();
  EXPECT_EQ("StartSound(1001,1,1)", FakeLog("StartSound"));
  PlayFor(200, {{99, KeyS}}, 130);  // 2: a GOOD and a miss
  ASSERT_EQ(SceneResult, SceneId);
  EXPECT_EQ(350000, PlayState.Score);
  EXPECT_EQ(-1, LastPlay.BestBefore) << "the play left by F2 was never kept";
  EXPECT_EQ(350000, Best());
}

TEST_F(PlayLeavingTest, TheResultsF2PlaysAgainAndAReplayTakesNeitherKey) {
  TwoNotes();
  PlayFor(200, {{101, KeyS}}, 130);
  ASSERT_EQ(SceneResult, SceneId);
  const int ticket = LastPlay.SaveTicket;
  ASSERT_NE(0, ticket);

  // Watching it again: F2 and the lanes change nothing, Backspace ends the replay as ever.
  ScreenFrame({KeyBackspace});
  ASSERT_TRUE(Replaying());
  ScreenFrame({KeyF2});
  EXPECT_TRUE(Replaying());
  EXPECT_EQ(1, PlayFrame);
  ScreenFrame({KeyBackspace});
  EXPECT_EQ(SceneResult, SceneId);

  ScreenFrame({KeyF2});
  EXPECT_EQ(ScenePlay, SceneId);
  EXPECT_FALSE(Replaying());
  EXPECT_EQ(0, PlayState.Score + PlayState.PerfectCount + PlayTiming.HitCount);
  ScreenFrame();
  EXPECT_EQ(1, PlayFrame);
  PlayFor(50, {});
  ScreenFrame({KeyBackspace});
  EXPECT_EQ(SceneSelect, SceneId);
  EXPECT_EQ(ticket, LastPlay.SaveTicket);
  EXPECT_EQ(500000, Best());
}

}  // namespace
