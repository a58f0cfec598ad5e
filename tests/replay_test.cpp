// Replays: random plays with random play options made through the game's own frame loop and play
// code, kept in a records file and run again from it, each reproduced exactly; and the chart
// tool's records, replay and backup commands on a records file of the test's own.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "platform/fake/fake_platform.h"
#include "records/records_db.h"
#include "records/replay_code.h"
#include "scenes/judgement.h"
#include "scenes/play_input.h"
#include "scenes/play_records.h"
#include "scenes/play_scene.h"
#include "scenes/play_state.h"
#include "settings/settings.h"
#include "tests/game_state_reset.h"
#include "tools/autoplay.h"

namespace {

namespace fs = std::filesystem;

// What a play left: its counters and the fate of every slot.
struct PlayEnd {
  int Score, MaxCombo, PerfectCount, GoodCount, MissCount, NewestNote, FrameCounter;
  std::vector<int> NoteY, NoteLane;
  std::vector<bool> NoteActive;
  // The defaulted comparison takes in a new member by itself, but EndOfPlay must also fill it.
  bool operator==(const PlayEnd&) const = default;
};

PlayEnd EndOfPlay() {
  PlayEnd end{PlayState.Score,       PlayState.MaxCombo,  PlayState.PerfectCount, PlayState.GoodCount,
              PlayState.MissCount,   PlayState.NewestNote, PlayState.FrameCounter, {}, {}, {}};
  end.NoteY.assign(PlayState.NoteY, PlayState.NoteY + PlayState.NoteCount);
  end.NoteLane.assign(PlayState.NoteLane, PlayState.NoteLane + PlayState.NoteCount);
  end.NoteActive.assign(PlayState.NoteActive, PlayState.NoteActive + PlayState.NoteCount);
  return end;
}

struct RecordedPlay {
  ChartNotes Notes;  // the chart's, in its own lanes
  LaneChoice Lanes;
  std::vector<LaneEvent> Events;
  int Frames = 0;
  PlayEnd End;
};

// A random play: a chart of random notes (ties and a stray lane 0 among them), random play options
// (speed, covers, lift, lane order and seed), a sound that ends at a random frame, and the keys of
// the lanes pressed, held, released and chorded at random, with presses in the very frames notes
// spawn, all through the frame loop's key counters.
RecordedPlay PlayAtRandom(unsigned seed) {
  std::mt19937 random(seed);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  ResetGameState();
  FakeSetRecording(false);
  PlatformInit();
  SongRecord& song = SongCatalogue.Records[0];
  const int count = 1 + random() % 80;
  double time = 0;
  for (int i = 0; i < count; ++i) {
    if (!chance(15)) time += (random() % 40) / 60.0;  // otherwise a tie with the note before
    song.ChartTimes[Basic][i] = time;
    song.ChartLanes[Basic][i] = chance(2) ? 0 : 1 + random() % 9;
  }
  song.ChartCounts[Basic] = count;
  song.SoundHandle = LoadSoundFile("music/song.mp3", 3, -1);
  SongCatalogue.SongCount = 1;
  PlayOptions& options = PlayerSettings.Play;
  options.SpeedQuarters = MinSpeedQuarters + random() % MaxSpeedQuarters;
  options.CoverTop = chance(50) ? 0 : random() % (MaxCoverTop + 1);
  options.CoverBottom = chance(50) ? 0 : random() % (MaxCoverBottom + 1);
  options.Lift = chance(50) ? 0 : random() % (MaxLift + 1);
  options.Lanes = static_cast<LaneOrder>(random() % 4);
  PreparePlay(song, {options.Lanes, IsSeeded(options.Lanes) ? static_cast<std::uint32_t>(random()) : 0});
  SceneId = ScenePlay;
  const int soundEnds = 20 + random() % (FrameOfTime(time) + 140);
  const int holdPercent = random() % 60;
  bool down[LaneCount] = {};
  for (int frame = 1; SceneId == ScenePlay && frame < 5000; ++frame) {
    FakeSetClock(1000000 + 1000 * frame / 60);
    if (MusicStarted) FakeSetSoundState(song.SoundHandle, frame < soundEnds ? 1 : 0);
    const int next = PlayState.NewestNote + 1;
    const bool spawning = next < PlayState.NoteCount && PlayState.NoteFrame[next] == PlayState.FrameCounter;
    const bool chord = chance(5);
    for (int lane = 1; lane <= LaneCount; ++lane) {
      bool& d = down[lane - 1];
      if (spawning && PlayState.NoteLane[next] == lane) d = true;
      else if (chord) d = true;
      else if (d) d = chance(holdPercent);
      else d = chance(8);
      FakeSetKey(LaneKey[lane - 1], d);
    }
    UpdateKeyHoldTable();
    RunPlayScene();
  }
  RecordedPlay play;
  play.Notes.Frames.assign(PlayState.NoteFrame, PlayState.NoteFrame + PlayState.NoteCount);
  play.Notes.Lanes.assign(PlayState.ChartLane, PlayState.ChartLane + PlayState.NoteCount);
  play.Lanes = PlayState.Lanes;
  play.Events = RecordedLaneEvents();
  play.Frames = PlayFrame;
  play.End = EndOfPlay();
  return play;
}

// The play as the records keep it.
PlayRecord RecordOf(const RecordedPlay& play) {
  PlayRecord record;
  record.PlayedAt = "2026-12-14T12:00:00Z";
  record.ChartKey = ChartKeyOf(play.Notes);
  record.SongFile = "it's 100% \x83\x65.txt";
  record.Title = "\"Quoted\" \xff\xfe title";
  record.Score = play.End.Score;
  record.PerfectCount = play.End.PerfectCount;
  record.GoodCount = play.End.GoodCount;
  record.MissCount = play.End.MissCount;
  record.MaxCombo = play.End.MaxCombo;
  record.Rank = RankLetter(record.Score);
  record.Frames = play.Frames;
  record.Replay = PackReplay(play.Events);
  record.Lanes = play.Lanes;
  return record;
}

TEST(ReplayTest, ThousandsOfRandomPlaysWithRandomOptionsReplayExactlyFromTheRecords) {
  const std::string file = (fs::temp_directory_path() / ("korundel-replays-" + std::to_string(getpid()))).string();
  fs::remove(file);
  RecordsDb records;
  std::string notice, error;
  ASSERT_TRUE(OpenRecords(records, file, notice)) << notice;
  sqlite3_exec(records.Db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);  // quick, not durable
  int differing = 0;
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    const RecordedPlay play = PlayAtRandom(seed);
    ASSERT_NE(SceneId, ScenePlay) << "seed " << seed << ": the play never ended";
    ASSERT_TRUE(SavePlay(records, RecordOf(play), play.Notes, error)) << error;
    // Everything the replay needs, from the file.
    const std::optional<PlayRecord> kept = PlayById(records, seed);  // a new file's ids count from 1
    ASSERT_TRUE(kept) << seed;
    ChartNotes notes;
    ASSERT_TRUE(NotesOfChart(records, kept->ChartKey, notes)) << seed;
    std::vector<LaneEvent> events;
    ASSERT_TRUE(UnpackReplay(kept->Replay, events, AutoplayMaxFrames, MaxReplayEvents)) << seed;
    const ReplayOutcome replay = ReplayPlay(notes, kept->Lanes, events, kept->Frames, kept->SoundOffset);
    if (!(EndOfPlay() == play.End)) ++differing;
    EXPECT_EQ(play.End.Score, replay.Score) << "seed " << seed;
    EXPECT_TRUE(EndOfPlay() == play.End) << "seed " << seed << ": lanes " << LaneOrderName(play.Lanes.Order);
    if (differing > 5) break;
  }
  EXPECT_EQ(0, differing);
  CloseRecords(records);
  for (const char* companion : {"", "-wal", "-shm"}) fs::remove(file + companion);
}

