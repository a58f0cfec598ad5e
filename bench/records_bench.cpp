// What the records cost with 100,000 plays kept (30 songs x 3 difficulties, replays of about
// 1 KB): opening and checking the file, the bests of all 90 charts as the keeper reads them at
// start-up, the best list the chart tool prints, a best's replay read to watch it, and saving one
// play with its flush to disk; and the file's size. Then a player's library, 15,000 charts of 5 plays each: the bests of every
// chart, the best list, and the memory the keeper holds for them. The files are made once and
// kept in the build folder (build/records-bench/), since making them takes a while.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "records/records_db.h"
#include "records/records_keeper.h"
#include "records/replay_code.h"

namespace fs = std::filesystem;

namespace {

constexpr int Charts = 90;
constexpr int Plays = 100000;

const std::string& BenchFolder() {
  static const std::string folder = std::string(KORUNDEL_BUILD_DIR) + "/records-bench";
  return folder;
}
std::string RecordsFile() { return BenchFolder() + "/records.sqlite3"; }

ChartNotes ChartNotesOf(int chart) {
  ChartNotes notes;
  for (int i = 0; i < 300 + chart * 9 / 2; ++i) {  // 300 to 700 notes
    notes.Frames.push_back(120 + 15 * i);
    notes.Lanes.push_back(1 + (chart + i * 7) % 9);
  }
  return notes;
}

// A play of the chart: each note's lane down within a few frames of it and up a few frames later.
PlayRecord PlayOf(int chart, const ChartNotes& notes, std::mt19937& random) {
  std::vector<LaneEvent> events;
  for (size_t i = 0; i < notes.Frames.size(); ++i) {
    const int down = notes.Frames[i] + static_cast<int>(random() % 5) - 2;
    events.push_back({down, notes.Lanes[i], true});
    events.push_back({down + 3 + static_cast<int>(random() % 5), notes.Lanes[i], false});
  }
  std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.Frame < b.Frame; });
  PlayRecord play;
  play.PlayedAt = "2026-12-24T18:30:00Z";
  play.ChartKey = ChartKeyOf(notes);
  play.SongFile = "song" + std::to_string(chart / 3) + ".txt";
  play.Title = "Song " + std::to_string(chart / 3);
  play.Difficulty = chart % 3;
  play.Level = 1 + chart % 10;
  play.Score = static_cast<int>(random() % 1000001);
  play.PerfectCount = static_cast<int>(notes.Frames.size());
  play.MaxCombo = play.PerfectCount;
  play.Rank = "S";
  play.GameVersion = "0.15.0";
  play.Frames = notes.Frames.back() + 200;
  play.Replay = PackReplay(events);
  return play;
}

