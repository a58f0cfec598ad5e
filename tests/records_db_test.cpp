// The records database in a temporary folder: where it lives, what a new file is and an older
// one brought up to date, plays and bests (every chart's at once, with its last played time) read
// back byte for byte, damaged files set aside, a newer game's file read only, saves refused on a
// read-only file or folder and a full disk, two games saving at once, backups, and reading
// without changing anything.
#include "records/records_db.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <regex>
#include <thread>

#include "tests/records_fixture.h"

namespace fs = std::filesystem;

namespace {

// Each test works on one handle and one path in a temporary folder of its own. The members are
// public because the damage cases reach them through a RecordsDbTest&, which protected access
// would refuse even inside a derived test class.
class RecordsDbTest : public ::testing::Test {
 public:
  // Runs also when an ASSERT ended the test early, and after tests that closed the records
  // themselves, so CloseRecords has to accept a handle that is already closed.
  void TearDown() override { CloseRecords(Records); }

  // Opens Path, which must go without a notice.
  void Open() {
    // A true result is not enough here: OpenRecords also returns true for a damaged file it
    // replaced and for one it can only read, so the notice and Writable are checked as well. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    std::string notice;
    ASSERT_TRUE(OpenRecords(Records, Path, notice));
    ASSERT_EQ("", notice);
    ASSERT_TRUE(Records.Writable);
  }

  // Saves the made-up play of chart seed with this score (played then).
  void Save(int seed, int score, const char* playedAt = "2026-12-24T18:30:00Z") {
    // Plays saved with the same seed belong to the same chart, and the notes passed along are made
    // from that seed too.
    std::string error;
    ASSERT_TRUE(SavePlay(Records, MadeUpPlay(seed, score, playedAt), MadeUpNotes(seed), error)) << error;
  }

  // A records file of count plays (of ten charts), made quickly: no flush to disk on each save.
  void MakeFileOf(int count) {
    // Play i gets score i and the id i + 1, so a file of 3 lists as "0 1 2" and a missing or
    // reordered play shows at once. The records are closed at the end, leaving callers free to
    // damage, copy or reopen the file.
    Open();
    // This setting belongs to the connection and not to the file, so the next Open has full
    // flushing again.
    Sql("PRAGMA synchronous = OFF");
    for (int i = 0; i < count; ++i) Save(i % 10, i);
    CloseRecords(Records);
  }

  // The test's own SQL on the open records, for what the records' functions don't show: the
  // first column of the first row, as text.
  std::string Sql(const char* sql) {
    // Takes one statement per call, since sqlite3_prepare_v2 compiles just the first. The
    // statement stays null when preparing fails, and finalizing null does nothing.
    sqlite3_stmt* statement = nullptr;
    std::string first = "(error)";
    if (sqlite3_prepare_v2(Records.Db, sql, -1, &statement, nullptr) == SQLITE_OK) {
      const int result = sqlite3_step(statement);
      // No row gives "", kept apart from "(error)" so that failing SQL can't pass for an empty
      // answer. The text is copied into first here because SQLite frees it on finalize. The column
      // must not be NULL, as a string can't be made from a null pointer.
      first = result == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
              : result == SQLITE_DONE ? "" : "(error)";
    }
    sqlite3_finalize(statement);
    return first;
  }