// ---- The chart tool on a records file ----

struct ToolRun {
  int Status;
  std::string Out;
};

// The command goes through a shell, so paths in the arguments must have no spaces or shell
// characters. Standard error is dropped, leaving Out as clean JSON to parse.
ToolRun Tool(const std::string& arguments) {
  const std::string command = std::string(KORUNDEL_CHART_TOOL) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, ""};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Out.append(buffer, n);
  const int status = pclose(pipe);
  // A tool ended by a signal gives -1, which no test takes for an exit status of 0 or 1.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class RecordsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folders.
    Folder = fs::temp_directory_path() / ("korundel-records-tool-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    File = (Folder / "records.sqlite3").string();
  }
  void TearDown() override { fs::remove_all(Folder); }

  // Saves a random play with its stored score as scored, plus scoreChange.
  long long Save(unsigned seed, int scoreChange = 0) {
    const RecordedPlay play = PlayAtRandom(seed);
    PlayRecord record = RecordOf(play);
    record.Score += scoreChange;
    record.Rank = RankLetter(record.Score);
    RecordsDb records;
    std::string notice, error;
    EXPECT_TRUE(OpenRecords(records, File, notice)) << notice;
    EXPECT_TRUE(SavePlay(records, record, play.Notes, error)) << error;
    const std::vector<PlayRecord> plays = ListPlays(records, false, "");
    CloseRecords(records);
    return plays.empty() ? 0 : plays.back().Id;
  }

  fs::path Folder;
  std::string File;
};

