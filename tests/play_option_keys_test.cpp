// The play options' keys through the real frame loop, with a settings file of the test's own:
// F5, F6 and F7 on song select, Up, Down, F1, Left and Right in a play, what each shows for a moment,
// and when the file is written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/frame_loop.h"
#include "platform/fake/fake_platform.h"
#include "scenes/game_state.h"
#include "scenes/play_option_keys.h"
#include "scenes/play_state.h"
#include "settings/settings.h"
#include "tests/game_state_reset.h"
#include "tests/temp_game_folder.h"
#include "tests/temp_settings_home.h"

namespace {

// Each test starts on song select with one small chart and default options. Key presses go through
// RunFrame, and results are checked in three places: the global PlayerSettings, the calls the
// platform logged and the text of the settings file.
class PlayOptionKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TempGameFolder::Write("txt/a.txt", "Alpha\n1 2 3\n0\nBASIC\n3,1\nADVANCED\n0,2\nEXTREME\n0,3\n");
    ResetGameState();
    FakeSetClock(1000);
    StartUp();
    Frame();
    // Enter leaves the opening screen. The empty frame after it lets the key go, so a later Enter
    // counts as a new press.
    Frame({KeyEnter});
    Frame();
    ASSERT_EQ(SceneSelect, SceneId);
  }
  // PlayerSettings is global, so options changed here would otherwise carry over into the next
  // test in the same binary.
  void TearDown() override { PlayerSettings = Settings(); }

  // One frame of the real loop with these keys down; the pacer's sleeps move the clock.
  void Frame(std::initializer_list<int> keysDown = {}) {
    FakeReleaseAllKeys();
    for (int k : keysDown) FakeSetKey(k, true);
    // The log is emptied before the frame runs, so FakeLog afterwards answers for the last frame
    // alone.
    FakeClearLog();
    ASSERT_TRUE(RunFrame());
  }
  // The second frame, without the key, ends the hold, so two calls in a row are two presses. It
  // also means a log check after Press sees the frame following the press, which proves the text
  // stays on screen.
  void Press(int key) {
    Frame({key});
    Frame();
  }

  // The settings file's lines of the speed, the covers and the lift, "speed = 1 | cover_top = 0 |
  // ..."; "" without a file.
  std::string PlayLines() const {
    std::ifstream in(Home.file());
    std::string line, lines;
    bool inPlay = false;
    while (std::getline(in, line)) {
      const bool moved = line.rfind("speed", 0) == 0 || line.rfind("cover", 0) == 0 || line.rfind("lift", 0) == 0;
      // A header switches collecting on or off, so a key of the same name in another section isn't
      // picked up. The rfind calls with position 0 are prefix tests; "cover" takes both cover_top
      // and cover_bottom.
      if (line.rfind('[', 0) == 0) inPlay = line == "[play]";
      else if (inPlay && moved) lines += (lines.empty() ? "" : " | ") + line;
    }
    return lines;
  }

  TempGameFolder Folder;
  // Built from Folder's path, so it must stay declared after Folder: members are constructed in
  // the order of declaration.
  TempSettingsHome Home{Folder.path().string()};
};

TEST_F(PlayOptionKeysTest, F5AndF6ChangeTheSpeedOnSongSelectAndItIsWrittenAtOnce) {
  EXPECT_EQ("", FakeLog("DrawTextWithFont(340,399")) << "the defaults: the screen as it always was";
  Press(KeyF6);
  Press(KeyF6);
  // Two steps of a quarter from 1x give 1.5x. The time shrinks in proportion: 1567 ms at 1x, about
  // 1567 / 1.5 = 1044 ms here.
  EXPECT_EQ("DrawTextWithFont(340,399,SPEED 1.5x  1044 ms,FFFFFF,2005,0,0)", FakeLog("DrawTextWithFont(340,399"));
  EXPECT_EQ("speed = 1.5 | cover_top = 0 | cover_bottom = 0 | lift = 0", PlayLines());
  // Five presses take the speed from 6 quarters down to 1; the other five must leave it at the
  // minimum.
  for (int i = 0; i < 10; ++i) Press(KeyF5);
  EXPECT_EQ(MinSpeedQuarters, PlayerSettings.Play.SpeedQuarters);
  EXPECT_EQ("speed = 0.25 | cover_top = 0 | cover_bottom = 0 | lift = 0", PlayLines());
  for (int i = 0; i < 3; ++i) Press(KeyF6);
  // Back at 1x the line shows for a moment, then the screen is as it always was.
  EXPECT_NE("", FakeLog("DrawTextWithFont(340,399"));
  for (int i = 0; i < 130; ++i) Frame();
  EXPECT_EQ("", FakeLog("DrawTextWithFont(340,399"));
}