  // The names in the records' folder, sorted.
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    // A directory is walked in no particular order, hence the sort: two listings can then be
    // compared whole. Companion files such as -wal count as names too.
    for (const auto& entry : fs::directory_iterator(Folder / "korundel")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay declared before Path, whose initial value is built from it.
  RecordsTempFolder Folder;
  // The korundel folder in it may be missing: several tests remove it whole, and OpenRecords makes
  // it again. A test may also point Path at another file before it calls Open or MakeFileOf.
  std::string Path = Folder / "korundel/records.sqlite3";
  RecordsDb Records;
};

// Changes the environment of the whole test process, so both variables are put back at the end.
// The checks are EXPECTs, which let the loop run on to that point.
TEST(RecordsPathTest, IsUnderXdgDataHomeElseTheHomeFolder) {
  const char* savedData = getenv("XDG_DATA_HOME");
  const char* savedHome = getenv("HOME");
  // The values are copied because setenv may invalidate what getenv returned. After this the two
  // pointers serve only to tell a variable that was set from one that wasn't.
  const std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
  // A trailing slash must not be doubled, and a relative XDG_DATA_HOME counts as if it were not
  // set. nullptr stands for a variable that is unset, which is not the same as an empty one.
  const struct {
    const char* DataHome;
    const char* Home;
    const char* Path;
  } cases[] = {
      {"/x/data", "/home/p", "/x/data/korundel/records.sqlite3"},
      {"/x/data/", "/home/p", "/x/data/korundel/records.sqlite3"},
      {nullptr, "/home/p", "/home/p/.local/share/korundel/records.sqlite3"},
      {"relative/data", "/home/p", "/home/p/.local/share/korundel/records.sqlite3"},
  };
  for (const auto& c : cases) {
    if (c.DataHome) setenv("XDG_DATA_HOME", c.DataHome, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.Home, 1);
    EXPECT_EQ(c.Path, RecordsPath()) << (c.DataHome ? c.DataHome : "no XDG_DATA_HOME");
  }
  if (savedData) setenv("XDG_DATA_HOME", data.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (savedHome) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

// Opens the file twice: the first time makes it, the second must find version 3 in place and keep
// the play saved between.
TEST_F(RecordsDbTest, ANewFileIsMadeWithItsFolderInWalAtTheLatestVersion) {
  Open();
  EXPECT_EQ("3", Sql("PRAGMA user_version"));
  // WAL mode is recorded in the file, while the synchronous and busy_timeout values checked next
  // hold for this connection only and must be set on each open.
  EXPECT_EQ("wal", Sql("PRAGMA journal_mode"));
  EXPECT_EQ("2", Sql("PRAGMA synchronous")) << "FULL";
  // In milliseconds: a connection that finds the file locked by another waits up to 10 s before it
  // gives up.
  EXPECT_EQ("10000", Sql("PRAGMA busy_timeout"));
  Save(1, 500);
  CloseRecords(Records);
  Open();
  EXPECT_EQ("3", Sql("PRAGMA user_version"));
  EXPECT_EQ("500", Scores(ListPlays(Records, false, "")));
}

// A records file as an older game made it, by that game's own SQL: version 1, or 2 with the
// index of each chart's plays by time; two plays of chart "a", one of "b".
void MakeOlderFile(const std::string& path, int version) {
  // The file is made with SQLite directly, which doesn't create missing folders.
  fs::create_directories(fs::path(path).parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  std::string sql =
      "PRAGMA journal_mode = WAL;"
      "CREATE TABLE charts(key TEXT PRIMARY KEY, notes BLOB NOT NULL);"
      "CREATE TABLE plays(id INTEGER PRIMARY KEY, played_at TEXT NOT NULL, chart_key TEXT NOT NULL,"
      " song_file BLOB NOT NULL, title BLOB NOT NULL, difficulty INTEGER NOT NULL,"
      " level INTEGER NOT NULL, score INTEGER NOT NULL, perfect INTEGER NOT NULL,"
      " good INTEGER NOT NULL, miss INTEGER NOT NULL, max_combo INTEGER NOT NULL,"
      " rank TEXT NOT NULL, sound_offset INTEGER NOT NULL, game_version TEXT NOT NULL,"
      " frames INTEGER NOT NULL, replay BLOB NOT NULL);"
      "CREATE INDEX plays_by_chart_best ON plays(chart_key, score DESC, id);";
  // Both versions lack the lanes column of today's plays table; version 2 differs from 1 only by
  // this index.
  sql += version == 1 ? "PRAGMA user_version = 1;"
                      : "CREATE INDEX plays_by_chart_time ON plays(chart_key, played_at);"
                        "PRAGMA user_version = 2;";
  // Each string holds the first seven columns, played_at to score; the nine after them are the
  // same for all three plays. Inserted in this order they get the ids 1, 2 and 3, so play 2 is
  // chart a's 900.
  for (const char* play : {"'2026-01-01T10:00:00Z', 'a', 'a.txt', 'A', 0, 3, 500",
                           "'2026-01-02T10:00:00Z', 'a', 'a.txt', 'A', 0, 3, 900",
                           "'2026-01-03T10:00:00Z', 'b', 'b.txt', 'B', 2, 7, 300"}) {
    sql += std::string("INSERT INTO plays(played_at, chart_key, song_file, title, difficulty, level, score,"
                       " perfect, good, miss, max_combo, rank, sound_offset, game_version, frames, replay)"
                       " VALUES(") + play + ", 1, 0, 0, 1, 'B', 0, '0.14.0', 400, x'0102');";
  }
  // sqlite3_exec runs all the statements in the string one after another and stops at the first
  // that fails.
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The lane orders of plays, in order: "off random:7 ...".
std::string LaneOrders(const std::vector<PlayRecord>& plays) {
  // A seed of 0 is left out, so off and mirror stand alone while a random order with seed 7 reads
  // "random:7".
  std::string orders;
  for (const PlayRecord& play : plays) {
    orders += (orders.empty() ? "" : " ") + std::string(LaneOrderName(play.Lanes.Order));
    if (play.Lanes.Seed != 0) orders += ":" + std::to_string(play.Lanes.Seed);
  }
  return orders;
}

TEST_F(RecordsDbTest, AnOlderFileIsReadAndBroughtUpToDateWithItsPlaysInTheChartsLanes) {
  for (int version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    // The round before left a file already at version 3, so the next one starts without the
    // folder.
    fs::remove_all(Folder / "korundel");
    MakeOlderFile(Path, version);
    // Read only (the tool, or a file this game can't write), it is read as it stands.
    std::string error;
    ASSERT_TRUE(OpenRecordsToRead(Records, Path, error)) << error;
    EXPECT_EQ("500 900 300", Scores(ListPlays(Records, false, "")));
    EXPECT_EQ("off off off", LaneOrders(ListPlays(Records, false, "")));
    // Chart a has 500 and 900 and chart b only 300, so the bests are 900 and 300.
    EXPECT_EQ("900 300", Scores(ListPlays(Records, true, "")));
    // The version is still the old one: opening to read must not bring the file up to date.
    EXPECT_EQ(std::to_string(version), Sql("PRAGMA main.user_version"));
    CloseRecords(Records);

    // The same file opened for writing is upgraded on the way, without a notice, since Open
    // insists on an empty one.
    Open();
    EXPECT_EQ("3", Sql("PRAGMA user_version"));
    // The index must be there whether the upgrade had to make it (version 1) or found it (version
    // 2). group_concat over no rows gives NULL, which Sql can't turn into a string, hence the
    // ifnull.
    EXPECT_EQ("chart_key,played_at",
              Sql("SELECT ifnull(group_concat(name), 'none') FROM pragma_index_info('plays_by_chart_time')"));
    EXPECT_EQ("500 900 300", Scores(ListPlays(Records, false, "")));
    EXPECT_EQ("off off off", LaneOrders(ListPlays(Records, false, "")));
    const std::vector<ChartBest> bests = BestOfEveryChart(Records);
    ASSERT_EQ(2u, bests.size());
    EXPECT_EQ(LaneOrder::Off, bests[0].BestLanes);
    PlayReplay replay;
    // Play 2 was stored before lane orders existed, so its replay must come back with the default
    // choice.
    ASSERT_TRUE(ReplayOfPlay(Records, 2, replay, error)) << error;
    EXPECT_EQ(LaneChoice{}, replay.Lanes);
    CloseRecords(Records);
  }
}

TEST_F(RecordsDbTest, PlaysKeepTheirLaneOrderAndTheBestSaysWhichScoredIt) {
  Open();
  // 4294967295 is the largest 32-bit unsigned value: a seed passed through a signed 32-bit integer
  // on its way in or out would come back changed.
  const struct {
    LaneChoice Lanes;
    int Score;
  } plays[] = {
      {{LaneOrder::Off, 0}, 500},
      {{LaneOrder::Mirror, 0}, 800},
      {{LaneOrder::Random, 4294967295u}, 900},
      {{LaneOrder::SRandom, 12345}, 700},
  };
  std::string error;
  for (const auto& p : plays) {
    PlayRecord play = MadeUpPlay(1, p.Score);
    play.Lanes = p.Lanes;
    ASSERT_TRUE(SavePlay(Records, play, MadeUpNotes(1), error)) << error;
  }
  EXPECT_EQ("off mirror random:4294967295 s-random:12345", LaneOrders(ListPlays(Records, false, "")));
  // All four plays are of one chart, so the list has one entry, the 900 scored in a random order;
  // the lane order doesn't split a chart's bests.
  EXPECT_EQ("random:4294967295", LaneOrders(ListPlays(Records, true, ""))) << "a best over every play";
  ASSERT_EQ(1u, BestOfEveryChart(Records).size());
  EXPECT_EQ(LaneOrder::Random, BestOfEveryChart(Records)[0].BestLanes);
  PlayReplay replay;
  // Ids follow the order of saving, so play 4 is the s-random one.
  ASSERT_TRUE(ReplayOfPlay(Records, 4, replay, error)) << error;
  EXPECT_EQ((LaneChoice{LaneOrder::SRandom, 12345}), replay.Lanes);
  // A newer game's order this game doesn't know reads as off.
  Sql("UPDATE plays SET lanes = 'spiral' WHERE id = 2");
  EXPECT_EQ(LaneOrder::Off, PlayById(Records, 2)->Lanes.Order);
}

TEST_F(RecordsDbTest, PlaysComeBackWithTheBestOfEachChart) {
  Open();
  // Only the keys are wanted here. A chart's key comes from the seed and not the score, so a score
  // of 0 finds the plays saved with others.
  const std::string a = MadeUpPlay(1, 0).ChartKey, b = MadeUpPlay(2, 0).ChartKey;
  // Chart a gets plays 1, 2 and 4 (500, 900, 900), chart b plays 3 and 5 (300, 700). The two 900s
  // make the tie that play 2 must win below.
  for (auto [seed, score] : {std::pair{1, 500}, {1, 900}, {2, 300}, {1, 900}, {2, 700}}) Save(seed, score);

  EXPECT_EQ("500 900 300 900 700", Scores(ListPlays(Records, false, "")));
  EXPECT_EQ("900 700", Scores(ListPlays(Records, true, ""))) << "each chart's best, oldest first";
  EXPECT_EQ("500 900 900", Scores(ListPlays(Records, false, a)));
  EXPECT_EQ("700", Scores(ListPlays(Records, true, b)));
  ASSERT_TRUE(BestPlay(Records, a));
  EXPECT_EQ(2, BestPlay(Records, a)->Id) << "the earliest of equal scores";
  // The key is matched as plain text: SQL inside it finds no chart instead of widening the query
  // to all plays.
  EXPECT_FALSE(BestPlay(Records, "' OR 1=1 --"));

  PlayRecord expected = MadeUpPlay(2, 300);
  // A made-up play has no id from the database yet, so the one the third save received is filled
  // in before the lines are compared.
  expected.Id = 3;
  ASSERT_TRUE(PlayById(Records, 3));
  EXPECT_EQ(PlayLine(expected), PlayLine(*PlayById(Records, 3)));
  EXPECT_FALSE(PlayById(Records, 99));
  PlayReplay replay;
  std::string error;
  ASSERT_TRUE(ReplayOfPlay(Records, 3, replay, error)) << error;
  EXPECT_EQ(expected.Frames, replay.Frames);
  EXPECT_EQ(expected.Replay, replay.Replay);
  EXPECT_FALSE(ReplayOfPlay(Records, 99, replay, error));
  EXPECT_EQ("the records have no play 99", error);

  // The notes are kept the first time a chart is saved.
  ASSERT_TRUE(SavePlay(Records, MadeUpPlay(1, 100), MadeUpNotes(5), error));
  // The save above passed the notes of seed 5 under chart a's key, yet those of seed 1 must come
  // back.
  ChartNotes notes;
  ASSERT_TRUE(NotesOfChart(Records, a, notes));
  EXPECT_EQ(MadeUpNotes(1).Frames, notes.Frames);
  EXPECT_EQ(MadeUpNotes(1).Lanes, notes.Lanes);
  EXPECT_FALSE(NotesOfChart(Records, "no such chart", notes));

  // A play without a time gets the time it is saved.
  PlayRecord untimed = MadeUpPlay(3, 1);
  // An empty time is what asks for the time of saving. Only its form can be checked, a UTC time
  // such as 2026-12-24T18:30:00Z.
  untimed.PlayedAt.clear();
  ASSERT_TRUE(SavePlay(Records, untimed, MadeUpNotes(3), error));
  EXPECT_TRUE(std::regex_match(ListPlays(Records, false, untimed.ChartKey).at(0).PlayedAt,
                               std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST_F(RecordsDbTest, EveryChartsBestAndLastPlayedComeInOneRead) {
  Open();
  EXPECT_TRUE(BestOfEveryChart(Records).empty()) << "a new file";
  // Ids run from 1 in this order. Best and last played are separate answers: chart 3's best is
  // play 6 with 700, while its latest time is that of play 5.
  const struct {
    int Seed, Score;
    const char* PlayedAt;
  } plays[] = {
      {1, 500, "2026-12-20T10:00:00Z"},
      {1, 900, "2026-12-21T10:00:00Z"},  // chart 1's best: the earlier of its two 900s
      {2, 300, "2026-12-22T09:00:00Z"},  // chart 2's one play
      {1, 900, "2026-12-23T10:00:00Z"},  // chart 1's newest play
      {3, 100, "2026-12-25T10:00:00Z"},  // chart 3's newest play, saved before its best
      {3, 700, "2026-12-24T10:00:00Z"},
      {1, 200, "2026-12-22T10:00:00Z"},  // saved last, played before chart 1's newest
  };
  // Turns a chart's key back into its seed, to give readable lines. A key that was never saved
  // would read as chart 0 and fail the comparison.
  std::map<std::string, int> seedOf;
  for (const auto& play : plays) {
    Save(play.Seed, play.Score, play.PlayedAt);
    seedOf[MadeUpPlay(play.Seed, 0).ChartKey] = play.Seed;
  }
  std::vector<std::string> charts;
  for (const ChartBest& chart : BestOfEveryChart(Records)) {
    charts.push_back("chart " + std::to_string(seedOf[chart.ChartKey]) + ": #" + std::to_string(chart.BestId) +
                     " " + std::to_string(chart.BestScore) + ", last " + chart.LastPlayedAt);
  }
  // Sorted so that the test doesn't depend on the order in which the charts are returned.
  std::sort(charts.begin(), charts.end());
  EXPECT_EQ((std::vector<std::string>{"chart 1: #2 900, last 2026-12-23T10:00:00Z",
                                      "chart 2: #3 300, last 2026-12-22T09:00:00Z",
                                      "chart 3: #6 700, last 2026-12-25T10:00:00Z"}),
            charts);
}

TEST_F(RecordsDbTest, TheBestListIsEachChartsWholeBestPlayOldestFirstTheEarliestOfEqualScores) {
  Open();
  EXPECT_TRUE(ListPlays(Records, true, "").empty()) << "a new file";
  // 400 plays of 9 charts in a muddled order, with scores of few values, so that most bests tie.
  Sql("PRAGMA synchronous = OFF");
  // A fixed start and unsigned arithmetic, which wraps by definition, give the same plays on every
  // run.
  unsigned next = 7;
  for (int i = 0; i < 400; ++i) {
    next = next * 1103515245 + 12345;
    // Takes the chart and the score from higher bits, as the lowest bits of such a generator
    // repeat after a few steps. The first value of next is 3429651764: shifted by 8 it leaves 1
    // modulo 9, shifted by 16 it leaves 0 modulo 4, so the first play is of chart 1 with score 0.
    Save((next >> 8) % 9, 100 * ((next >> 16) % 4));
  }
  // Each chart's best as the whole list shows it: the first of its highest score.
  std::map<std::string, PlayRecord> bests;
  for (const PlayRecord& play : ListPlays(Records, false, "")) {
    const auto known = bests.find(play.ChartKey);
    // Strictly greater, so a later play with an equal score doesn't replace the earlier one; this
    // relies on the full list running oldest first.
    if (known == bests.end() || play.Score > known->second.Score) bests[play.ChartKey] = play;
  }
  std::vector<std::string> expected;
  for (const auto& [key, best] : bests) expected.push_back(PlayLine(best));
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    // A play's line starts with its id, and stoll reads just that number. Sorting the text itself
    // would put 10 before 9.
    return std::stoll(a) < std::stoll(b);  // by id
  });
  std::vector<std::string> listed;
  for (const PlayRecord& play : ListPlays(Records, true, "")) listed.push_back(PlayLine(play));
  EXPECT_EQ(expected, listed);
  // Makes sure the muddled order reached all nine charts.
  EXPECT_EQ(9u, listed.size());
}

TEST_F(RecordsDbTest, TitlesAndFileNamesComeBackByteForByte) {
  const struct {
    const char* Name;
    // A std::string and not a const char*, because one case has a NUL inside: its length of 12 (6
    // + 1 + 5) is given so that the text isn't cut off at the NUL.
    std::string Bytes;
  } cases[] = {
      {"quotes", R"(It's "quoted"'); DROP TABLE plays; --)"},
      {"per cent signs", "100% %s%n%d %%"},
      {"invalid UTF-8", "\xff\xfe\x80\xc3(\xed\xa0\x80"},
      {"Shift-JIS with a backslash byte", "\x83\x5c\x83\x8d\x81\x5b \x95\x5c"},
      {"a NUL inside", std::string("before\0after", 12)},
      {"nothing", ""},
  };
  Open();
  std::vector<PlayRecord> saved;
  for (const auto& c : cases) {
    // The number saved so far serves as the seed, which gives each case a chart of its own.
    PlayRecord play = MadeUpPlay(saved.size(), 100);
    play.Title = c.Bytes;
    play.SongFile = c.Bytes + ".txt";
    std::string error;
    ASSERT_TRUE(SavePlay(Records, play, MadeUpNotes(saved.size()), error)) << c.Name << ": " << error;
    // The file is new, so the ids count up from 1 in the order of saving.
    play.Id = saved.size() + 1;
    saved.push_back(play);
  }
  // Closed and opened again so that the bytes compared are read back through a fresh connection.
  CloseRecords(Records);
  std::string error;
  ASSERT_TRUE(OpenRecordsToRead(Records, Path, error)) << error;
  const std::vector<PlayRecord> listed = ListPlays(Records, false, "");
  ASSERT_EQ(saved.size(), listed.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(PlayLine(saved[i]), PlayLine(listed[i])) << cases[i].Name;
    EXPECT_EQ(PlayLine(saved[i]), PlayLine(PlayById(Records, saved[i].Id).value())) << cases[i].Name;
  }
}

// The name a damaged file is set aside under: the folder's, the time's and maybe a number's.
const std::regex DamagedNotice(
    R"(korundel: records\.sqlite3 was damaged \(.+\) and is set aside as )"
    R"((records\.sqlite3\.damaged-\d{8}-\d{6}(-\d+)?); new records start afresh)");

TEST_F(RecordsDbTest, ADamagedFileIsSetAsideWithItsCompanionsAndAFreshOneMade) {
  const struct {
    const char* Name;
    // A plain function pointer, so the lambdas capture nothing and get the fixture as an argument.
    // Each starts without the korundel folder and must leave a file at Path that is closed.
    void (*Damage)(RecordsDbTest&);
  } cases[] = {
      {"4 KB of text",
       [](RecordsDbTest& t) {
         fs::create_directories(t.Path.substr(0, t.Path.rfind('/')));
         std::string text;
         while (text.size() < 4096) text += "These are not the records you are looking for.\n";
         WriteBytes(t.Path, text);
       }},
      {"a page of garbage in a file of 3000 plays",
       [](RecordsDbTest& t) {
         t.MakeFileOf(3000);
         const int fd = open(t.Path.c_str(), O_WRONLY);
         // Rounds the middle down to a multiple of 4096, SQLite's usual page size, so that one
         // whole page is overwritten. A file of 1,000,000 bytes gives 500,000 / 4096 = 122, so
         // offset 499,712. The start of the file stays intact, and the damage shows only when more
         // than the header is checked.
         const off_t middle = lseek(fd, 0, SEEK_END) / 2 / 4096 * 4096;
         const std::string garbage(4096, '\xa5');
         EXPECT_EQ(4096, pwrite(fd, garbage.data(), garbage.size(), middle));
         close(fd);
       }},
      {"a file of 3000 plays cut to half",
       [](RecordsDbTest& t) {
         t.MakeFileOf(3000);
         // The header survives the cut and still describes a file twice as long.
         EXPECT_EQ(0, truncate(t.Path.c_str(), fs::file_size(t.Path) / 2));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Folder / "korundel");
    c.Damage(*this);
    // Written after the damage is done, because making the file opens and closes it through
    // SQLite, which handles a -wal file itself.
    WriteBytes(Path + "-wal", "a companion that goes with it");
    // Read before the open, which moves the file away.
    const std::string damaged = ReadBytes(Path);

    std::string notice;
    ASSERT_TRUE(OpenRecords(Records, Path, notice));
    std::smatch aside;
    // The first group is the whole name the file was set aside under, the second the number after
    // the time, matched only where one was needed.
    ASSERT_TRUE(std::regex_match(notice, aside, DamagedNotice)) << notice;
    const std::string asidePath = Folder / ("korundel/" + aside[1].str());
    EXPECT_EQ(damaged, ReadBytes(asidePath)) << "set aside as it was";
    // The companion must move along under the matching name; left behind, it would lie beside the
    // fresh file as if it were that file's own log.
    EXPECT_EQ("a companion that goes with it", ReadBytes(asidePath + "-wal"));

    EXPECT_TRUE(Records.Writable);
    EXPECT_TRUE(ListPlays(Records, false, "").empty());
    // The fresh file must take plays at once, without a second open.
    Save(1, 700);
    EXPECT_EQ(700, BestPlay(Records, MadeUpPlay(1, 0).ChartKey)->Score);
    CloseRecords(Records);
  }
}

TEST_F(RecordsDbTest, SettingAsideNeverReplacesAFileSetAsideBefore) {
  fs::create_directories(Folder / "korundel");
  WriteBytes(Path, "not a database, take one");
  std::string notice;
  // Sets the first file aside; its name must survive what follows.
  ASSERT_TRUE(OpenRecords(Records, Path, notice));
  CloseRecords(Records);
  WriteBytes(Path, "not a database, take two");
  // Names for this second and the next few taken, as a file set aside in the same second is.
  for (int ahead = 0; ahead < 3; ++ahead) {
    // Names are taken for this second and the two after it, as the clock may move on before
    // OpenRecords picks one. They use local time, as the real names do.
    const std::time_t when = std::time(nullptr) + ahead;
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The first file may already have the name of this very second, and writing there would
    // destroy it.
    if (!fs::exists(Path + ".damaged-" + stamp)) WriteBytes(Path + ".damaged-" + stamp, "taken");
  }
  const std::vector<std::string> before = FolderNames();
  ASSERT_TRUE(OpenRecords(Records, Path, notice));
  std::smatch aside;
  ASSERT_TRUE(std::regex_match(notice, aside, DamagedNotice)) << notice;
  EXPECT_TRUE(aside[2].matched) << "a number after the time";
  EXPECT_EQ("not a database, take two", ReadBytes(Folder / ("korundel/" + aside[1].str())));
  // Checks that none of the names taken beforehand received the second file's bytes.
  for (const std::string& name : before) {
    if (name.find(".damaged-") != std::string::npos) {
      EXPECT_NE("not a database, take two", ReadBytes(Folder / ("korundel/" + name))) << name;
    }
  }
}

TEST_F(RecordsDbTest, PathsThatCanHoldNoRecordsSaySoAtOnce) {
  const struct {
    const char* Name;
    std::string Path;
    // Puts the obstacle in place before the open. For an empty path there is nothing to make.
    void (*Make)(const std::string& path);
  } cases[] = {
      {"no home folder", "", [](const std::string&) {}},
      {"a folder at the file's place", Folder / "korundel/records.sqlite3",
       [](const std::string& path) { fs::create_directories(path); }},
      {"a FIFO at the file's place", Folder / "fifo/records.sqlite3",
       [](const std::string& path) {
         // Opening a FIFO to read normally blocks until something writes to it, so this case would
         // hang if the file were opened without a look at its kind.
         fs::create_directories(fs::path(path).parent_path());
         mkfifo(path.c_str(), 0644);
       }},
      {"a file where its folder should be", Folder / "file/korundel/records.sqlite3",
       [](const std::string& path) { WriteBytes(fs::path(path).parent_path().parent_path(), "a file"); }},
  };
  for (const auto& c : cases) {
    c.Make(c.Path);
    std::string notice;
    EXPECT_FALSE(OpenRecords(Records, c.Path, notice)) << c.Name;
    // Whatever the reason, the notice has the same beginning and end and stays on one line.
    EXPECT_TRUE(notice.starts_with("korundel: ") && notice.ends_with(": new plays are not saved")) << notice;
    EXPECT_EQ(std::string::npos, notice.find('\n')) << c.Name;
    std::string error;
    // Saving after a failed open must be refused with a reason, as the game may still try when a
    // play ends.
    EXPECT_FALSE(SavePlay(Records, MadeUpPlay(1, 1), MadeUpNotes(1), error)) << c.Name;
    EXPECT_FALSE(error.empty()) << c.Name;
  }
}

TEST_F(RecordsDbTest, ANewerGamesFileIsShownButNotWritten) {
  MakeFileOf(2);
  Open();
  // Counted from the current version, so that the test still means a newer file after the next
  // schema change.
  const std::string newer = std::to_string(RecordsSchemaVersion + 1);
  Sql(("PRAGMA user_version = " + newer).c_str());
  CloseRecords(Records);

  std::string notice, error;
  ASSERT_TRUE(OpenRecords(Records, Path, notice));
  EXPECT_EQ("korundel: records.sqlite3 is from a newer Korundel: records are shown, new plays are not saved", notice);
  EXPECT_FALSE(Records.Writable);
  // A newer file counts as opened: the call returns true, its plays can be read, and only Writable
  // is false.
  EXPECT_EQ("0 1", Scores(ListPlays(Records, false, "")));
  EXPECT_TRUE(BestPlay(Records, MadeUpPlay(1, 0).ChartKey));
  EXPECT_FALSE(SavePlay(Records, MadeUpPlay(1, 5), MadeUpNotes(1), error));
  EXPECT_FALSE(error.empty());
  CloseRecords(Records);
  ASSERT_TRUE(OpenRecordsToRead(Records, Path, error)) << error;
  // Neither the open nor the refused save may have set the version back or added a play.
  EXPECT_EQ(newer, Sql("PRAGMA user_version"));
  EXPECT_EQ("2", Sql("SELECT count(*) FROM plays"));
}

// Runs body in a child process that can't write what the test made read only, even as root (it
// drops to the user nobody); "" where the child can't drop.
std::string WithoutWriteRights(const std::function<std::string()>& body) {
  return InChild([&]() -> std::string {
    // Root passes over permission bits, so they would stop nothing without this. The group goes
    // first: once the user is nobody, the process has no right left to change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return "can't drop to nobody";
    return body();
  });
}

TEST_F(RecordsDbTest, AReadOnlyFileOrFolderShowsTheRecordsAndRefusesSaves) {
  const struct {
    const char* Name;
    // Each case takes the write right from one of the two and leaves the other open to all users,
    // so that the refusal comes from the one named.
    fs::perms File, Folder;
  } cases[] = {
      {"a read-only file", fs::perms(0444), fs::perms(0777)},
      {"a read-only folder", fs::perms(0666), fs::perms(0555)},
  };
  for (const auto& c : cases) {
    fs::remove_all(Folder / "korundel");
    MakeFileOf(1);
    fs::permissions(Path, c.File);
    fs::permissions(Folder / "korundel", c.Folder);
    // The child answers with text, "" for success, and the parent does the asserting, since a
    // failed EXPECT in the child would not count in the parent's test.
    const std::string result = WithoutWriteRights([&]() -> std::string {
      std::string notice, error;
      if (!OpenRecords(Records, Path, notice)) return "not opened: " + notice;
      if (notice != "korundel: records.sqlite3 can't be written here: records are shown, new plays are not saved") {
        return "notice: " + notice;
      }
      // The file's one play is of seed 0, so that chart must have a best.
      if (Records.Writable || !BestPlay(Records, MadeUpPlay(0, 0).ChartKey)) return "not shown to read";
      if (SavePlay(Records, MadeUpPlay(1, 1), MadeUpNotes(1), error) || error.empty()) return "saved";
      return "";
    });
    if (result == "can't drop to nobody") GTEST_SKIP() << result;
    EXPECT_EQ("", result) << c.Name;
    // Gives the owner back the rights taken above, without which the Open below couldn't write and
    // the next round couldn't clear the folder.
    fs::permissions(Folder / "korundel", fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(Path, fs::perms::owner_write, fs::perm_options::add);
    Open();
    // Still only the first play, so the refused save left nothing behind.
    EXPECT_EQ("0", Scores(ListPlays(Records, false, ""))) << c.Name;
    CloseRecords(Records);
  }
}

TEST_F(RecordsDbTest, AFullDiskFailsASaveAndLosesNothing) {
  MakeFileOf(1);
  // Done in a child because a process without privileges can't raise its hard limit again; the
  // test process keeps its own.
  const std::string result = InChild([&]() -> std::string {
    // Opened before the limit is set, so that the save is what fails and not the open.
    Open();
    // Files may grow no further than 16 KiB: what goes past fails with EFBIG, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // The replay below is 1 MiB, 64 times this limit, so the save can't fit however the file is
    // laid out.
    const rlimit limit = {16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
    PlayRecord play = MadeUpPlay(2, 800);
    play.Replay.assign(1 << 20, 'r');
    std::string error;
    if (SavePlay(Records, play, MadeUpNotes(2), error)) return "saved";
    // SQLite's messages for a full disk and for a failed write both contain this word.
    if (error.find("disk") == std::string::npos) return "error: " + error;
    return "";
  });
  EXPECT_EQ("", result);
  Open();
  EXPECT_EQ("0", Scores(ListPlays(Records, false, "")));
  // The file must still take a play afterwards, so the failed save left no lock or half-written
  // state in the way.
  Save(2, 900);
}

TEST_F(RecordsDbTest, TwoGamesSavingAtOnceKeepEveryPlay) {
  // Both start on a file that isn't there yet, at a signal, and each saves 200 plays.
  int gate[2];
  // Each child blocks on reading one byte from the pipe. The two bytes written once both are
  // started let them go at nearly the same moment.
  ASSERT_EQ(0, pipe(gate));
  std::vector<ChildProcess> games;
  for (int game = 0; game < 2; ++game) {
    // game is captured by value because the loop moves on. Each child has its own copy of Records,
    // still closed, which matters because an SQLite connection must not be carried across a fork.
    games.push_back(StartInChild([&, game]() -> std::string {
      char go;
      if (read(gate[0], &go, 1) != 1) return "no signal";
      std::string notice, error;
      // One of the two makes the file while the other may find it half made; neither may report
      // damage or lose the right to write.
      if (!OpenRecords(Records, Path, notice) || !notice.empty()) return "not opened: " + notice;
      for (int i = 0; i < 200; ++i) {
        if (!SavePlay(Records, MadeUpPlay(game, 1000 * game + i), MadeUpNotes(game), error)) return error;
      }
      return "";
    }));
  }
  ASSERT_EQ(2, write(gate[1], "gg", 2));
  for (const ChildProcess& game : games) EXPECT_EQ("", Finish(game));
  close(gate[0]);
  close(gate[1]);

  Open();
  for (int game = 0; game < 2; ++game) {
    const std::vector<PlayRecord> plays = ListPlays(Records, false, MadeUpPlay(game, 0).ChartKey);
    ASSERT_EQ(200u, plays.size());
    // Game 0 saves 0 to 199 and game 1 saves 1000 to 1199, each to its own chart, so a lost,
    // doubled or misplaced play shows as a wrong score.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(1000 * game + i, plays[i].Score) << "in the order saved";
  }
}

TEST_F(RecordsDbTest, ABackupWhileAGameSavesIsWholeAndConsistent) {
  MakeFileOf(50);
  // MakeFileOf closed the records, so the child opens a connection of its own while the parent
  // only makes backups.
  const ChildProcess game = StartInChild([&]() -> std::string {
    Open();
    std::string error;
    for (int i = 50; i < 350; ++i) {
      if (!SavePlay(Records, MadeUpPlay(i % 10, i), MadeUpNotes(i % 10), error)) return error;
    }
    return "";
  });
  std::vector<size_t> counts;
  for (int backup = 0; backup < 3; ++backup) {
    const std::string copy = Folder / ("backup-" + std::to_string(backup) + ".sqlite3");
    std::string error;
    ASSERT_TRUE(BackupRecords(Path, copy, error)) << error;
    RecordsDb copied;
    ASSERT_TRUE(OpenRecordsToRead(copied, copy, error)) << error;
    const std::vector<PlayRecord> plays = ListPlays(copied, false, "");
    // Play i has score i, so a backup of k plays must hold exactly 0 to k - 1. A gap would mean it
    // caught a later save without an earlier one.
    for (size_t i = 0; i < plays.size(); ++i) ASSERT_EQ(static_cast<int>(i), plays[i].Score) << "no play missing";
    ChartNotes notes;
    EXPECT_TRUE(NotesOfChart(copied, MadeUpPlay(9, 0).ChartKey, notes));
    counts.push_back(plays.size());
    CloseRecords(copied);
    // Gives the game time to save more, so that the backups fall at different points of its run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ("", Finish(game));
  // The 50 plays were there before the game started, so even the first backup must have them.
  EXPECT_GE(counts.front(), 50u);
  std::string error;
  ASSERT_TRUE(BackupRecords(Path, Folder / "after.sqlite3", error)) << error;
  RecordsDb copied;
  ASSERT_TRUE(OpenRecordsToRead(copied, Folder / "after.sqlite3", error)) << error;
  // 50 made beforehand and 300 by the game, which has finished by now.
  EXPECT_EQ(350u, ListPlays(copied, false, "").size());
  CloseRecords(copied);
}

TEST_F(RecordsDbTest, ABackupNeverReplacesAFileAndLeavesNoneWhenItFails) {
  MakeFileOf(3);
  const std::string taken = Folder / "taken.sqlite3";
  WriteBytes(taken, "keep me");
  WriteBytes(Folder / "text", "not a database");
  // The first two cases fail at the place for the backup, the last two at the file it is taken
  // from.
  const struct {
    const char* Name;
    std::string From, To;
  } cases[] = {
      {"a file at the backup's place", Path, taken},
      {"no folder for the backup", Path, Folder / "no/such/folder/backup.sqlite3"},
      {"no records to back up", Folder / "missing.sqlite3", Folder / "backup-1.sqlite3"},
      {"a file that is not a database", Folder / "text", Folder / "backup-2.sqlite3"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(BackupRecords(c.From, c.To, error)) << c.Name;
    EXPECT_FALSE(error.empty()) << c.Name;
  }
  EXPECT_EQ("keep me", ReadBytes(taken));
  // These two had a good place but nothing to copy, so an empty or partial file left there would
  // look like a backup.
  EXPECT_FALSE(fs::exists(Folder / "backup-1.sqlite3") || fs::exists(Folder / "backup-2.sqlite3"));
}

TEST_F(RecordsDbTest, OpeningToReadChangesNothing) {
  MakeFileOf(3);
  const std::vector<std::string> names = FolderNames();
  // Taken with the records closed, and compared only after they are closed again, since an open
  // database in WAL mode can have companion files beside it.
  const std::string bytes = ReadBytes(Path);
  std::string error;
  ASSERT_TRUE(OpenRecordsToRead(Records, Path, error)) << error;
  EXPECT_FALSE(Records.Writable);
  EXPECT_EQ("0 1 2", Scores(ListPlays(Records, false, "")));
  EXPECT_FALSE(SavePlay(Records, MadeUpPlay(1, 1), MadeUpNotes(1), error));
  CloseRecords(Records);
  EXPECT_EQ(names, FolderNames());
  EXPECT_EQ(bytes, ReadBytes(Path));

  const struct {
    const char* Name;
    std::string Path;
    // A part of the message, enough to tell the three reasons apart.
    const char* Error;
  } cases[] = {
      {"a missing file", Folder / "korundel/missing.sqlite3", "No such file"},
      {"a file that is not a database", Folder / "korundel/text.sqlite3", "damaged"},
      {"an empty file", Folder / "korundel/empty.sqlite3", "holds no records"},
  };
  WriteBytes(Folder / "korundel/text.sqlite3", std::string(4096, 't'));
  WriteBytes(Folder / "korundel/empty.sqlite3", "");
  // Listed after the two bad files are written, so that anything new in the folder comes from the
  // opens below, such as an empty database made for the missing name.
  const std::vector<std::string> before = FolderNames();
  for (const auto& c : cases) {
    EXPECT_FALSE(OpenRecordsToRead(Records, c.Path, error)) << c.Name;
    EXPECT_NE(std::string::npos, error.find(c.Error)) << c.Name << ": " << error;
  }
  EXPECT_EQ(before, FolderNames()) << "nothing set aside or made";
  EXPECT_EQ(std::string(4096, 't'), ReadBytes(Folder / "korundel/text.sqlite3"));

  // A name with what a URI gives a meaning to.
  Path = Folder / "korundel/odd ?mode=rw#x %41&= \xff.sqlite3";
  MakeFileOf(1);
  // In a URI the ? would start the parameters, the # a fragment, and %41 would turn into A. A path
  // put into one unescaped would name another file, so the play saved above would not be found.
  ASSERT_TRUE(OpenRecordsToRead(Records, Path, error)) << error;
  EXPECT_EQ("0", Scores(ListPlays(Records, false, "")));
}

}  // namespace
