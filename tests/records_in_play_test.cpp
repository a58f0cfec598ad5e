// The records as the player meets them: a play's presses written down, the timing of its grades,
// the play kept with its best and NEW RECORD, the result screen's timing page and its offset fix,
// watching a play again from the result screen and from song select (a best's replay read from
// the file, or said where it can't be), and a play in random lanes kept and watched in them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/records_db.h"
#include "records/records_keeper.h"
#include "scenes/play_input.h"
#include "scenes/play_records.h"
#include "scenes/play_timing.h"
#include "scenes/result_scene.h"
#include "scenes/timing_page.h"
#include "tests/play_fixture.h"
#include "tests/temp_records_home.h"
#include "tests/temp_settings_home.h"

namespace {

namespace fs = std::filesystem;

constexpr int KeyS = 31, KeyD = 32;  // lanes 1 and 2

class RecordsInPlayTest : public PlayFixture {
 protected:
  // One note at 0.1 s in lane 1 (frame 6: PERFECT in play frames 100 to 102), the sound ending
  // after play frame 120; lanes pressed in the frames given.
  void PlayOneNote(std::initializer_list<std::pair<int, int>> presses) {
    Chart({{0.1, 1}});
    while (SceneId == ScenePlay) {
      std::vector<int> keys;
      for (const auto& [frame, key] : presses)
        if (frame == FramesRun + 1) keys.push_back(key);
      if (MusicStarted) FakeSetSoundState(SongSound, FramesRun + 1 < 121 ? 1 : 0);
      ScreenFrame(keys);
    }
  }
};

TEST_F(RecordsInPlayTest, APlayWritesDownEachPressAndReleaseOfItsLanes) {
  Chart({{0.0, 1}});
  Frame();
  Frame();
  Frame({KeyS});
  Frame({KeyS});
  Frame();
  Frame({KeyS, KeyD, 57});  // a chord with Space, lane 5
  Frame();
  const std::vector<std::tuple<int, int, bool>> expected = {
      {3, 1, true}, {5, 1, false}, {6, 1, true}, {6, 2, true}, {6, 5, true},
      {7, 1, false}, {7, 2, false}, {7, 5, false}};
  std::vector<std::tuple<int, int, bool>> got;
  for (const LaneEvent& e : RecordedLaneEvents()) got.emplace_back(e.Frame, e.Lane, e.Down);
  EXPECT_EQ(expected, got);
}

TEST_F(RecordsInPlayTest, TheErrorOfAGradeIsItsFramesFromThePerfectMiddleLessThePressAge) {
  struct Case {
    int Height, AgeMs;
    double ErrorMs;
  };
  const Case cases[] = {
      {376, -1, 0},   {372, -1, -1000.0 / 60}, {380, 5, 1000.0 / 60 - 5},
      {376, 40, -1000.0 / 60},  // the age counts for a frame at most
      {360, 0, -4000.0 / 60},   {396, -1, 5000.0 / 60},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.ErrorMs, TimingErrorMs(c.Height, c.AgeMs), 1e-9) << c.Height;
  EXPECT_NEAR(-2000.0 / 60, PerfectEarlyEdgeMs(), 1e-9);
  EXPECT_NEAR(1000.0 / 60, PerfectLateEdgeMs(), 1e-9);
  EXPECT_NEAR(-5000.0 / 60, GoodEarlyEdgeMs(), 1e-9);
  EXPECT_NEAR(5000.0 / 60, GoodLateEdgeMs(), 1e-9);

  // In a play: pressed in the PERFECT middle, the key down 4 ms before the frame read it.
  FakeSetKeyPressAge(KeyS, 4);
  PlayOneNote({{101, KeyS}});
  ASSERT_EQ(1, PlayTiming.HitCount);
  EXPECT_NEAR(-4, PlayTiming.Hits[0].ErrorMs, 1e-9);
  EXPECT_EQ(101, PlayTiming.Hits[0].Frame);
  EXPECT_EQ(GradePerfect, PlayTiming.Hits[0].Grading);
}

TEST_F(RecordsInPlayTest, AFinishedPlayIsKeptAndABeatenBestIsANewRecord) {
  TempRecordsHome home;
  Chart({{0.1, 1}});
  StartPlayRecords();
  PlayOneNote({{101, KeyS}});
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_EQ(-1, LastPlay.BestBefore);
  EXPECT_TRUE(LastPlay.NewRecord);
  RunResultScene();
  EXPECT_NE("", FakeLog("DrawTextWithFont(430,96,BEST -"));
  EXPECT_NE("", FakeLog("DrawTextWithFont(430,124,NEW RECORD"));
  WaitForRecords();
  EXPECT_EQ(SaveState::Saved, SaveOutcome(LastPlay.SaveTicket));

  SetUp();  // a new start: the best comes from the file
  Chart({{0.1, 1}});
  StartPlayRecords();
  WaitForRecords();
  PlayOneNote({{98, KeyS}});  // GOOD: below the best
  EXPECT_EQ(1000000, LastPlay.BestBefore);
  EXPECT_FALSE(LastPlay.NewRecord);
  FakeClearLog();
  RunResultScene();
  EXPECT_NE("", FakeLog("DrawFormatWithFont(430,96,FFFFFF,2002,BEST 1000000)"));
  EXPECT_EQ("", FakeLog("DrawTextWithFont(430,124,NEW RECORD"));
}

TEST_F(RecordsInPlayTest, WatchingThePlayAgainReplaysItWhateverTheKeysAndReturnsToItsResult) {
  PlayOneNote({{99, KeyS}, {101, KeyD}});
  const int score = PlayState.Score, good = PlayState.GoodCount;
  ASSERT_EQ(1, good);
  ScreenFrame({KeyBackspace});
  ASSERT_EQ(ScenePlay, SceneId);
  EXPECT_TRUE(Replaying());
  int frames = 0;
  bool replayShown = false;
  while (SceneId == ScenePlay && frames < 1000) {
    ++frames;
    // Every lane key mashed in every frame: the replay takes none of them.
    ScreenFrame(frames % 2 ? std::vector<int>{KeyS, KeyD} : std::vector<int>{});
    replayShown |= FakeLog("DrawTextWithFont(24,412,REPLAY") != "";
    if (frames == 110) {
      EXPECT_EQ(good, PlayState.GoodCount) << "the replay graded its own press";
    }
  }
  EXPECT_EQ(LastPlay.Frames, frames);
  EXPECT_TRUE(replayShown);
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_EQ(score, PlayState.Score);

  // Backspace leaves early; the result is the play's again.
  ScreenFrame({KeyBackspace});
  ScreenFrame();
  ScreenFrame();
  ScreenFrame({KeyBackspace});
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_EQ(score, PlayState.Score);
  EXPECT_EQ(good, PlayState.GoodCount);
}

TEST_F(RecordsInPlayTest, TheTimingPageAppliesTheMeanErrorToTheSoundOffsetOnce) {
  TempSettingsHome settings(fs::temp_directory_path() / ("korundel-timing-" + std::to_string(getpid())));
  LoadPlayerSettings();
  PlayerSettings.Controls.SoundOffset = 10;
  PlayOneNote({{102, KeyS}});  // a frame late: +16.7 ms
  ScreenFrame({KeyRight});
  EXPECT_EQ(1, ResultPage);
  ScreenFrame();
  EXPECT_NE("", FakeLog("DrawBox"));
  EXPECT_NE("", FakeLog("DrawTextWithFont(60,440,Up: sound offset +10 ms -> +27 ms"));
  ScreenFrame({KeyUp});
  EXPECT_EQ(27, PlayerSettings.Controls.SoundOffset);
  std::stringstream file;
  file << std::ifstream(settings.file()).rdbuf();
  EXPECT_NE(std::string::npos, file.str().find("27")) << file.str();
  ScreenFrame();
  ScreenFrame({KeyUp});
  EXPECT_EQ(27, PlayerSettings.Controls.SoundOffset) << "applied once";
  ScreenFrame({KeyLeft});
  EXPECT_EQ(0, ResultPage);
  ScreenFrame({KeyEnter});
  EXPECT_EQ(SceneSelect, SceneId);
}

// The best play watched from song select: a best of this run at once, its replay at hand; one of
// the file once the keeper has read its replay, unless the player did something else meanwhile.
// Either plays back as it was played.
TEST_F(RecordsInPlayTest, SongSelectShowsTheBestsAndWatchesTheBestPlay) {
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "the file's best" : "a best of this run");
    SetUp();
    TempRecordsHome home;
    StartPlayRecords();
    PlayOneNote({{99, KeyS}, {101, KeyD}});  // a GOOD and a stray press
    const int frames = LastPlay.Frames, score = PlayState.Score, good = PlayState.GoodCount;
    ASSERT_EQ(1, good);
    if (fromFile) {
      StopPlayRecords();
      StartPlayRecords();
    }
    WaitForRecords();
    ScreenFrame({KeyEnter});  // from the result to song select
    ASSERT_EQ(SceneSelect, SceneId);
    ScreenFrame();
    EXPECT_NE("", FakeLog("DrawTextWithFont(32,317,"));
    EXPECT_NE("", FakeLog("DrawFormatWithFont(30,394,7ECEF4,2002,BEST 0700000)"));
    EXPECT_EQ("", FakeLog("DrawTextWithFont(121,317,")) << "no play of Advanced";
    ScreenFrame({KeyBackspace});
    if (fromFile) {
      EXPECT_EQ(SceneSelect, SceneId) << "the replay is read meanwhile";
      WaitForRecords();
      ScreenFrame();
    }
    ASSERT_EQ(ScenePlay, SceneId);
    int n = 0;
    while (SceneId == ScenePlay && n < 1000) {
      ++n;
      ScreenFrame();
    }
    EXPECT_EQ(frames, n);
    EXPECT_EQ(score, PlayState.Score);
    EXPECT_EQ(good, PlayState.GoodCount);
    EXPECT_EQ(SceneSelect, SceneId);
    EXPECT_TRUE(AwaitingFirstPlayFrame);
    if (fromFile) {
      // Another difficulty looked at while the replay is read forgets the watch, also once back.
      ScreenFrame({KeyBackspace});
      ScreenFrame({KeyRight});
      WaitForRecords();
      ScreenFrame({KeyLeft});
      ScreenFrame();
      EXPECT_EQ(SceneSelect, SceneId);
    }
  }
}

