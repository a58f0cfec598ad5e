// The options screen through the real frame loop on the recording platform, with a game folder
// and a settings home of the test's own: the fixture of the options and calibration tests.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>

#include "app/frame_loop.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/controls_in_use.h"
#include "scenes/game_state.h"
#include "scenes/options_scene.h"
#include "settings/settings.h"
#include "tests/game_state_reset.h"
#include "tests/temp_game_folder.h"
#include "tests/temp_settings_home.h"

constexpr int KeyA = 0x1E, KeyQ = 0x10, KeyW = 0x11, KeyS = 0x1F, KeyD = 0x20;

class OptionsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    StartUp();
  }

  void TearDown() override {
    PlayerSettings = Settings();
    UseControls(PlayerSettings.Controls);
  }

  // One frame with exactly these keys and buttons down; true while the game goes on.
  bool Frame(std::initializer_list<int> keys = {}, std::initializer_list<int> buttons = {}) {
    FakeReleaseAllKeys();
    for (int b = 0; b < ButtonCount; ++b) FakeSetButton(b, false);
    for (int k : keys) FakeSetKey(k, true);
    for (int b : buttons) FakeSetButton(b, true);
    FakeClearLog();
    return RunFrame();
  }

  // A key pressed and let go: two frames.
  void Press(int key) {
    Frame({key});
    Frame();
  }

  void OpenOptionsFromTitle() {
    Press(KeyF1);
    ASSERT_EQ(SceneOptions, SceneId);
  }

  void MoveTo(int entry) {
    while (OptionCursor() != entry) Press(KeyDown);
  }

  // The settings file's line of that key ("lane3 = A, pad left, button 3"), "" for none.
  std::string FileLine(const std::string& key) const {
    std::ifstream in(File);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key + " = ", 0) == 0) return line;
    return "";
  }

  TempGameFolder Game;
  TempSettingsHome Home{Game.path().string()};
  const std::string File = Home.file();
};
