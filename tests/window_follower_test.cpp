// The window's shape between the recording platform and a real settings file in a temporary
// folder: opened as it was left, written once it settles and never during a play, written at
// shutdown, and a file nobody changed left as it was.
#include "app/window_follower.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/frame_loop.h"
#include "app/frame_pacer.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "settings/settings.h"
#include "tests/game_state_reset.h"
#include "tests/temp_game_folder.h"
#include "tests/temp_settings_home.h"

namespace fs = std::filesystem;

namespace {

// Drives the window follower by moving the fake clock and reshaping the fake window, then looks at
// the settings file on disk. The fixture's temporary folders are in place before a test body runs,
// so StartUp finds only a settings file the test has written itself. Most tests go through
// StartUp, Reshape and FollowAt, and read the result back with ReadBack.
class WindowFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
  }

  // The folder comes first because ofstream creates none. The temporary stream closes at the end
  // of its statement, so the bytes are on file before the game starts.
  void WriteSettingsFile(const std::string& bytes) {
    fs::create_directories(Config + "/korundel");
    std::ofstream(File, std::ios::binary) << bytes;
  }

  // A missing file gives an empty string, the same as an empty file; tests that care about the
  // difference ask fs::exists.
  std::string SettingsFileBytes() const {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Reads into fresh Settings, so the answer comes from the file and not from what the game holds
  // in PlayerSettings.
  WindowSettings ReadBack() const {
    Settings read;
    ReadSettings(File, read);
    return read.Window;
  }

  // The player makes the window this shape, at this moment.
  static void Reshape(int width, int height, int fullscreen, int ms) {
    // The fields not set here keep their defaults. The clock is moved before the window is shaped,
    // so the change happens at ms.
    WindowShape shape;
    shape.Width = width;
    shape.Height = height;
    shape.Fullscreen = fullscreen;
    FakeSetClock(ms);
    FakeShapeWindow(shape);
  }

  // Frames at the given moment, with the platform's clock there.
  static void FollowAt(int ms) {
    FakeSetClock(ms);
    FollowWindowShape();
  }

  // The order of these members matters: Home is named after Game's path, and Config and File come
  // from Home. They are destroyed in reverse, so the environment variable is restored before the
  // game folder goes. Home's folder lies beside Game's, not inside it.
  TempGameFolder Game;
  TempSettingsHome Home{Game.path().string()};
  const std::string Config = Home.folder();
  const std::string File = Home.file();
};

// The logged arguments are width, height, maximised, fullscreen and sharp scaling. A size of 0 by
// 0 opens as 320 by 240, 100000 is cut to 16384, and a file with no readable settings opens at 640
// by 480.
TEST_F(WindowFollowerTest, OpensAsLastLeftAndClampsWhatNoWindowCanBe) {
  const struct {
    const char* Name;
    const char* File;
    const char* Opens;
  } cases[] = {
      {"remembered", "[window]\nwidth = 1280\nheight = 960\nfullscreen = true\nscaling = sharp\n",
       "SetWindowShape(1280,960,0,1,1)"},
      {"maximised", "[window]\nwidth = 800\nheight = 600\nmaximised = yes\n",
       "SetWindowShape(800,600,1,0,0)"},
      {"zero", "[window]\nwidth = 0\nheight = 0\n", "SetWindowShape(320,240,0,0,0)"},
      {"huge", "[window]\nwidth = 100000\nheight = 100000\n", "SetWindowShape(16384,16384,0,0,0)"},
      {"garbage", "\x7f" "ELF\x01\x02\x03 not settings [[[", "SetWindowShape(640,480,0,0,0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteSettingsFile(c.File);
    // Each row needs a clean platform, since the log is compared with a single SetWindowShape
    // call.
    FakeReset();
    testing::internal::CaptureStderr();
    StartUp();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.Opens, FakeLog("SetWindowShape"));
  }
}

