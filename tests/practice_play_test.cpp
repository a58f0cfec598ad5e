// A practice play as the player meets it: its sound started at the part and brought back to the
// start point each lap, its result shown as practice and kept nowhere, never a best; and the
// practice screen: its choices, the sound made at the rate, and each bad choice said in a line.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "records/records_keeper.h"
#include "scenes/play_records.h"
#include "scenes/practice_scene.h"
#include "tests/audio_writer.h"
#include "tests/play_fixture.h"
#include "tests/temp_game_folder.h"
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

  // Watched again from the result: the part at its rate, scoring what the play scored.
  ScreenFrame({KeyBackspace});
  ASSERT_EQ(ScenePlay, SceneId);
  EXPECT_EQ(2, PlayState.NoteCount);
  EXPECT_EQ(160, PlayState.NoteFrame[0]);
  int perfect = 0;
  while (SceneId == ScenePlay && FramesRun < 4000) {
    perfect = PlayState.PerfectCount;
    ScreenFrame();
  }
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_EQ(2, perfect);
  EXPECT_NE("", FakeLog("StopSound(1002)")) << "the stretched sound stops with the replay";
}

}  // namespace

namespace {

constexpr int KeyShift = 0x2A;

// The practice screen opened with F4 on song select, in a game folder of its own: song 0's
// sound is music/song.wav (a tone, or silence), its notes at 1 s to 5 s.
class PracticeScreenTest : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    Chart({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    Song().BaseName = "song";
    Song().Chart = ChartState::Read;
    SongCatalogue.ReadCount = 1;
    std::filesystem::create_directories("music");
    SceneId = SceneSelect;
  }

  void WriteSong(bool silent) {
    std::vector<float> samples(Rate * 6);
    for (size_t i = 0; i < samples.size() && !silent; ++i)
      samples[i] = 0.3f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * i / Rate));
    ASSERT_TRUE(WriteSound("music/song.wav", samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  }

  // A frame of song select or the practice screen with these keys newly down.
  void Keys(const std::vector<int>& keys) {
    FakeReleaseAllKeys();
    UpdateKeyHoldTable();
    for (int k : keys) FakeSetKey(k, true);
    UpdateKeyHoldTable();
    FakeClearLog();
    SceneId == SceneSelect ? RunSelectScene() : RunPracticeScene();
  }
  // Frames until the sound at the rate is made (or five seconds have passed).
  void WaitForTheSound() {
    for (int i = 0; i < 500 && SceneId == ScenePractice && PracticeMakingSound(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Keys({});
    }
  }

  TempGameFolder Folder;
};

TEST_F(PracticeScreenTest, F4OpensTheWholeChartAndTheKeysSetThePart) {
  Keys({KeyF4});
  ASSERT_EQ(ScenePractice, SceneId);
  EXPECT_EQ(0, PracticeChosen().StartMs);
  EXPECT_EQ(7000, PracticeChosen().EndMs) << "the last note and a lead-out";
  Keys({KeyRight});             // start 1 s
  Keys({KeyShift, KeyRight});   // start 1.1 s
  Keys({KeyDown});
  Keys({KeyShift, KeyLeft});    // end 6.9 s
  Keys({KeyDown});
  for (int i = 0; i < 15; ++i) Keys({KeyLeft});  // rate down to 0.5, no further
  Keys({KeyDown});
  Keys({KeyRight});             // pitch off
  Keys({KeyDown});
  Keys({KeyRight});             // loop on
  EXPECT_NEAR(1100, PracticeChosen().StartMs, 1e-9);
  EXPECT_NEAR(6900, PracticeChosen().EndMs, 1e-9);
  EXPECT_NEAR(0.5, PracticeChosen().Rate, 1e-9);
  EXPECT_FALSE(PracticeKeepsPitch());
  EXPECT_TRUE(PracticeChosen().Loop);
  Keys({KeyBackspace});
  EXPECT_EQ(SceneSelect, SceneId);
}

TEST_F(PracticeScreenTest, EnterMakesTheSoundAtTheRateThenPlaysThePartFromIt) {
  WriteSong(false);
  Keys({KeyF4});
  for (int i = 0; i < 3; ++i) Keys({KeyRight});  // start 3 s
  Keys({KeyDown});
  Keys({KeyDown});
  Keys({KeyLeft});  // 0.95
  Keys({KeyEnter});
  WaitForTheSound();
  ASSERT_EQ(ScenePlay, SceneId) << PracticeLine();
  EXPECT_TRUE(Practice.On);
  EXPECT_NEAR(0.95, Practice.Part.Choice.Rate, 1e-9);
  EXPECT_EQ(3, PlayState.NoteCount) << "the notes at 3, 4 and 5 s";
  EXPECT_EQ(3, PlayState.ChartLane[0]);
}

TEST_F(PracticeScreenTest, EachBadChoiceSaysOneLineAndAnotherCanBeTaken) {
  const struct {
    const char* Name;
    bool Silent;
    std::vector<std::vector<int>> Keys;  // after F4, before Enter
    const char* Says;
  } cases[] = {
      {"start after the end", false, {{KeyDown}, {KeyLeft}, {KeyLeft}, {KeyLeft}, {KeyLeft}, {KeyLeft},
                                      {KeyLeft}, {KeyLeft}, {KeyUp}, {KeyRight}},
       "the start point is not before the end point"},
      {"no notes in the part", false, {{KeyDown}, {KeyLeft}, {KeyLeft}, {KeyLeft}, {KeyLeft}, {KeyLeft},
                                       {KeyLeft}, {KeyShift, KeyLeft}},
       "no notes between the start point and the end point"},
      {"a silent song", true, {}, "silent"},
  };
  for (const auto& c : cases) {
    WriteSong(c.Silent);
    ForgetPracticeChoice();
    SceneId = SceneSelect;
    Keys({KeyF4});
    for (const auto& keys : c.Keys) Keys(keys);
    Keys({KeyEnter});
    WaitForTheSound();
    EXPECT_EQ(ScenePractice, SceneId) << c.Name;
    EXPECT_NE(std::string::npos, PracticeLine().find(c.Says)) << c.Name << ": " << PracticeLine();
    Keys({});
    EXPECT_NE("", FakeLog("DrawTextWithFont(40,360,")) << c.Name;
    // Another choice: the whole chart of a song with sound.
    WriteSong(false);
    Keys({KeyBackspace});
    ASSERT_EQ(SceneSelect, SceneId) << c.Name;
  }
}

TEST_F(PracticeScreenTest, NoRoomForTheCacheSaysSoAndTheScreenStays) {
  WriteSong(false);
  const char* was = getenv("XDG_CACHE_HOME");
  const std::string kept = was ? was : "";
  std::ofstream("not-a-folder") << "a file where the cache folder would go";
  setenv("XDG_CACHE_HOME", (Folder.path() / "not-a-folder").c_str(), 1);
  Keys({KeyF4});
  Keys({KeyEnter});
  WaitForTheSound();
  if (was) setenv("XDG_CACHE_HOME", kept.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(ScenePractice, SceneId);
  EXPECT_NE("", PracticeLine());
}

}  // namespace
