// The options screen on the recording platform, through the real frame loop and a real settings
// file in a temporary folder: opening it from the title, binding lanes to keys and pad buttons
// (and the refusals), the offset, the window entries, and every change written at once.
#include "scenes/options_scene.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/frame_pacer.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/calibration_scene.h"
#include "scenes/controls_in_use.h"
#include "scenes/game_state.h"
#include "scenes/judgement.h"
#include "settings/settings.h"
#include "tests/options_fixture.h"
#include "tests/temp_game_folder.h"
#include "tests/temp_settings_home.h"

namespace {

class OptionsTest : public OptionsFixture {};

TEST_F(OptionsTest, F1OnTheTitleOpensItAndF1OrBackspaceGoBack) {
  for (int back : {KeyF1, KeyBackspace}) {
    Frame({KeyF1});
    EXPECT_EQ(SceneOptions, SceneId);
    Frame();
    EXPECT_EQ(back == KeyF1 ? "LoadImageFile(img/big/options.png,0)=26" : "", FakeLog("LoadImageFile"))
        << "the background loads when the screen first shows";
    EXPECT_NE(std::string::npos, FakeLog("DrawFormatWithFont").find("Lane 1"));
    EXPECT_NE(std::string::npos, FakeLog("DrawFormatWithFont(300,304").find("fake 44100 Hz, buffer 12 ms"))
        << "what the sound goes through, right of the offset";
    EXPECT_EQ(0, OptionCursor());
    Press(back);
    EXPECT_EQ(SceneTitle, SceneId);
  }
  OpenOptionsFromTitle();
  EXPECT_FALSE(Frame({KeyEsc})) << "Esc still ends the game";
}

// Right of the calibration's row: what the sound server says it adds, asked again each time the
// screen opens.
TEST_F(OptionsTest, TheSoundServersLatencyShowsWhereTheServerWasAsked) {
  const struct {
    const char* Name;
    int Status;  // what GetSoundServerLatency returns
    const char* Line;
  } cases[] = {
      {"reported", 0, "server: 9 ms"},
      {"asked, no figure", -2, "server: no figure"},
      {"no server to ask", -1, ""},
      {"still asking", 1, ""},
  };
  for (const auto& c : cases) {
    FakeSetSoundServerLatency(c.Status, 8600);
    const std::string status = std::to_string(c.Status);
    OpenOptionsFromTitle();
    EXPECT_EQ("GetSoundServerLatency(1)=" + status, FakeLog("GetSoundServerLatency")) << c.Name << ": asked again";
    Frame();
    EXPECT_EQ("GetSoundServerLatency(0)=" + status, FakeLog("GetSoundServerLatency")) << c.Name;
    const std::string line = FakeLog("DrawFormatWithFont(490,328");
    if (*c.Line) EXPECT_NE(std::string::npos, line.find(c.Line)) << c.Name << ": " << line;
    else EXPECT_EQ("", line) << c.Name;
    Press(KeyF1);
  }
}

TEST_F(OptionsTest, ALaneTakesTheNextKeyPressedAndRefusesAnotherLanesKey) {
  OpenOptionsFromTitle();
  MoveTo(OptionLane1 + 2);
  Press(KeyEnter);
  EXPECT_EQ(3, OptionLaneWaiting());
  Press(KeyA);
  EXPECT_EQ(0, OptionLaneWaiting());
  EXPECT_EQ(KeyA, LaneKey[2]);
  EXPECT_EQ("lane3 = A, pad left, button 3", FileLine("lane3")) << "written at once";
  EXPECT_EQ(std::vector<int>({KeyA, KeyLeft}), FakeButtonKeys(PadLeft)) << "the pad follows";

  // Lane 4 can't have A: the screen says so and waits on; Backspace leaves it as it was.
  Press(KeyDown);
  Press(KeyEnter);
  Press(KeyA);
  EXPECT_EQ("A is lane 3's key (Backspace: keep lane 4 as it is)", OptionMessage());
  EXPECT_EQ(4, OptionLaneWaiting());
  Press(KeyEnter);
  EXPECT_EQ("Enter is the game's own key (Backspace: keep lane 4 as it is)", OptionMessage());
  Press(KeyBackspace);
  EXPECT_EQ(0, OptionLaneWaiting());
  EXPECT_EQ(SceneOptions, SceneId) << "Backspace ended the wait, not the screen";
  EXPECT_EQ(0x22, LaneKey[3]);

  // The next start plays with A in lane 3.
  PlayerSettings = Settings();
  UseControls(PlayerSettings.Controls);
  FakeReset();
  StartUp();
  EXPECT_EQ(KeyA, LaneKey[2]);
}

TEST_F(OptionsTest, AKeyHeldWhenTheWaitBeginsIsNoPress) {
  OpenOptionsFromTitle();
  Frame({KeyQ});
  Frame({KeyQ, KeyEnter});
  Frame({KeyQ});
  Frame({KeyQ});
  EXPECT_EQ(1, OptionLaneWaiting()) << "Q was down before";
  Frame();
  Press(KeyW);
  EXPECT_EQ(KeyW, LaneKey[0]);
}

TEST_F(OptionsTest, APadButtonBindsAsAButtonAndThenPressesTheLanesKey) {
  OpenOptionsFromTitle();
  Press(KeyEnter);
  // The D-pad's down presses the Down arrow too: while lane 1 waits it is a button.
  Frame({}, {PadDown});
  Frame();
  EXPECT_EQ(0, OptionCursor());
  EXPECT_EQ("lane1 = S, pad down, button 1", FileLine("lane1"));
  EXPECT_EQ(std::vector<int>({KeyS, KeyDown}), FakeButtonKeys(PadDown));
  // Another lane's button is refused; a controller's button joins the pad's.
  MoveTo(OptionLane1 + 1);
  Frame({KeyEnter}, {PadRight});  // held from before the wait: not a press
  Frame({}, {PadRight});
  EXPECT_EQ(2, OptionLaneWaiting());
  Frame();
  Frame({}, {PadRight});
  EXPECT_EQ("pad right is lane 5's button (Backspace: keep lane 2 as it is)", OptionMessage());
  Frame();
  Frame({}, {ControllerButton(12)});
  EXPECT_EQ("lane2 = D, button 12, pad L1", FileLine("lane2"));
  // In a play the button reads as the lane's key.
  Frame();
  Frame({}, {ControllerButton(12)});
  EXPECT_EQ(1, KeyHoldTable[KeyD]);
}

TEST_F(OptionsTest, TheOffsetStepsWithRepeatsAndIsWrittenWhenTheKeyIsLetGo) {
  OpenOptionsFromTitle();
  MoveTo(OptionSoundOffset);
  Press(KeyRight);
  EXPECT_EQ(1, PlayerSettings.Controls.SoundOffset);
  EXPECT_EQ("offset = 1", FileLine("offset"));
  // Held for 40 frames: a step at once, then every third frame from the 30th.
  for (int frame = 0; frame < 40; ++frame) Frame({KeyRight});
  EXPECT_EQ(1 + 5, PlayerSettings.Controls.SoundOffset);
  EXPECT_EQ("offset = 1", FileLine("offset")) << "not while the key is held";
  Frame();
  EXPECT_EQ("offset = 6", FileLine("offset"));
  PlayerSettings.Controls.SoundOffset = MinSoundOffset + 1;
  Press(KeyLeft);
  Press(KeyLeft);
  EXPECT_EQ(MinSoundOffset, PlayerSettings.Controls.SoundOffset);
}

TEST_F(OptionsTest, ThePlayOptionsHaveAPageOfTheirOwnWrittenWhenTheKeyIsLetGo) {
  OpenOptionsFromTitle();
  Frame();
  EXPECT_EQ(std::string::npos, FakeLog("DrawFormatWithFont").find("Speed")) << "not on the first page";
  Press(KeyUp);
  EXPECT_EQ(OptionPacemaker, OptionCursor()) << "Up from the first entry: the last, on the second page";
  Press(KeyPageUp);
  EXPECT_EQ(OptionLane1, OptionCursor());
  Press(KeyPageDown);
  EXPECT_EQ(OptionSpeed, OptionCursor());
  EXPECT_NE(std::string::npos, FakeLog("DrawFormatWithFont(200,84,").find(",1x)")) << FakeLog("DrawFormatWithFont");
  EXPECT_EQ(std::string::npos, FakeLog("DrawFormatWithFont").find("Lane 1")) << "nor the lanes on the second";
  Frame({KeyRight});
  EXPECT_EQ("", FileLine("speed")) << "not while the key is held";
  Frame();
  EXPECT_EQ("speed = 1.25", FileLine("speed"));
  EXPECT_NE(std::string::npos, FakeLog("DrawFormatWithFont(44,288,").find("A note is seen for 1253 ms."));
  Press(KeyDown);
  for (int frame = 0; frame < 40; ++frame) Frame({KeyRight});  // a step at once, then 4 repeats
  Frame();
  EXPECT_EQ("cover_top = 25", FileLine("cover_top"));
  Press(KeyDown);
  Press(KeyDown);
  PlayerSettings.Play.Lift = MaxLift - 2;
  Press(KeyRight);
  EXPECT_EQ("lift = 300", FileLine("lift"));
  Press(KeyLeft);
  EXPECT_EQ("lift = 295", FileLine("lift"));
  EXPECT_EQ(0, PlayerSettings.Play.CoverBottom);
  // The named options go round their names, either way.
  Press(KeyDown);
  Press(KeyLeft);
  EXPECT_EQ("lanes = s-random", FileLine("lanes"));
  Press(KeyRight);
  Press(KeyRight);
  EXPECT_EQ("lanes = mirror", FileLine("lanes"));
  Press(KeyDown);
  Press(KeyEnter);
  EXPECT_EQ("early_late = on", FileLine("early_late"));
  Press(KeyDown);
  Press(KeyDown);
  Press(KeyLeft);
  EXPECT_EQ("pacemaker = B", FileLine("pacemaker"));
}

TEST_F(OptionsTest, ScalingAndFullscreenChangeTheWindowAtOnce) {
  OpenOptionsFromTitle();
  MoveTo(OptionScaling);
  Frame({KeyEnter});
  EXPECT_EQ("SetWindowShape(640,480,0,0,1)", FakeLog("SetWindowShape"));
  EXPECT_EQ("scaling = sharp", FileLine("scaling"));
  Frame();
  MoveTo(OptionFullscreen);
  Frame({KeyRight});
  EXPECT_EQ("SetWindowShape(640,480,0,1,1)", FakeLog("SetWindowShape"));
  EXPECT_EQ("fullscreen = true", FileLine("fullscreen"));
}

TEST_F(OptionsTest, DefaultControlsPutEveryLaneBackAndKeepTheOffset) {
  OpenOptionsFromTitle();
  Press(KeyEnter);
  Press(KeyA);
  PlayerSettings.Controls.SoundOffset = 25;
  MoveTo(OptionDefaultControls);
  Press(KeyEnter);
  EXPECT_EQ(KeyS, LaneKey[0]);
  EXPECT_EQ("lane1 = S, pad L2, button 1", FileLine("lane1"));
  EXPECT_EQ("offset = 25", FileLine("offset"));
}

// A settings file the game can't read is never written over: the first save sets it aside, once,
// and the screen says where it is kept for the rest of the run.
TEST_F(OptionsTest, AFileItCantReadIsSetAsideAtTheFirstSaveAndTheScreenSaysWhere) {
  const std::string damaged = "[window\nwidth = 800\n";
  const std::string folder = Home.folder() + "/korundel";
  std::filesystem::create_directories(folder);
  std::ofstream(File, std::ios::binary) << damaged;
  testing::internal::CaptureStderr();
  LoadPlayerSettings();
  OpenOptionsFromTitle();
  Frame();
  EXPECT_EQ("", FakeLog("DrawTextWithFont(44,446")) << "nothing set aside before a save";
  MoveTo(OptionScaling);
  Press(KeyEnter);
  MoveTo(OptionFullscreen);
  Press(KeyEnter);
  const std::string said = testing::internal::GetCapturedStderr();

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(2u, names.size());
  const std::string& aside = names[1];
  ASSERT_EQ(0u, aside.find("settings.ini.damaged-")) << aside;
  std::ifstream kept(folder + "/" + aside, std::ios::binary);
  EXPECT_EQ(damaged, std::string(std::istreambuf_iterator<char>(kept), {}));
  EXPECT_EQ("scaling = sharp", FileLine("scaling"));
  EXPECT_EQ("fullscreen = true", FileLine("fullscreen"));
  // The line read at start-up, and the one of setting it aside.
  EXPECT_EQ(2, std::count(said.begin(), said.end(), '\n')) << said;
  EXPECT_NE(std::string::npos, said.find("is set aside as " + folder + "/" + aside)) << said;

  const std::string shown = "DrawTextWithFont(44,446,Unreadable settings file kept as " + aside;
  EXPECT_EQ(0u, FakeLog("DrawTextWithFont(44,446").find(shown)) << FakeLog("DrawTextWithFont");
  Press(KeyF1);
  OpenOptionsFromTitle();
  Frame();
  EXPECT_EQ(0u, FakeLog("DrawTextWithFont(44,446").find(shown)) << "when the screen opens again";
}

}  // namespace
