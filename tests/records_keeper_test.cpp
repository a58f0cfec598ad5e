// The records keeper with its own thread, on records in a temporary folder: the bests and last
// played times it reads, a best's replay read when asked for (a kept one at hand), a kept play
// known at once (also while the file is still being read) and saved in order, what it says of
// files it can't use, and stopping (which saves what is queued) and starting again.
#include "records/records_keeper.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "records/records_db.h"
#include "tests/records_fixture.h"

namespace {

class RecordsKeeperTest : public ::testing::Test {
 protected:
  void TearDown() override { StopRecordsKeeper(); }

  struct Play {
    int Seed, Score;
    const char* PlayedAt = "2026-12-24T18:30:00Z";
  };
  // A records file with these plays, in this order.
  void MakeFile(std::initializer_list<Play> plays) {
    RecordsDb records;
    std::string notice, error;
    ASSERT_TRUE(OpenRecords(records, Path, notice)) << notice;
    for (const Play& play : plays) {
      const PlayRecord record = MadeUpPlay(play.Seed, play.Score, play.PlayedAt);
      ASSERT_TRUE(SavePlay(records, record, MadeUpNotes(play.Seed), error)) << error;
    }
    CloseRecords(records);
  }

  // Every play of the file now, their scores in the order saved.
  std::string SavedScores() {
    RecordsDb records;
    std::string error;
    if (!OpenRecordsToRead(records, Path, error)) return error;
    const std::string scores = Scores(ListPlays(records, false, ""));
    CloseRecords(records);
    return scores;
  }

  static std::string Key(int seed) { return MadeUpPlay(seed, 0).ChartKey; }

