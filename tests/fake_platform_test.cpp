// The recording platform refuses the argument values the SDL platform refuses, so that a scene
// sees the same answers from either; each call is still logged as it always was.
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The cases run in table order on one platform state, and some depend on earlier ones. Refused
// loads use up no handle: the first sound is 1001, and after two refusals the next is 1002. The
// first font made is 2001, despite the refused ones before it, and the text case then uses it.
// RemoveFontFile gives 1 only between adding f.ttf and removing it.
TEST(FakePlatform, RefusesWhatTheSdlPlatformRefusesAndLogsItAsEver) {
  FakeReset();
  PlatformInit();
  const int sound = LoadSoundFile("a.mp3", 3, -1);
  const unsigned white = MakeColor(255, 255, 255);
  const struct {
    // The call is stored, not made, while the table is built, so that each one runs after the log
    // has been cleared for it. std::function lets lambdas with different captures share one field.
    std::function<int()> Call;
    int Result;
    const char* Logged;
  } cases[] = {
      {[] { return SelectBackBuffer(0); }, -1, "SelectBackBuffer(0)"},
      {[] { return LoadImageFile("p.png", 1); }, -1, "LoadImageFile(p.png,1)=-1"},
      {[] { return LoadSoundFile("a.mp3", 0, -1); }, -1, "LoadSoundFile(a.mp3,0,-1)=-1"},
      {[] { return LoadSoundFile("a.mp3", 3, 1001); }, -1, "LoadSoundFile(a.mp3,3,1001)=-1"},
      {[] { return LoadSoundFile("a.mp3", 1, -1); }, 1002, "LoadSoundFile(a.mp3,1,-1)=1002"},
      {[&] { return StartSound(sound, 2, 1); }, -1, "StartSound(1001,2,1)"},
      {[&] { return StartSound(sound, 1, 0); }, -1, "StartSound(1001,1,0)"},
      {[&] { return StartSound(sound, 3, 1); }, 0, "StartSound(1001,3,1)"},
      {[] { return CreateFontToHandle("f", 20, 6, 2, -1, -1, 0, -1); }, -1,
       "CreateFontToHandle(f,20,6,2,-1,-1,0,-1)=-1"},
      {[] { return CreateFontToHandle("f", 20, -1, 1, -1, -1, 0, -1); }, -1,
       "CreateFontToHandle(f,20,-1,1,-1,-1,0,-1)=-1"},
      {[] { return CreateFontToHandle("f", 20, -1, 2, 128, -1, 0, -1); }, -1,
       "CreateFontToHandle(f,20,-1,2,128,-1,0,-1)=-1"},
      {[] { return CreateFontToHandle("f", 20, -1, 2, -1, 2, 0, -1); }, -1,
       "CreateFontToHandle(f,20,-1,2,-1,2,0,-1)=-1"},
      {[] { return CreateFontToHandle("f", 20, -1, 2, -1, -1, 0, 2001); }, -1,
       "CreateFontToHandle(f,20,-1,2,-1,-1,0,2001)=-1"},
      {[] { return CreateFontToHandle("f", 20, -1, 0, -1, 0, 1, -1); }, 2001,
       "CreateFontToHandle(f,20,-1,0,-1,0,1,-1)=2001"},
      {[] { return CreateFittedFontToHandle("f", "t", 45, 261, -1, 2, -1, 1, 0); }, -1,
       "CreateFittedFontToHandle(f,t,45,261,-1,2,-1,1,0)=-1"},
      {[=] { return DrawTextWithFont(1, 2, "L2", white, 2001, 0, 1); }, -1,
       "DrawTextWithFont(1,2,L2,FFFFFF,2001,0,1)"},
      {[] { return RemoveFontFile("f.ttf"); }, 0, "RemoveFontFile(f.ttf)=0"},
      {[] { return AddPrivateFontFile("f.ttf"); }, 1, "AddPrivateFontFile(f.ttf)=1"},
      {[] { return RemoveFontFile("g.ttf"); }, 0, "RemoveFontFile(g.ttf)=0"},
      {[] { return RemoveFontFile("f.ttf"); }, 1, "RemoveFontFile(f.ttf)=1"},
      {[] { return RemoveFontFile("f.ttf"); }, 0, "RemoveFontFile(f.ttf)=0"},
  };
  for (const auto& c : cases) {
    // Without this the log would still hold the set-up calls and the earlier cases, and the
    // comparison with a single entry would fail.
    FakeClearLog();
    EXPECT_EQ(c.Result, c.Call()) << c.Logged;
    // A refused call must still be logged. Some entries end in the result, such as =-1, but those
    // of StartSound, SelectBackBuffer and DrawTextWithFont don't, so only the check above sees
    // their refusal.
    EXPECT_EQ(c.Logged, FakeLog()) << c.Logged;
  }
}

TEST(FakePlatform, ChangeWindowModeZeroIsFullscreenAndOneAWindow) {
  FakeReset();
  WindowShape shape;
  for (const int windowed : {0, 1}) {
    ChangeWindowMode(windowed);
    GetWindowShape(shape);
    // Comparing two truth values tests both directions: 0 must give Fullscreen 1, and 1 must give
    // anything but 1.
    EXPECT_EQ(windowed == 0, shape.Fullscreen == 1) << windowed;
  }
}

}  // namespace