TEST_F(RecordsToolTest, ReplayReproducesAStoredPlayAndSaysWhenItDiffers) {
  const long long faithful = Save(7);
  // One point more than the replay gives is enough for exit status 1.
  const long long altered = Save(8, 1);
  const ToolRun good = Tool("replay " + std::to_string(faithful) + " --records " + File);
  EXPECT_EQ(0, good.Status);
  const nlohmann::json json = nlohmann::json::parse(good.Out);
  EXPECT_TRUE(json.contains("notes") && json.contains("score"));
  EXPECT_EQ(1, Tool("replay " + std::to_string(altered) + " --records " + File).Status);
  EXPECT_EQ(1, Tool("replay 999 --records " + File).Status);
  EXPECT_EQ(1, Tool("replay 1 --records " + (Folder / "none.sqlite3").string()).Status);
}

TEST_F(RecordsToolTest, RecordsListsBestsPlaysAndOneChart) {
  Save(11);
  Save(11, 5);  // the same chart, a better score
  Save(12);
  const nlohmann::json bests = nlohmann::json::parse(Tool("records --records " + File).Out);
  const nlohmann::json plays = nlohmann::json::parse(Tool("records --plays --records " + File).Out);
  ASSERT_EQ(2u, bests.size());
  ASSERT_EQ(3u, plays.size());
  EXPECT_EQ(plays[1]["score"], bests[0]["score"]);
  EXPECT_EQ("it's 100% \xe3\x83\x86.txt", bests[0]["song_file"]) << "a code page 932 name shown as text";
  // Each play's lane order, and its seed where it has one.
  for (const auto& [at, seed] : {std::pair{0, 11u}, {1, 11u}, {2, 12u}}) {
    const LaneChoice lanes = PlayAtRandom(seed).Lanes;
    EXPECT_EQ(LaneOrderName(lanes.Order), plays[at]["lanes"]) << at;
    EXPECT_EQ(IsSeeded(lanes.Order) ? nlohmann::json(lanes.Seed) : nlohmann::json(), plays[at]["seed"]) << at;
  }
  const std::string key = plays[2]["chart_key"];
  const nlohmann::json one = nlohmann::json::parse(Tool("records --plays --chart " + key + " --records " + File).Out);
  ASSERT_EQ(1u, one.size());
  EXPECT_EQ(key, one[0]["chart_key"]);
}

TEST_F(RecordsToolTest, BackupMakesANewFileAndNeverReplacesOne) {
  Save(21);
  const std::string backup = (Folder / "backup.sqlite3").string();
  EXPECT_EQ(0, Tool("records --backup " + backup + " --records " + File).Status);
  EXPECT_EQ(Tool("records --plays --records " + File).Out, Tool("records --plays --records " + backup).Out);
  // The second backup to the same path must fail, as the file is there now.
  EXPECT_EQ(1, Tool("records --backup " + backup + " --records " + File).Status);
}

}  // namespace