TEST_F(WindowFollowerTest, AReshapedWindowIsWrittenOnceItSettles) {
  StartUp();
  Reshape(1000, 700, 0, 10000);
  Reshape(1280, 960, 0, 10100);  // still being dragged
  FollowAt(10100);
  // One millisecond short of settling, counted from the second shape. A wait counted from the
  // first shape, at 10000, would have ended 99 ms earlier and left a file here.
  FollowAt(10100 + WindowSettleMilliseconds - 1);
  EXPECT_FALSE(fs::exists(File));
  FollowAt(10100 + WindowSettleMilliseconds);
  const WindowSettings written = ReadBack();
  EXPECT_EQ(1280, written.Width);
  EXPECT_EQ(960, written.Height);
  EXPECT_FALSE(written.Fullscreen);
  // F11: fullscreen, the window's own size kept for the way back.
  Reshape(1280, 960, 1, 20000);
  FollowAt(20000);
  FollowAt(20000 + WindowSettleMilliseconds);
  EXPECT_TRUE(ReadBack().Fullscreen);
  EXPECT_EQ(1280, ReadBack().Width);
}

TEST_F(WindowFollowerTest, APlayNeverWaitsForTheDiskItsShapeIsWrittenAfter) {
  StartUp();
  // The scene is set by hand, with no song prepared: the follower is called directly and no frame
  // of the play runs.
  SceneId = ScenePlay;
  Reshape(1920, 1080, 1, 1000);
  for (int ms = 1000; ms <= 60000; ms += 1000) FollowAt(ms);
  EXPECT_FALSE(fs::exists(File));
  SceneId = SceneResult;
  // One call outside the play is enough, as the shape has stood unchanged since 1000.
  FollowAt(61000);
  EXPECT_TRUE(ReadBack().Fullscreen);
}

TEST_F(WindowFollowerTest, ShutdownWritesWhatHasNotSettledYet) {
  StartUp();
  Reshape(900, 675, 0, 0);
  // The loop ends after three pumps, leaving the write to ShutDown.
  FakeSetCloseAfterPumps(3);
  RunFrameLoop();
  ShutDown();
  EXPECT_EQ(900, ReadBack().Width);
  EXPECT_EQ(675, ReadBack().Height);
}

TEST_F(WindowFollowerTest, AFileNobodyChangedIsNeverRewritten) {
  // Broken on purpose, so that writing the parsed settings back would change the bytes and show in
  // the comparison below.
  const std::string damaged = "[window\nwidth = = 3\n\x01\x02";
  WriteSettingsFile(damaged);
  FakeSetCloseAfterPumps(30);
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, RunGame());
  const std::string said = testing::internal::GetCapturedStderr();
  // Exactly one line on stderr: the damage is reported, but not again during the run.
  EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
  EXPECT_EQ(damaged, SettingsFileBytes());
}

TEST_F(WindowFollowerTest, AnUnwritableFolderIsToldOnceAndTheGameGoesOn) {
  // A file where the settings folder should be.
  std::ofstream(Config, std::ios::binary) << "not a folder";
  // A plain file in the folder's place makes the save fail even for root, whom permission bits
  // wouldn't stop.
  testing::internal::CaptureStderr();
  StartUp();
  Reshape(800, 600, 0, 1000);
  FollowAt(1000);
  FollowAt(1000 + WindowSettleMilliseconds);
  // A second settled shape and the shutdown are two more occasions to complain, yet the message
  // count must stay at one.
  Reshape(1024, 768, 0, 5000);
  FollowAt(5000);
  FollowAt(5000 + WindowSettleMilliseconds);
  KeepWindowShapeAtShutDown();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
  EXPECT_NE(std::string::npos, said.find("settings can't be saved")) << said;
  // The shape is still kept in memory when it can't be saved.
  EXPECT_EQ(1024, PlayerSettings.Window.Width);
  fs::remove(Config);
}

}  // namespace