  RecordsTempFolder Folder;
  std::string Path = Folder / "korundel/records.sqlite3";
};

TEST_F(RecordsKeeperTest, KnowsTheBestOfEachChartOnceTheFileIsRead) {
  MakeFile({{1, 500, "2026-12-23T10:00:00Z"}, {1, 900, "2026-12-21T10:00:00Z"}, {2, 300}});
  StartRecordsKeeper(Path);
  WaitForRecords();
  EXPECT_EQ(900, KnownBestScore(Key(1)));
  EXPECT_EQ(300, KnownBestScore(Key(2)));
  EXPECT_EQ(-1, KnownBestScore(Key(3)));
  EXPECT_EQ("2026-12-23T10:00:00Z", KnownLastPlayed(Key(1)));
  EXPECT_EQ("2026-12-24T18:30:00Z", KnownLastPlayed(Key(2)));
  EXPECT_EQ("", KnownLastPlayed(Key(3)));
  EXPECT_EQ("", RecordsNotice());
}

// A replay of one tap in lane 1 at frame, as a play's own.
PlayRecord WithReplay(PlayRecord play, int frame) {
  play.Frames = frame + 100;
  play.Replay = PackReplay({{frame, 1, true}, {frame + 4, 1, false}});
  return play;
}

TEST_F(RecordsKeeperTest, ABestsReplayIsReadFromTheFileWhenAskedForAndAKeptBestsIsAtHand) {
  {
    RecordsDb records;
    std::string notice, error;
    ASSERT_TRUE(OpenRecords(records, Path, notice)) << notice;
    for (const auto& [seed, score, frame] : {std::tuple{1, 500, 10}, {1, 900, 20}, {1, 900, 30}, {2, 300, 40}}) {
      ASSERT_TRUE(SavePlay(records, WithReplay(MadeUpPlay(seed, score), frame), MadeUpNotes(seed), error)) << error;
    }
    // The test holds the file's write lock, so the keeper waits in opening it until let go.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(records.Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    StartRecordsKeeper(Path);
    // Kept while the file can't be read: its replay is at hand, also once the file's best is known
    // (the file's 300 is lower).
    const PlayRecord kept = WithReplay(MadeUpPlay(2, 600), 50);
    KeepPlay(kept, MadeUpNotes(2));
    PlayReplay replay;
    ASSERT_EQ(ReplayLoad::Ready, AskBestReplay(Key(2), replay));
    EXPECT_EQ(kept.Replay, replay.Replay);
    EXPECT_EQ(kept.Frames, replay.Frames);
    EXPECT_EQ(ReplayLoad::NoBest, AskBestReplay(Key(1), replay)) << "the file not read yet";
    CloseRecords(records);
  }
  WaitForRecords();
  PlayReplay replay;
  EXPECT_EQ(ReplayLoad::NoBest, AskBestReplay(Key(3), replay));
  ASSERT_EQ(ReplayLoad::Ready, AskBestReplay(Key(2), replay));
  EXPECT_EQ(150, replay.Frames);

  // The file's best of chart 1, the earlier of its two 900s, read when asked for.
  EXPECT_EQ(ReplayLoad::Loading, AskBestReplay(Key(1), replay));
  WaitForRecords();
  ASSERT_EQ(ReplayLoad::Ready, AskBestReplay(Key(1), replay));
  EXPECT_EQ(120, replay.Frames);
  EXPECT_EQ(WithReplay(MadeUpPlay(1, 0), 20).Replay, replay.Replay);
  EXPECT_EQ(ReplayLoad::Loading, AskBestReplay(Key(1), replay)) << "handed over, asked again";
  WaitForRecords();
  EXPECT_EQ(ReplayLoad::Ready, AskBestReplay(Key(1), replay));
}

TEST_F(RecordsKeeperTest, AReplayTheFileCantGiveIsAFailureSaidInOneLine) {
  const struct {
    const char* Name;
    const char* Sql;  // what another game did to the file once the keeper had read it
    const char* Why;
  } cases[] = {
      {"the best's play gone", "DELETE FROM plays WHERE id = 2", "the records have no play 2"},
      {"the plays gone", "DROP TABLE plays", "no such table: plays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Folder / "korundel");
    MakeFile({{1, 500}, {1, 900}});
    StartRecordsKeeper(Path);
    WaitForRecords();
    RecordsDb other;
    std::string notice;
    ASSERT_TRUE(OpenRecords(other, Path, notice)) << notice;
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other.Db, c.Sql, nullptr, nullptr, nullptr));
    CloseRecords(other);
    testing::internal::CaptureStderr();
    PlayReplay replay;
    EXPECT_EQ(ReplayLoad::Loading, AskBestReplay(Key(1), replay));
    WaitForRecords();
    EXPECT_EQ(ReplayLoad::Failed, AskBestReplay(Key(1), replay));
    EXPECT_EQ("korundel: the replay of a best play can't be read from " + Path + ": " + c.Why + "\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(900, KnownBestScore(Key(1))) << "the best is still known";
    StopRecordsKeeper();
  }
}

TEST_F(RecordsKeeperTest, AKeptPlayIsKnownAtOnceAndSavedInOrder) {
  MakeFile({{1, 900}});
  StartRecordsKeeper(Path);
  // Kept at once, whether the file has been read yet or not: a lower score never hides the
  // file's best, a higher one is the best at once.
  const int lower = KeepPlay(MadeUpPlay(1, 600), MadeUpNotes(1));
  const int higher = KeepPlay(MadeUpPlay(2, 400), MadeUpNotes(2));
  EXPECT_EQ(400, KnownBestScore(Key(2)));
  WaitForRecords();
  EXPECT_EQ(900, KnownBestScore(Key(1)));
  const int best = KeepPlay(MadeUpPlay(1, 950), MadeUpNotes(1));
  EXPECT_EQ(950, KnownBestScore(Key(1)));
  std::vector<int> tickets;
  for (int score = 1; score <= 20; ++score) tickets.push_back(KeepPlay(MadeUpPlay(3, score), MadeUpNotes(3)));
  WaitForRecords();
  for (int ticket : {lower, higher, best}) EXPECT_EQ(SaveState::Saved, SaveOutcome(ticket));
  for (int ticket : tickets) EXPECT_EQ(SaveState::Saved, SaveOutcome(ticket));
  EXPECT_EQ("900 600 400 950 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", SavedScores());
}

TEST_F(RecordsKeeperTest, AKeptPlayIsTheLastPlayedAtOnceWhileTheFileIsReadAndAfter) {
  MakeFile({{1, 900, "2026-12-20T10:00:00Z"}, {1, 500, "2026-12-22T10:00:00Z"},
            {2, 300, "2026-12-22T10:00:00Z"}});
  // The test holds the file's write lock, so the keeper waits in opening it until let go.
  RecordsDb holder;
  std::string notice;
  ASSERT_TRUE(OpenRecords(holder, Path, notice)) << notice;
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder.Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  StartRecordsKeeper(Path);
  KeepPlay(MadeUpPlay(1, 600, "2026-12-23T10:00:00Z"), MadeUpNotes(1));
  KeepPlay(MadeUpPlay(3, 100, "2026-12-23T11:00:00Z"), MadeUpNotes(3));
  EXPECT_EQ("2026-12-23T10:00:00Z", KnownLastPlayed(Key(1)));
  EXPECT_EQ(600, KnownBestScore(Key(1))) << "the file not read yet";
  EXPECT_EQ("", KnownLastPlayed(Key(2)));
  sqlite3_exec(holder.Db, "ROLLBACK", nullptr, nullptr, nullptr);
  CloseRecords(holder);
  WaitForRecords();
  EXPECT_EQ("2026-12-23T10:00:00Z", KnownLastPlayed(Key(1))) << "the kept play, not the file's newest";
  EXPECT_EQ(900, KnownBestScore(Key(1))) << "the file's best";
  EXPECT_EQ("2026-12-22T10:00:00Z", KnownLastPlayed(Key(2)));
  EXPECT_EQ("2026-12-23T11:00:00Z", KnownLastPlayed(Key(3)));

  // Kept afterwards: the last played at once; but one whose time is before the newest (a clock
  // set back) is not the newest, as the file would have it too.
  KeepPlay(MadeUpPlay(2, 50, "2026-12-25T10:00:00Z"), MadeUpNotes(2));
  EXPECT_EQ("2026-12-25T10:00:00Z", KnownLastPlayed(Key(2)));
  KeepPlay(MadeUpPlay(1, 50, "2026-12-21T10:00:00Z"), MadeUpNotes(1));
  EXPECT_EQ("2026-12-23T10:00:00Z", KnownLastPlayed(Key(1)));
  EXPECT_EQ(300, KnownBestScore(Key(2)));
  WaitForRecords();
  EXPECT_EQ("900 500 300 600 100 50 50", SavedScores());
}

TEST_F(RecordsKeeperTest, StoppingSavesWhatIsQueuedAndItStartsAgain) {
  StopRecordsKeeper();  // never started: nothing to do
  StartRecordsKeeper(Path);
  std::vector<int> tickets;
  for (int score = 1; score <= 30; ++score) tickets.push_back(KeepPlay(MadeUpPlay(1, score), MadeUpNotes(1)));
  StopRecordsKeeper();
  for (int ticket : tickets) EXPECT_EQ(SaveState::Saved, SaveOutcome(ticket));
  StopRecordsKeeper();

  // Kept while stopped: known, not saved.
  testing::internal::CaptureStderr();
  const int stopped = KeepPlay(MadeUpPlay(2, 10), MadeUpNotes(2));
  EXPECT_EQ("korundel: the play was not saved: the records keeper is not running\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(SaveState::NotSaved, SaveOutcome(stopped));
  EXPECT_EQ(10, KnownBestScore(Key(2)));

  StartRecordsKeeper(Path);
  WaitForRecords();
  EXPECT_EQ(30, KnownBestScore(Key(1)));
  EXPECT_EQ(-1, KnownBestScore(Key(2))) << "a start knows only what the file holds";
  const int again = KeepPlay(MadeUpPlay(2, 20), MadeUpNotes(2));
  WaitForRecords();
  EXPECT_EQ(SaveState::Saved, SaveOutcome(again));
  std::string expected;
  for (int score = 1; score <= 30; ++score) expected += std::to_string(score) + " ";
  EXPECT_EQ(expected + "20", SavedScores());
}

TEST_F(RecordsKeeperTest, SaysWhenTheRecordsAreDamagedNewerOrNowhere) {
  const struct {
    const char* Name;
    void (*Make)(const std::string& path);
    bool Saves;
    const char* Notice;  // how it starts
  } cases[] = {
      {"a damaged file",
       [](const std::string& path) {
         std::filesystem::create_directories(std::filesystem::path(path).parent_path());
         WriteBytes(path, std::string(4096, '#'));
       },
       true, "korundel: records.sqlite3 was damaged (file is not a database) and is set aside as records.sqlite3.damaged-"},
      {"a newer game's file",
       [](const std::string& path) {
         RecordsDb records;
         std::string notice;
         OpenRecords(records, path, notice);
         const std::string newer = "PRAGMA user_version = " + std::to_string(RecordsSchemaVersion + 1);
         sqlite3_exec(records.Db, newer.c_str(), nullptr, nullptr, nullptr);
         CloseRecords(records);
       },
       false, "korundel: records.sqlite3 is from a newer Korundel: records are shown, new plays are not saved"},
      {"no home folder", nullptr, false, "korundel: there is no home folder to keep the records in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Folder / "korundel");
    if (c.Make) c.Make(Path);
    const std::string path = c.Make ? Path : "";
    testing::internal::CaptureStderr();
    StartRecordsKeeper(path);
    const int ticket = KeepPlay(MadeUpPlay(1, 100), MadeUpNotes(1));
    WaitForRecords();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(RecordsNotice().starts_with(c.Notice)) << RecordsNotice();
    EXPECT_EQ(c.Saves ? SaveState::Saved : SaveState::NotSaved, SaveOutcome(ticket));
    // One line for the notice, and one for a play not saved.
    const std::string notSaved = "korundel: the play was not saved to " + (path.empty() ? "the records" : path) + ": ";
    EXPECT_EQ(RecordsNotice() + "\n", said.substr(0, said.find('\n') + 1));
    EXPECT_EQ(c.Saves ? std::string::npos : said.find('\n') + 1, said.find(notSaved)) << said;
    EXPECT_EQ(100, KnownBestScore(Key(1)));
    StopRecordsKeeper();
  }
}

}  // namespace
