// The game's pictures and fonts: every load made in table order, the font file's message box.
#include "scenes/images_and_fonts.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace {

// Compares the recording platform's call log with the exact calls expected from LoadImages and
// LoadFonts. Each test resets the platform and initialises it, and clears the log last, so that
// setup calls aren't counted. Handles are given out in sequence, so the numbers found in ImageSet
// and FontSet also show which load each member came from.
TEST(LoadImagesTest, LoadsAllPicturesInOrderEvenWhenSomeFail) {
  FakeReset();
  PlatformInit();
  FakeFailLoadsOf("img/big/title2.png");
  FakeFailLoadsOf("img/little/box.png");
  FakeClearLog();
  LoadImages();
  const char* paths[] = {
      "img/big/title2.png", "img/big/play.png", "img/big/select.png", "img/big/result.png",
      "img/little/box.png", "img/little/selectbutton.png", "img/little/blue.png",
      "img/little/aqua.png", "img/little/green.png", "img/little/whitegreen.png",
      "img/little/yellow.png", "img/little/whiteyellow.png", "img/little/red.png",
      "img/little/shockingpink.png", "img/little/pink.png", "img/little/perfect.png",
      "img/little/good.png", "img/little/basic.png", "img/little/advanced.png",
      "img/little/extreme.png", "img/little/bar_red.png", "img/little/s.png", "img/little/a.png",
      "img/little/b.png", "img/little/c.png"};
  const auto& calls = FakeCalls();
  ASSERT_EQ(25u, calls.size());
  // The match stops at "=", since the result is -1 for the two refused pictures and a handle for
  // the others.
  for (size_t i = 0; i < 25; ++i)
    EXPECT_EQ(0u, calls[i].find(std::string("LoadImageFile(") + paths[i] + ",0)=")) << calls[i];
  EXPECT_EQ(-1, ImageSet.TitleBackground);
  EXPECT_EQ(-1, ImageSet.SongBox);
  EXPECT_EQ(1, ImageSet.PlayBackground);
  // A failed load uses up no handle: 25 pictures less 2 failures take 1 to 23, so play.png, second
  // in line, has 1 and c.png, the last, has 23.
  EXPECT_EQ(23, ImageSet.RankC);
}

TEST(LoadFontsTest, RegistersTheFileThenMakesSixFontsInSizeOrder) {
  FakeReset();
  PlatformInit();
  FakeClearLog();
  LoadFonts();
  const std::string face(FontFace);
  std::string expected = "AddPrivateFontFile(wlcmaru20044u.ttf)=1";
  int handle = 2001;
  // The order is that of creation, not ascending: size 25 takes 2001 and size 31 takes 2006.
  for (int size : {25, 21, 60, 15, 35, 31})
    expected += " CreateFontToHandle(" + face + "," + std::to_string(size) + ",-1,2,-1,-1,0,-1)=" +
                std::to_string(handle++);
  EXPECT_EQ(expected, FakeLog());
  EXPECT_EQ(2001, FontSet.MainFont);
  EXPECT_EQ(2006, FontSet.LevelTenFont);
}

TEST(LoadFontsTest, FontFileThatCannotBeRegisteredShowsTheMessageOnceAndGoesOn) {
  for (int faces : {0, -1}) {
    FakeReset();
    PlatformInit();
    FakeSetFontFileFaces(faces);
    FakeClearLog();
    LoadFonts();
    EXPECT_EQ("ShowMessageBox(\x83\x74\x83\x48\x83\x93\x83\x67\x93\xC7\x8D\x9E\x8E\xB8\x94\x73,)",
              FakeLog("ShowMessageBox"));
    EXPECT_EQ(7u + 1u, FakeCalls().size());  // the box after registering, then the six fonts
    // Call 0 registers the file and call 1 is the box, so call 2 must already be the first font.
    EXPECT_EQ(0u, FakeCalls()[2].find("CreateFontToHandle"));
  }
}

}  // namespace
