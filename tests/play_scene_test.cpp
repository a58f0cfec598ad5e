// The play timeline as the player meets it, frame by frame:
//
//   play frame:   1        2      ...  F+91..93  F+94..96  F+97..100  F+101   F+102
//   note:         spawns   y=-10        GOOD      PERFECT    GOOD     last move  lost
//
// with F the note's frame (time x 60, halves up) and no tie before it.
#include <gtest/gtest.h>

#include "tests/play_fixture.h"

namespace {

class PlaySceneTest : public PlayFixture {};

constexpr int KeyS = 31;  // lane 1

TEST_F(PlaySceneTest, OneNoteFallsFourPixelsAFrameFromItsSpawn) {
  Chart({{0.0, 1}});
  Frame();
  EXPECT_EQ(0, PlayState.NewestNote) << "spawned at the end of play frame 1";
  EXPECT_EQ("", FakeLog("DrawImage(16,"));
  for (int k = 1; k <= 100; ++k) {
    Frame();
    EXPECT_EQ("DrawImage(16," + std::to_string(4 * k - 14) + ",7,1)", FakeLog("DrawImage(16,"))
        << "play frame " << FramesRun;
  }
  EXPECT_EQ(400, PlayState.NoteY[0]);
  EXPECT_EQ(0, PlayState.MissCount);
  Frame();  // play frame 102: drawn a last time at 390, then lost
  EXPECT_EQ("DrawImage(16,390,7,1)", FakeLog("DrawImage(16,"));
  EXPECT_EQ(1, PlayState.MissCount);
  Frame();
  EXPECT_EQ("", FakeLog("DrawImage(16,"));
}

TEST_F(PlaySceneTest, APressGradesByTheFrameItLandsIn) {
  // A note at frame F = 6 (0.1 s): GOOD in F+91..93 and F+97..100, PERFECT in F+94..96.
  const int F = 6;
  const std::pair<int, const char*> cases[] = {
      {F + 90, "none"}, {F + 91, "GOOD"},    {F + 93, "GOOD"},    {F + 94, "PERFECT"},
      {F + 95, "PERFECT"}, {F + 96, "PERFECT"}, {F + 97, "GOOD"}, {F + 100, "GOOD"},
      {F + 101, "none"},
  };
  for (const auto& [pressFrame, grade] : cases) {
    SetUp();
    Chart({{0.1, 1}});
    RunTo(pressFrame - 1);
    Frame({KeyS});
    RunTo(F + 103);
    const std::string got = PlayState.PerfectCount ? "PERFECT" : PlayState.GoodCount ? "GOOD" : "none";
    EXPECT_EQ(grade, got) << "press in play frame " << pressFrame;
    EXPECT_EQ(std::string(grade) == "none" ? 1 : 0, PlayState.MissCount) << pressFrame;
  }
}

TEST_F(PlaySceneTest, HoldingTheKeyThroughTheWindowGradesNothing) {
  Chart({{0.0, 1}});
  RunTo(80);
  for (int f = 81; f <= 103; ++f) Frame({KeyS});
  EXPECT_EQ(0, PlayState.PerfectCount + PlayState.GoodCount);
  EXPECT_EQ(1, PlayState.MissCount);
}

TEST_F(PlaySceneTest, NotesSharingAFrameSpawnOneAFrameAndDelayTheRest) {
  Chart({{0.0, 2}, {0.0, 7}, {1.0, 3}});
  Frame();
  EXPECT_EQ(0, PlayState.NewestNote);
  Frame();
  EXPECT_EQ(1, PlayState.NewestNote);
  RunTo(61);
  EXPECT_EQ(1, PlayState.NewestNote) << "the tie put the third note a frame late";
  Frame();
  EXPECT_EQ(2, PlayState.NewestNote) << "spawned at the end of play frame 62";
  EXPECT_EQ(PlayState.NoteY[0] - 4, PlayState.NoteY[1]);
}

TEST_F(PlaySceneTest, ANoteBackInTimeStopsTheSpawning) {
  Chart({{1.0, 1}, {0.9, 2}, {2.0, 3}});
  RunTo(300);
  EXPECT_EQ(0, PlayState.NewestNote);
  EXPECT_EQ(1, PlayState.MissCount);
}

TEST_F(PlaySceneTest, NoPhantomNotesPastTheChart) {
  for (auto notes : {std::initializer_list<std::pair<double, int>>{},
                     std::initializer_list<std::pair<double, int>>{{0.0, 1}, {0.0, 2}}}) {
    SetUp();
    Chart(notes);
    RunTo(300);
    EXPECT_EQ(static_cast<int>(notes.size()) - 1, PlayState.NewestNote);
    EXPECT_EQ(static_cast<int>(notes.size()), PlayState.MissCount) << "only real notes are lost";
  }
}

TEST_F(PlaySceneTest, ChartOf600NotesNeverReadsPastItsLastSlot) {
  for (int i = 0; i < MaxChartNotes; ++i) {
    Song().ChartTimes[Basic][i] = 0;
    Song().ChartLanes[Basic][i] = 1 + i % 9;
  }
  Song().ChartCounts[Basic] = MaxChartNotes;
  PreparePlay(Song());
  RunTo(800);
  EXPECT_EQ(MaxChartNotes - 1, PlayState.NewestNote);
  EXPECT_EQ(MaxChartNotes, PlayState.MissCount);
}

TEST_F(PlaySceneTest, LanesOutsideOneToNineFallUnseenAndAreLost) {
  Chart({{0.0, 0}, {0.0, 10}, {0.0, -1}});
  RunTo(110);
  EXPECT_EQ(3, PlayState.MissCount);
  for (const std::string& call : FakeCalls()) EXPECT_EQ(std::string::npos, call.find(",-10,")) << call;
}

TEST_F(PlaySceneTest, OnePressGradesEveryNoteOfTheLaneInAWindow) {
  // Frames 0 and 6: in play frame 100 the first is at 396 (GOOD), the second at 372 (PERFECT).
  Chart({{0.0, 1}, {0.1, 1}});
  RunTo(99);
  Frame({KeyS});
  EXPECT_EQ(1, PlayState.PerfectCount);
  EXPECT_EQ(1, PlayState.GoodCount);
  EXPECT_EQ(2, PlayState.Combo);
  EXPECT_EQ(2, PlayState.LaneMark[0]) << "the oldest note is graded last: GOOD";
  EXPECT_EQ(500000 + 350000, PlayState.Score);
}

TEST_F(PlaySceneTest, SoundStartsAfterTheDelayAndItsEndEndsThePlay) {
  Song().MusicDelay = 100;  // more than 100 ms: play frame 8 (116 ms)
  Chart({{0.0, 1}});
  RunTo(6);
  Frame();
  EXPECT_EQ("", FakeLog("StartSound"));
  Frame();
  EXPECT_EQ("StartSound(1001,1,1)", FakeLog("StartSound"));
  EXPECT_TRUE(MusicStarted);
  RunTo(50);
  EXPECT_EQ(ScenePlay, SceneId);
  FakeSetSoundState(SongSound, 0);  // the song reaches its end with the note still falling
  Frame();
  EXPECT_EQ(SceneResult, SceneId);
  EXPECT_FALSE(MusicStarted);
  EXPECT_EQ(0, PlayState.MissCount + PlayState.PerfectCount + PlayState.GoodCount);
  // The frame that ends the play is drawn in full: background, display, notes.
  EXPECT_EQ("DrawImage(0,0,2,1)", FakeCalls().front());
}

TEST_F(PlaySceneTest, DelayOfZeroOrLessStartsInTheFirstFramesThatAllowIt) {
  const std::pair<int, int> cases[] = {{0, 2}, {-1, 1}, {-5000, 1}};
  for (const auto& [delay, startFrame] : cases) {
    SetUp();
    Song().MusicDelay = delay;
    Chart({});
    Frame();  // the clock does not move inside a frame here
    EXPECT_EQ(startFrame == 1, MusicStarted) << delay;
    Frame();
    EXPECT_TRUE(MusicStarted) << delay;
  }
}

struct OffsetCase {
  int Delay;
  int Offset;
  int StartFrame;     // the play frame that starts the sound; its clock reads 1000 (n - 1) / 60
  const char* Start;  // the call
};

TEST_F(PlaySceneTest, TheSoundOffsetStartsTheSoundEarlierOrLaterAndSeeksWhenItPassesTheDelay) {
  const OffsetCase cases[] = {
      {100, 0, 8, "StartSound(1001,1,1)"},      // after 100 ms: 116 ms
      {100, 40, 5, "StartSound(1001,1,1)"},     // after 60 ms: 66 ms
      {100, -50, 11, "StartSound(1001,1,1)"},   // after 150 ms: 166 ms
      {300, 300, 2, "StartSound(1001,1,1)"},    // after 0 ms, as a delay of 0 would
      {100, 150, 1, "StartSoundFrom(1001,50)"},  // due 50 ms before the play: 50 ms in
      {0, 300, 1, "StartSoundFrom(1001,300)"},
      {-200, 100, 1, "StartSoundFrom(1001,100)"},  // a delay below 0 counts as 0...
      {-200, -100, 8, "StartSound(1001,1,1)"},
      {-200, 0, 1, "StartSound(1001,1,1)"},       // ...but with no offset it stands as it is
  };
  for (const OffsetCase& c : cases) {
    SetUp();
    Song().MusicDelay = c.Delay;
    PlayerSettings.Controls.SoundOffset = c.Offset;
    Chart({{0.0, 1}});
    std::string start;
    while (start.empty() && FramesRun < 100) {
      Frame();
      start = FakeLog("StartSound");
    }
    EXPECT_EQ(c.StartFrame, FramesRun) << c.Delay << " " << c.Offset;
    EXPECT_EQ(c.Start, start) << c.Delay << " " << c.Offset;
    // From then on the song is kept where the play's clock has it: as far into it as the play
    // has run past its start.
    RunTo(120);
    const double startAfter = SoundStartAfter(c.Delay);
    EXPECT_DOUBLE_EQ(1000 * 119 / 60 - startAfter, FakeSoundInStepAt(SongSound)) << c.Delay << " " << c.Offset;
  }
  PlayerSettings.Controls.SoundOffset = 0;
}

TEST_F(PlaySceneTest, SongWithoutSoundEndsOnceItsDelayHasPassed) {
  Song().SoundHandle = -1;
  Song().MusicDelay = 50;
  Chart({{0.0, 1}});
  RunTo(4);
  EXPECT_EQ(ScenePlay, SceneId);
  Frame();  // 66 ms
  EXPECT_EQ("StartSound(-1,1,1)", FakeLog("StartSound"));
  EXPECT_EQ(SceneResult, SceneId);
}

TEST_F(PlaySceneTest, RefusedSoundHandleCountsAsNoSoundAndThePlayEndsAfterItsDelay) {
  // An unfilled record's 0 (no platform handle is ever 0), and one never given out.
  for (const int refused : {0, 4242}) {
    SetUp();
    Song().SoundHandle = refused;
    Song().MusicDelay = 50;
    Chart({{0.0, 1}});
    RunTo(4);  // 50 ms
    EXPECT_EQ(ScenePlay, SceneId) << refused;
    Frame();   // 66 ms
    EXPECT_EQ("StartSound(" + std::to_string(refused) + ",1,1)", FakeLog("StartSound")) << refused;
    EXPECT_EQ(SceneResult, SceneId) << refused;
    EXPECT_FALSE(MusicStarted) << refused;
  }
}

TEST_F(PlaySceneTest, TakesTheStartTimeOnlyInTheFirstPlayFrame) {
  Chart({});
  Frame();
  EXPECT_EQ(100000, PlayStartTime);
  EXPECT_FALSE(AwaitingFirstPlayFrame);
  Frame();
  EXPECT_EQ(100000, PlayStartTime);
}

}  // namespace