// A play in random lanes is kept under its chart's key, with its order and seed: the result and
// song select name the order, and its replay, read from the file, plays the notes in its lanes
// whatever the player's order is now.
TEST_F(RecordsInPlayTest, APlayInRandomLanesIsKeptWithItsOrderAndItsReplayPlaysTheSameLanes) {
  TempRecordsHome home;
  StartPlayRecords();
  Chart({{0.1, 1}, {0.3, 5}});  // PERFECT middles at play frames 101 and 113
  const LaneChoice lanes{LaneOrder::Random, 1};  // 176283945: lane 1 stays, lane 5 goes to 8
  PreparePlay(Song(), lanes);
  const int lane1 = LaneShuffle(1)[0], lane5 = LaneShuffle(1)[4];
  while (SceneId == ScenePlay) {
    std::vector<int> keys;
    if (FramesRun + 1 == 101) keys.push_back(DefaultLaneKeys[lane1 - 1]);
    if (FramesRun + 1 == 113) keys.push_back(DefaultLaneKeys[lane5 - 1]);
    if (MusicStarted) FakeSetSoundState(SongSound, FramesRun + 1 < 140 ? 1 : 0);
    ScreenFrame(keys);
  }
  ASSERT_EQ(2, PlayState.PerfectCount);
  ScreenFrame();
  EXPECT_NE("", FakeLog("DrawTextWithFont(28,160,RANDOM 176283945,"));
  WaitForRecords();
  EXPECT_EQ(SaveState::Saved, SaveOutcome(LastPlay.SaveTicket));
  EXPECT_EQ(LaneOrder::Random, KnownBestLanes(SongChartKey(0, Basic)));
  ScreenFrame({KeyBackspace});  // watched again from the result
  ASSERT_EQ(ScenePlay, SceneId);
  int replayed = 0;  // PERFECTs the replay's own frames graded
  for (; SceneId == ScenePlay; ScreenFrame())
    if (Replaying()) replayed = PlayState.PerfectCount;
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_EQ(2, replayed);

  StopPlayRecords();  // a new start: the best comes from the file
  StartPlayRecords();
  WaitForRecords();
  PlayerSettings.Play.Lanes = LaneOrder::Mirror;  // the player's order now
  ScreenFrame({KeyEnter});
  ASSERT_EQ(SceneSelect, SceneId);
  ScreenFrame();
  EXPECT_NE("", FakeLog("DrawFormatWithFont(30,394,7ECEF4,2002,BEST 1000000)")) << "the chart's best";
  EXPECT_NE("", FakeLog("DrawTextWithFont(30,413,RANDOM,7ECEF4,"));
  ScreenFrame({KeyBackspace});
  WaitForRecords();
  ScreenFrame();
  ASSERT_EQ(ScenePlay, SceneId);
  EXPECT_EQ(lanes, PlayState.Lanes);
  while (SceneId == ScenePlay) ScreenFrame();
  EXPECT_EQ(2, PlayState.PerfectCount);

  RecordsDb records;
  std::string error;
  ASSERT_TRUE(OpenRecordsToRead(records, RecordsPath(), error)) << error;
  const std::vector<PlayRecord> plays = ListPlays(records, false, "");
  CloseRecords(records);
  ASSERT_EQ(1u, plays.size());
  EXPECT_EQ(lanes, plays[0].Lanes);
  EXPECT_EQ(SongChartKey(0, Basic), plays[0].ChartKey);
}

