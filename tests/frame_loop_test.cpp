// The program's shell on the recording platform: start-up order, the key hold counters, Esc and
// Enter in loading and title frames, the screen dispatch, and shutdown.
#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_pacer.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/title_fit.h"
#include "scenes/title_scene.h"
#include "songs/catalogue.h"
#include "tests/game_state_reset.h"
#include "tests/temp_game_folder.h"

namespace {

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    StartUp();
    FakeClearLog();
  }

  // One frame with exactly these keys down; true while the loop goes on.
  bool Frame(std::initializer_list<int> keysDown = {}) {
    FakeReleaseAllKeys();
    for (int k : keysDown) FakeSetKey(k, true);
    FakeClearLog();
    return RunFrame();
  }

  TempGameFolder Folder;

  bool TitleDrawn() {
    return FakeLog("DrawImage") ==
           "DrawImage(0,0," + std::to_string(ImageSet.TitleBackground) + ",1)";
  }
};

TEST(StartUpTest, ConfiguresThePlatformThenLoadsPicturesSongsAndFonts) {
  TempGameFolder folder;
  FakeReset();
  StartUp();
  const auto& calls = FakeCalls();
  ASSERT_GE(calls.size(), 7u);
  std::string first;
  for (int i = 0; i < 7; ++i) first += (i ? " " : "") + calls[i];
  // With no settings file the window opens as it always has: 640 x 480, smooth, in a window.
  EXPECT_EQ("ChangeWindowMode(1) SetWindowTitle(Korundel) SetWaitForRetrace(0) "
            "SetWindowShape(640,480,0,0,0) PlatformInit() SelectBackBuffer(-2) SetAsyncLoading(1)",
            first);
  EXPECT_EQ("LoadImageFile(img/big/title2.png,0)=1", calls[7]);
  // The font file is registered after the pictures (and the songs) and before the six fonts.
  size_t fontFile = 0;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind("AddPrivateFontFile", 0) == 0) fontFile = i;
  EXPECT_EQ("AddPrivateFontFile(wlcmaru20044u.ttf)=1", calls[fontFile]);
  EXPECT_EQ("LoadImageFile(img/little/c.png,0)=25", calls[31]);
  EXPECT_EQ(fontFile + 7, calls.size());
}

TEST_F(FrameLoopTest, KeyCountersCountHeldFramesAndResetOnRelease) {
  const int S = 31;
  Frame({S});
  EXPECT_EQ(1, KeyHoldTable[S]);
  Frame({S});
  Frame({S});
  EXPECT_EQ(3, KeyHoldTable[S]);
  Frame();
  EXPECT_EQ(0, KeyHoldTable[S]);
  Frame({S});
  EXPECT_EQ(1, KeyHoldTable[S]);
}

TEST_F(FrameLoopTest, EscPressEndsTheFrameUnpacedAndUnpresented) {
  Frame();
  EXPECT_FALSE(Frame({KeyEsc}));
  EXPECT_EQ("PumpMessages() ClearBackBuffer()", FakeLog());
}

TEST_F(FrameLoopTest, EscHeldAtTheFirstReadEndsTheGame) {
  EXPECT_FALSE(Frame({KeyEsc}));
}

TEST_F(FrameLoopTest, EscWhileLoadingEndsTheGame) {
  FakeSetPendingLoads(3);
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(Frame({KeyEsc}));
}

TEST_F(FrameLoopTest, HeldEscActsOnlyOnItsFirstFrame) {
  // Esc held from before a read that failed to count it is not a new press later on.
  KeyHoldTable[KeyEsc] = 1;
  EXPECT_TRUE(Frame({KeyEsc}));  // counter 2
}

TEST_F(FrameLoopTest, LoadingFramesShowNothingButArePacedAndPresented) {
  FakeSetPendingLoads(1);
  EXPECT_TRUE(Frame({KeyEnter}));
  EXPECT_EQ("PumpMessages() ClearBackBuffer() PresentFrame()",
            FakeLog("PumpMessages") + " " + FakeLog("ClearBackBuffer") + " " +
                FakeLog("PresentFrame"));
  EXPECT_EQ("", FakeLog("DrawImage"));
  EXPECT_EQ(SceneTitle, SceneId);
}

TEST_F(FrameLoopTest, EnterHeldFromLoadingDoesNothingOnTheTitle) {
  FakeSetPendingLoads(1);
  Frame({KeyEnter});
  FakeSetPendingLoads(0);
  Frame({KeyEnter});
  EXPECT_TRUE(TitleDrawn());
  EXPECT_EQ(SceneTitle, SceneId);
  Frame();
  Frame({KeyEnter});  // released and pressed again
  EXPECT_EQ(SceneSelect, SceneId);
}