int Count(RecordsDb& records, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  int count = -1;
  if (sqlite3_prepare_v2(records.Db, sql, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  return count;
}

// Whether the bench's records file at path is there already, sound and with all its plays.
bool HoldsPlays(const std::string& path, int plays) {
  RecordsDb records;
  std::string notice;
  const bool made = OpenRecords(records, path, notice) && notice.empty() &&
                    Count(records, "SELECT count(*) FROM plays") == plays;
  CloseRecords(records);
  return made;
}

// The records file at path opened new to be made, without flushes; the bench ends where it can't.
void OpenToMake(RecordsDb& records, const std::string& path, int plays) {
  std::string notice;
  if (!OpenRecords(records, path, notice)) {
    std::fprintf(stderr, "%s\n", notice.c_str());
    std::exit(1);
  }
  std::fprintf(stderr, "Making %s with %d plays (once)...\n", path.c_str(), plays);
  sqlite3_exec(records.Db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
}

// The records file of 100,000 plays, made where it isn't there yet (without flushes: a bench
// file, not a player's).
void MakeRecordsFile() {
  if (HoldsPlays(RecordsFile(), Plays)) return;
  fs::remove_all(BenchFolder());
  RecordsDb records;
  std::string error;
  OpenToMake(records, RecordsFile(), Plays);
  std::mt19937 random(1);
  std::vector<ChartNotes> charts;
  for (int chart = 0; chart < Charts; ++chart) charts.push_back(ChartNotesOf(chart));
  for (int i = 0; i < Plays; ++i) {
    const int chart = static_cast<int>(random() % Charts);
    if (!SavePlay(records, PlayOf(chart, charts[chart], random), charts[chart], error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
  }
  CloseRecords(records);
}

// The size of the file in use, pages freed by the plays SaveOnePlay took out again left aside.
double FileMegabytes(RecordsDb& records) {
  const double pages = Count(records, "PRAGMA page_count") - Count(records, "PRAGMA freelist_count");
  return pages * Count(records, "PRAGMA page_size") / (1024.0 * 1024.0);
}

// A player's library: 15,000 charts (5,000 songs x 3 difficulties) of 5 plays each, in a file of
// its own. Each chart's notes start a frame later than the one before, so every key differs.
constexpr int LibraryCharts = 15000;
constexpr int PlaysPerLibraryChart = 5;

std::string LibraryFile() { return BenchFolder() + "/library.sqlite3"; }

ChartNotes LibraryNotesOf(int chart) {
  ChartNotes notes;
  for (int i = 0; i < 300 + chart % 401; ++i) {  // 300 to 700 notes
    notes.Frames.push_back(120 + chart + 15 * i);
    notes.Lanes.push_back(1 + (chart + i * 7) % 9);
  }
  return notes;
}

// The library's records file, made where it isn't there yet: the plays in a random order of
// charts, each on a random day of the year.
void MakeLibraryFile() {
  const int plays = LibraryCharts * PlaysPerLibraryChart;
  if (HoldsPlays(LibraryFile(), plays)) return;
  fs::remove(LibraryFile());
  RecordsDb records;
  std::string error;
  OpenToMake(records, LibraryFile(), plays);
  std::vector<int> order;
  for (int chart = 0; chart < LibraryCharts; ++chart) order.insert(order.end(), PlaysPerLibraryChart, chart);
  std::mt19937 random(3);
  std::shuffle(order.begin(), order.end(), random);
  for (int chart : order) {
    const ChartNotes notes = LibraryNotesOf(chart);
    PlayRecord play = PlayOf(chart, notes, random);
    char day[32];
    std::snprintf(day, sizeof day, "2026-%02d-%02dT18:30:00Z", 1 + static_cast<int>(random() % 12),
                  1 + static_cast<int>(random() % 28));
    play.PlayedAt = day;
    if (!SavePlay(records, play, notes, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
  }
  CloseRecords(records);
}

// What the keeper does first at start-up: the file opened and checked (quick_check reads it all).
void OpenAndCheck(benchmark::State& state) {
  MakeRecordsFile();
  for (auto _ : state) {
    RecordsDb records;
    std::string notice;
    if (!OpenRecords(records, RecordsFile(), notice)) state.SkipWithError(notice.c_str());
    if (state.iterations() == 0) state.counters["file_MB"] = FileMegabytes(records);
    CloseRecords(records);
  }
}
BENCHMARK(OpenAndCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BestsOf90Charts(benchmark::State& state) {
  MakeRecordsFile();
  RecordsDb records;
  std::string notice;
  OpenRecords(records, RecordsFile(), notice);
  for (auto _ : state) {
    if (BestOfEveryChart(records).size() != size_t{Charts}) state.SkipWithError("a chart without a best");
  }
  CloseRecords(records);
}
BENCHMARK(BestsOf90Charts)->Unit(benchmark::kMillisecond);

// What the keeper reads at start-up with a player's library: every chart's best and last played.
void BestsOf15000Charts(benchmark::State& state) {
  MakeLibraryFile();
  RecordsDb records;
  std::string notice;
  OpenRecords(records, LibraryFile(), notice);
  for (auto _ : state) {
    if (BestOfEveryChart(records).size() != size_t{LibraryCharts}) state.SkipWithError("a chart without a best");
  }
  CloseRecords(records);
}
BENCHMARK(BestsOf15000Charts)->Unit(benchmark::kMillisecond);

// The best play of each chart, oldest first, as the chart tool's records command lists them.
void BestList(benchmark::State& state, const std::string& path, int charts) {
  RecordsDb records;
  std::string notice;
  OpenRecords(records, path, notice);
  for (auto _ : state) {
    if (ListPlays(records, true, "").size() != size_t(charts)) state.SkipWithError("a chart without a best");
  }
  CloseRecords(records);
}
void BestListOf90Charts(benchmark::State& state) {
  MakeRecordsFile();
  BestList(state, RecordsFile(), Charts);
}
void BestListOf15000Charts(benchmark::State& state) {
  MakeLibraryFile();
  BestList(state, LibraryFile(), LibraryCharts);
}

// The spread of the repetitions beside their median.
double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double Most(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }
void WithSpread(benchmark::internal::Benchmark* bench) {
  bench->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", Least)->ComputeStatistics("max", Most);
}

BENCHMARK(BestListOf90Charts)->Unit(benchmark::kMillisecond)->Apply(WithSpread);
BENCHMARK(BestListOf15000Charts)->Unit(benchmark::kMillisecond)->Apply(WithSpread);

// The heap the process has in use, every thread's arena and mapped chunk counted.
double HeapMegabytes() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

// What the keeper holds once it has read a file: the heap it takes, and of that what SQLite's own
// connection holds (its page cache, the keeper keeping the file open); the rest is the bests.
void KeeperMemory(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const double before = HeapMegabytes();
    const double sqliteBefore = static_cast<double>(sqlite3_memory_used()) / (1024.0 * 1024.0);
    StartRecordsKeeper(path);
    WaitForRecords();
    const double sqlite = static_cast<double>(sqlite3_memory_used()) / (1024.0 * 1024.0) - sqliteBefore;
    state.counters["bests_MB"] = HeapMegabytes() - before - sqlite;
    state.counters["sqlite_MB"] = sqlite;
    StopRecordsKeeper();
  }
}
void KeeperMemoryOf90Charts(benchmark::State& state) {
  MakeRecordsFile();
  KeeperMemory(state, RecordsFile());
}
void KeeperMemoryOf15000Charts(benchmark::State& state) {
  MakeLibraryFile();
  KeeperMemory(state, LibraryFile());
}
BENCHMARK(KeeperMemoryOf90Charts)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(WithSpread);
BENCHMARK(KeeperMemoryOf15000Charts)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(WithSpread);

// What the keeper reads when a best is to be watched: its frames and replay, by its id.
void ReadOneReplay(benchmark::State& state) {
  MakeRecordsFile();
  RecordsDb records;
  std::string notice, error;
  OpenRecords(records, RecordsFile(), notice);
  const std::vector<ChartBest> charts = BestOfEveryChart(records);
  size_t next = 0;
  PlayReplay replay;
  for (auto _ : state) {
    if (!ReplayOfPlay(records, charts[next++ % charts.size()].BestId, replay, error)) state.SkipWithError(error.c_str());
  }
  CloseRecords(records);
}
BENCHMARK(ReadOneReplay)->Unit(benchmark::kMicrosecond)->Apply(WithSpread);

// One play saved as the keeper saves it: one transaction, flushed to disk. The plays it adds are
// taken out again afterwards, so that the file keeps its 100,000.
void SaveOnePlay(benchmark::State& state) {
  MakeRecordsFile();
  RecordsDb records;
  std::string notice, error;
  OpenRecords(records, RecordsFile(), notice);
  const ChartNotes notes = ChartNotesOf(7);
  std::mt19937 random(2);
  const PlayRecord play = PlayOf(7, notes, random);
  for (auto _ : state) {
    if (!SavePlay(records, play, notes, error)) state.SkipWithError(error.c_str());
  }
  state.counters["replay_bytes"] = static_cast<double>(play.Replay.size());
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(records.Db, "DELETE FROM plays WHERE id > ?", -1, &statement, nullptr);
  sqlite3_bind_int(statement, 1, Plays);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  CloseRecords(records);
}
BENCHMARK(SaveOnePlay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