// A best whose replay the file can't give is not watched, and song select says so while it shows
// that song and difficulty.
TEST_F(RecordsInPlayTest, SongSelectSaysWhenABestPlaysReplayCantBeRead) {
  const struct {
    const char* Name;
    const char* Sql;  // done to the file once the keeper has read it
    const char* Said;
  } cases[] = {
      {"its replay damaged", "UPDATE plays SET replay = x'01ff'",
       "korundel: the replay of a best play is damaged: it can't be watched\n"},
      {"its play gone", "DELETE FROM plays",
       "korundel: the replay of a best play can't be read from RECORDS: the records have no play 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    TempRecordsHome home;
    StartPlayRecords();
    PlayOneNote({{101, KeyS}});
    ASSERT_NO_FATAL_FAILURE(ReadRecordsAgainThenChange(c.Sql));
    ScreenFrame({KeyEnter});
    testing::internal::CaptureStderr();
    ScreenFrame({KeyBackspace});
    WaitForRecords();
    ScreenFrame();
    std::string said = c.Said;
    if (const size_t at = said.find("RECORDS"); at != std::string::npos) said.replace(at, 7, RecordsPath());
    EXPECT_EQ(said, testing::internal::GetCapturedStderr());
    EXPECT_EQ(SceneSelect, SceneId);
    ScreenFrame();
    EXPECT_NE("", FakeLog("DrawTextWithFont(24,424,this best play's replay can't be read: it can't be watched"));
    ScreenFrame({KeyRight});
    ScreenFrame();
    EXPECT_EQ("", FakeLog("DrawTextWithFont(24,424,")) << "another difficulty";
  }
}

TEST_F(RecordsInPlayTest, SongSelectSaysWhenTheRecordsWereSetAside) {
  TempRecordsHome home;
  fs::create_directories(fs::path(RecordsPath()).parent_path());
  std::ofstream(RecordsPath()) << std::string(4096, 'x');  // not a database
  StartPlayRecords();
  WaitForRecords();
  SceneId = SceneSelect;
  ScreenFrame();
  EXPECT_NE("", FakeLog("DrawTextWithFont(24,424,records.sqlite3 was damaged"));
  bool setAside = false;
  for (const auto& entry : fs::directory_iterator(fs::path(RecordsPath()).parent_path()))
    setAside |= entry.path().filename().string().rfind("records.sqlite3.damaged-", 0) == 0;
  EXPECT_TRUE(setAside);
}

TEST_F(RecordsInPlayTest, APlayWhoseRecordCantBeSavedStillShowsItsResult) {
  TempRecordsHome home;
  fs::create_directories(RecordsPath());  // a folder where the file should be
  Chart({{0.1, 1}});
  StartPlayRecords();
  PlayOneNote({{101, KeyS}});
  WaitForRecords();
  ASSERT_EQ(SceneResult, SceneId);
  EXPECT_EQ(1, PlayState.PerfectCount);
  RunResultScene();
  EXPECT_NE("", FakeLog("DrawTextWithFont(430,156,record not saved"));
}

TEST_F(RecordsInPlayTest, TheKeyOfASongIsTheKeyOfItsPlay) {
  Chart({{0.1, 1}, {0.1, 3}, {0.55, 9}, {-1, 2}});
  const ChartNotes notes = NotesOfSong(Song(), Basic);
  EXPECT_EQ(ChartKeyOf(PlayState.NoteFrame, PlayState.NoteLane, PlayState.NoteCount), ChartKeyOf(notes));
}

}  // namespace