TEST_F(PlayOptionKeysTest, F7StepsTheLaneOrderOnSongSelectWrittenAtOnceAndTheNextPlayTakesIt) {
  const auto lanesLine = [&] {
    std::ifstream in(Home.file());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("lanes", 0) == 0) return line;
    return std::string();
  };
  // F7 goes round the orders and back to off, one press a row. Off is named as well just after its
  // press, though it isn't shown later.
  const struct {
    LaneOrder Order;
    const char* Line;
    const char* File;
  } steps[] = {
      {LaneOrder::Mirror, "SPEED 1x  1567 ms  MIRROR", "lanes = mirror"},
      {LaneOrder::Random, "SPEED 1x  1567 ms  RANDOM", "lanes = random"},
      {LaneOrder::SRandom, "SPEED 1x  1567 ms  S-RANDOM", "lanes = s-random"},
      {LaneOrder::Off, "SPEED 1x  1567 ms  LANES OFF", "lanes = off"},
  };
  for (const auto& step : steps) {
    Press(KeyF7);
    EXPECT_EQ(step.Order, PlayerSettings.Play.Lanes);
    EXPECT_EQ(std::string("DrawTextWithFont(340,399,") + step.Line + ",FFFFFF,2005,0,0)",
              FakeLog("DrawTextWithFont(340,399"));
    EXPECT_EQ(step.File, lanesLine());
  }
  for (int i = 0; i < 130; ++i) Frame();
  EXPECT_EQ("", FakeLog("DrawTextWithFont(340,399")) << "off: the screen as it always was";
  Press(KeyF7);
  for (int i = 0; i < 130; ++i) Frame();
  EXPECT_EQ("DrawTextWithFont(340,399,SPEED 1x  1567 ms  MIRROR,FFFFFF,2005,0,0)", FakeLog("DrawTextWithFont(340,399"))
      << "shown while not off";
  // Frame rather than Press, so that the play's state is looked at in the very frame that started
  // it.
  Frame({KeyEnter});
  ASSERT_EQ(ScenePlay, SceneId);
  EXPECT_EQ((LaneChoice{LaneOrder::Mirror, 0}), PlayState.Lanes);
}

TEST_F(PlayOptionKeysTest, KeysInAPlayChangeWhatIsDrawnAndAreWrittenOnceItIsOver) {
  Frame({KeyEnter});
  ASSERT_EQ(ScenePlay, SceneId);
  // Read before any option key, so the later comparison holds whether or not a file exists at this
  // point.
  const std::string before = PlayLines();
  Press(KeyUp);
  EXPECT_EQ(5, PlayerSettings.Play.SpeedQuarters);
  EXPECT_EQ("DrawTextWithFont(430,273,SPEED 1.25x  1253 ms,FFFFFF,2005,0,0)", FakeLog("DrawTextWithFont(430,273"));
  Press(KeyF1);
  EXPECT_EQ("DrawTextWithFont(430,273,TOP COVER 0  1253 ms,FFFFFF,2005,0,0)", FakeLog("DrawTextWithFont(430,273"))
      << "F1 first says what Left and Right move";
  for (int i = 0; i < 3; ++i) Press(KeyRight);
  Press(KeyLeft);
  // Three steps right and one left leave two steps of 5 pixels. At 1.25x a note falls 5 pixels a
  // frame, so 10 covered pixels hide it for 2 frames, about 33 ms: 1253 becomes 1220.
  EXPECT_EQ("DrawTextWithFont(430,273,TOP COVER 10  1220 ms,FFFFFF,2005,0,0)", FakeLog("DrawTextWithFont(430,273"));
  EXPECT_EQ("DrawBox(12,0,409,10," + std::to_string(0x151033) + ")", FakeLog("DrawBox(12,0,"));
  // F1 twice more moves on from the top cover, past the bottom cover, to the lift. The bottom
  // cover staying 0 below shows that it was passed over.
  Press(KeyF1);
  Press(KeyF1);
  // Held without a release, unlike Press, for just long enough to get two repeats after the first
  // step: 3 steps of 5 pixels, a lift of 15.
  for (int i = 0; i < KeyRepeatAfter + KeyRepeatEvery; ++i) Frame({KeyRight});
  EXPECT_EQ(3 * CoverStep, PlayerSettings.Play.Lift) << "a press and two repeats";
  EXPECT_EQ(0, PlayerSettings.Play.CoverBottom);
  Press(KeyDown);
  Press(KeyDown);
  EXPECT_EQ(3, PlayerSettings.Play.SpeedQuarters);
  EXPECT_EQ(before, PlayLines()) << "never written during a play";
  // The line goes although speed, cover and lift are all off their defaults; on song select, a
  // changed option keeps its line.
  for (int i = 0; i < 130; ++i) Frame();
  EXPECT_EQ("", FakeLog("DrawTextWithFont(430,273")) << "shown for a moment";
  EXPECT_EQ(0, PlayState.PerfectCount + PlayState.GoodCount) << "no lane key pressed";

  // The song's sound reported as stopped ends the play. One frame must be enough both to reach the
  // result and to write the options held back until now.
  FakeSetSoundState(1001, 0);
  Frame();
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_EQ("speed = 0.75 | cover_top = 10 | cover_bottom = 0 | lift = 15", PlayLines());
}

TEST_F(PlayOptionKeysTest, ChangesInAPlayTheGameQuitsAreWrittenAsItEnds) {
  Frame({KeyEnter});
  ASSERT_EQ(ScenePlay, SceneId);
  Press(KeyUp);
  // Done by hand because Frame asserts that RunFrame returns true, and here it has to return
  // false.
  FakeReleaseAllKeys();
  FakeSetKey(KeyEsc, true);
  EXPECT_FALSE(RunFrame()) << "Esc still quits";
  // The play never reached its result, so the changed speed is still unwritten when the loop
  // stops; the file is read only after ShutDown.
  ShutDown();
  EXPECT_EQ("speed = 1.25 | cover_top = 0 | cover_bottom = 0 | lift = 0", PlayLines());
}

}  // namespace