TEST_F(FrameLoopTest, EnterOnTheTitleOpensSelectFromTheNextFrame) {
  Frame({KeyEnter});
  EXPECT_TRUE(TitleDrawn());
  EXPECT_EQ(SceneSelect, SceneId);
  Frame({KeyEnter});
  EXPECT_EQ(2, KeyHoldTable[KeyEnter]);
  EXPECT_EQ(std::string::npos, FakeLog().find("DrawImage(0,0,1,1)")) << "the title is gone";
  EXPECT_NE(std::string::npos, FakeLog().find("DrawImage(0,0,3,1)")) << "song select ran";
  EXPECT_EQ(SceneSelect, SceneId);
}

// Titles are fitted in the background while the title shows; song select shows them fitted.
TEST_F(FrameLoopTest, EnterBeforeTheTitlesAreFittedOpensSelectOnceTheyAre) {
  TempGameFolder::Write("txt/song.txt", "Song\n");
  ClearCatalogue();
  FakeSetPendingFittedFonts(1);
  BuildCatalogue(FitTitleFont);
  Frame({KeyEnter});
  Frame();
  EXPECT_TRUE(TitleDrawn()) << "the title shows on while the titles are fitted";
  EXPECT_EQ(SceneTitle, SceneId);
  EXPECT_EQ(0, SongCatalogue.Records[0].TitleFontSize);
  FakeSetPendingFittedFonts(0);
  Frame();
  EXPECT_EQ(SceneSelect, SceneId) << "the one Enter, no second press needed";
  EXPECT_EQ(45, SongCatalogue.Records[0].TitleFontSize);
}

// A library's charts are read in the background: an Enter waits for the songs around the cursor
// to be read and their titles fitted, however many songs there are beyond them.
TEST_F(FrameLoopTest, EnterInALibraryWaitsForTheTitlesAroundTheCursor) {
  ClearCatalogue();
  MakeEmptyCatalogue(20);
  SongCatalogue.ListsAll = true;
  SongCatalogue.ReadingStarted = true;  // the test reads the charts itself
  for (int i = 0; i <= TitlesFittedAround; ++i) SongCatalogue.Records[i].Chart = ChartState::Read;
  SongCatalogue.Records[2].Chart = ChartState::Unread;
  Frame({KeyEnter});
  Frame();
  EXPECT_EQ(SceneTitle, SceneId) << "song 2 not yet read";
  SongCatalogue.Records[2].Chart = ChartState::Read;
  FakeSetPendingFittedFonts(1);
  Frame();
  EXPECT_EQ(SceneTitle, SceneId) << "read, not yet fitted";
  FakeSetPendingFittedFonts(0);
  Frame();
  EXPECT_EQ(SceneSelect, SceneId) << "songs past the cursor's neighbours still unread";
}

TEST_F(FrameLoopTest, UnknownSceneIdsShowTheTitle) {
  for (int scene : {1, 49, 56, -1, -50, 1 << 30}) {
    SceneId = static_cast<Scene>(scene);
    Frame();
    EXPECT_TRUE(TitleDrawn()) << scene;
    Frame({KeyEnter});
    EXPECT_EQ(SceneSelect, SceneId) << scene;
  }
}

TEST_F(FrameLoopTest, AFrameRunsItsStepsInOrder) {
  Frame();
  EXPECT_EQ("PumpMessages() ClearBackBuffer() DrawImage(0,0,1,1) PresentFrame()",
            FakeLog("PumpMessages") + " " + FakeLog("ClearBackBuffer") + " " +
                FakeLog("DrawImage") + " " + FakeLog("PresentFrame"));
  const auto& calls = FakeCalls();
  EXPECT_EQ("PresentFrame()", calls.back());
}

TEST(GameTest, ClosingTheWindowEndsThroughTheOneShutdown) {
  TempGameFolder folder;
  for (int pumps : {1, 5}) {
    ResetGameState();
    FakeSetPendingLoads(pumps == 1 ? 1 : 0);  // closed while loading, or on the title
    FakeSetCloseAfterPumps(pumps);
    EXPECT_EQ(0, RunGame());
    const auto& calls = FakeCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ("RemoveFontFile(wlcmaru20044u.ttf)=1", calls[calls.size() - 3]);
    EXPECT_EQ("ReleaseAllFonts()", calls[calls.size() - 2]);
    EXPECT_EQ("PlatformEnd()", calls.back());
    EXPECT_EQ(static_cast<size_t>(pumps), FakeLog("PumpMessages").size() / 14);
  }
}

TEST(GameTest, FailedPresentBeforeTheLoopSkipsItButStillShutsDown) {
  TempGameFolder folder;
  FakeReset();
  FakeSetCloseAfterPumps(1);
  // A closed window makes the first PresentFrame fail.
  PumpMessages();
  FakeClearLog();
  EXPECT_EQ(0, RunGame());
  EXPECT_EQ("", FakeLog("PumpMessages"));
  EXPECT_EQ("PlatformEnd()", FakeCalls().back());
}

}  // namespace
