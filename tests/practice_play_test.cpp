// A practice play as the player meets it: its sound started at the part and brought back to the
// start point each lap, its result shown as practice and kept nowhere, never a best.
#include <gtest/gtest.h>

#include "records/records_keeper.h"
#include "scenes/play_records.h"
#include "tests/play_fixture.h"
#include "tests/temp_records_home.h"

namespace {

constexpr int StretchedSound = 1002;  // the second sound the recording platform loads
constexpr int KeyS = 31;              // lane 1

class PracticePlayTest : public PlayFixture {
 protected:
  // Notes at 1 s to 5 s in lanes 1 to 5, the sound starting 500 ms into the play; the part
  // played from the stretched sound.
  void Practise(const PracticeChoice& choice) {
    Chart({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    Song().MusicDelay = 500;
    const int sound = LoadSoundFile("stretched.flac", 3, -1);
    ASSERT_EQ(StretchedSound, sound);
    const PracticePart part = PracticePartOf(Song(), Basic, choice);
    ASSERT_EQ(nullptr, part.Problem);
    PreparePracticePlay(Song(), part, sound);
  }
};

TEST_F(PracticePlayTest, TheSoundStartsAtThePartAndGoesBackToTheStartPointEachLap) {
  // From 3 s to 5 s at 0.5: the play begins at chart time 1 s (2 s before the first note, 4 s
  // of play), heard 500 ms into the song, so 1000 ms into the stretched sound; the start point
  // is 5000 ms into it, the end point 9000, and a lap 4 s of play.
  Practise({3000, 5000, 0.5, true});
  Frame();
  EXPECT_NE("", FakeLog("StartSoundFrom(1002,1000)"));
  EXPECT_EQ("", FakeLog("StartSound(1001")) << "the song's own sound stays silent";
  FakeSetSoundState(StretchedSound, 1);
  const struct {
    int Frame;       // play ms floor(1000 (Frame - 1) / 60)
    double SoundMs;  // where the stretched sound is kept
  } cases[] = {
      {61, 2000},   // 1 s of play
      {480, 8983},  // just before the first lap's end point
      {481, 5000},  // 8 s of play: the end point, back at the start point
      {720, 8983},
      {721, 5000},  // the second lap's end
      {751, 5500},
  };
  for (const auto& c : cases) {
    RunTo(c.Frame);
    EXPECT_NEAR(c.SoundMs, FakeSoundInStepAt(StretchedSound), 0.5) << c.Frame;
  }
}

TEST_F(PracticePlayTest, APracticePlayIsKeptNowhereNeverABestAndSaysItsPart) {
  TempRecordsHome home;
  StartPlayRecords();
  Practise({2000, 3500, 0.75, false});
  FakeSetSoundState(StretchedSound, 1);
  // Notes at 2 s and 3 s: at timeline frames 160 and 240 (the play begins at chart 0 s), spawned
  // a frame later and PERFECT 94 frames after that.
  while (SceneId == ScenePlay && FramesRun < 2000) {
    const bool press = FramesRun + 1 == 255 || FramesRun + 1 == 335;
    ScreenFrame(press ? std::vector<int>{KeyS} : std::vector<int>{});
  }
  ASSERT_EQ(SceneResult, SceneId);
  EXPECT_EQ(2, PlayState.PerfectCount);
  EXPECT_FALSE(LastPlay.NewRecord);
  EXPECT_EQ(-1, LastPlay.BestBefore);
  EXPECT_EQ(0, LastPlay.SaveTicket) << "kept nowhere";
  FakeClearLog();
  RunResultScene();
  EXPECT_EQ("DrawFormatWithFont(28,132,5AC8FF,2004,PRACTICE 0.75x 2.0-3.5 s)",
            FakeLog("DrawFormatWithFont(28,132,"));
  EXPECT_EQ("", FakeLog("DrawTextWithFont(430,124,NEW RECORD"));
  WaitForRecords();
  EXPECT_EQ(-1, KnownBestScore(SongChartKey(0, Basic)));
}

}  // namespace
