// The records database with SQLite's C interface: where the file lives, opening it (checked,
// set aside when damaged, brought up to date by the migration steps), saving plays in one
// transaction each, reading them back, and the online backup. Every statement takes its values
// through bound parameters.
#include "records/records_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/file_writing.h"
#include "settings/play_options.h"
#include "settings/user_folders.h"

namespace {

constexpr int BusyMilliseconds = 10000;  // how long a save waits for a second game's save
constexpr int MaxNotesRead = 1000000;    // a chart of the records holds no more notes than this

// The schema's migration steps: MigrationSteps[v] brings a file of version v to v + 1, and
// ends by saying so in user_version. Run in one transaction with the check of the version.
constexpr const char* MigrationSteps[] = {
    // 0 -> 1: a new file.
    "CREATE TABLE charts(key TEXT PRIMARY KEY, notes BLOB NOT NULL);"
    "CREATE TABLE plays(id INTEGER PRIMARY KEY, played_at TEXT NOT NULL, chart_key TEXT NOT NULL,"
    " song_file BLOB NOT NULL, title BLOB NOT NULL, difficulty INTEGER NOT NULL,"
    " level INTEGER NOT NULL, score INTEGER NOT NULL, perfect INTEGER NOT NULL,"
    " good INTEGER NOT NULL, miss INTEGER NOT NULL, max_combo INTEGER NOT NULL,"
    " rank TEXT NOT NULL, sound_offset INTEGER NOT NULL, game_version TEXT NOT NULL,"
    " frames INTEGER NOT NULL, replay BLOB NOT NULL);"
    "CREATE INDEX plays_by_chart_best ON plays(chart_key, score DESC, id);"
    "PRAGMA user_version = 1;",
    // 1 -> 2: each chart's newest play found in an index, for every chart's bests at start-up.
    "CREATE INDEX plays_by_chart_time ON plays(chart_key, played_at);"
    "PRAGMA user_version = 2;",
    // 2 -> 3: the lane order each play was played with, and its seed; the plays before were all
    // played in the chart's lanes.
    "ALTER TABLE plays ADD COLUMN lanes TEXT NOT NULL DEFAULT 'off';"
    "ALTER TABLE plays ADD COLUMN lane_seed INTEGER NOT NULL DEFAULT 0;"
    "PRAGMA user_version = 3;",
};
static_assert(std::size(MigrationSteps) == RecordsSchemaVersion);

// The columns ReadPlay reads, in its order.
#define PLAY_COLUMNS                                                                          \
  "id, played_at, chart_key, song_file, title, difficulty, level, score, perfect, good, miss, " \
  "max_combo, rank, sound_offset, game_version, frames, replay, lanes, lane_seed"

// Every chart of the plays as a table chart(key) to go first in a statement: each key found from
// the one before it in plays_by_chart_best, a seek a chart however many plays each has (the last,
// NULL, joins no play).
#define EVERY_CHART                                                                              \
  "WITH RECURSIVE chart(key) AS (SELECT min(chart_key) FROM plays"                               \
  " UNION ALL SELECT (SELECT min(chart_key) FROM plays WHERE chart_key > chart.key)"             \
  "  FROM chart WHERE chart.key IS NOT NULL)"
// The id of the best play of chart.key, its first entry in plays_by_chart_best: the highest
// score, the earliest of equal ones, as BestPlay takes it.
#define BEST_OF_CHART                                                                            \
  "(SELECT best.id FROM plays AS best WHERE best.chart_key = chart.key"                          \
  " ORDER BY best.score DESC, best.id LIMIT 1)"

// A prepared statement, finalized when it goes.
struct Statement {
  sqlite3_stmt* Handle = nullptr;
  int Prepared = SQLITE_MISUSE;
  Statement(sqlite3* db, const char* sql) {
    if (db) Prepared = sqlite3_prepare_v2(db, sql, -1, &Handle, nullptr);
  }
  ~Statement() { sqlite3_finalize(Handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

void BindText(Statement& statement, int at, const std::string& text) {
  sqlite3_bind_text(statement.Handle, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void BindBytes(Statement& statement, int at, const std::string& bytes) {
  sqlite3_bind_blob(statement.Handle, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// A column's bytes as they are stored ("" for NULL).
std::string ColumnBytes(sqlite3_stmt* row, int column) {
  const void* bytes = sqlite3_column_blob(row, column);
  const int size = sqlite3_column_bytes(row, column);
  return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
}

// The lane order in a lanes column: a name the game doesn't know (a newer game's order) reads as
// off.
LaneOrder LaneOrderOf(sqlite3_stmt* row, int column) {
  LaneOrder order = LaneOrder::Off;
  return LaneOrderFromName(ColumnBytes(row, column), order) ? order : LaneOrder::Off;
}

// The lane order and seed in columns at and at + 1 (lanes, lane_seed).
LaneChoice LaneChoiceOf(sqlite3_stmt* row, int at) {
  return {LaneOrderOf(row, at), static_cast<std::uint32_t>(sqlite3_column_int64(row, at + 1))};
}

PlayRecord ReadPlay(sqlite3_stmt* row) {
  PlayRecord play;
  const auto number = [row](int column) { return static_cast<int>(sqlite3_column_int64(row, column)); };
  play.Id = sqlite3_column_int64(row, 0);
  play.PlayedAt = ColumnBytes(row, 1);
  play.ChartKey = ColumnBytes(row, 2);
  play.SongFile = ColumnBytes(row, 3);
  play.Title = ColumnBytes(row, 4);
  play.Difficulty = number(5);
  play.Level = number(6);
  play.Score = number(7);
  play.PerfectCount = number(8);
  play.GoodCount = number(9);
  play.MissCount = number(10);
  play.MaxCombo = number(11);
  play.Rank = ColumnBytes(row, 12);
  play.SoundOffset = number(13);
  play.GameVersion = ColumnBytes(row, 14);
  play.Frames = number(15);
  play.Replay = ColumnBytes(row, 16);
  play.Lanes = LaneChoiceOf(row, 17);
  return play;
}

// Every row of a statement whose parameters are bound.
std::vector<PlayRecord> ReadPlays(Statement& statement) {
  std::vector<PlayRecord> plays;
  if (statement.Prepared != SQLITE_OK) return plays;
  while (sqlite3_step(statement.Handle) == SQLITE_ROW) plays.push_back(ReadPlay(statement.Handle));
  return plays;
}

// What went wrong on db, with the system's reason where SQLite has one.
std::string ErrorOf(sqlite3* db) {
  if (!db) return "out of memory";
  std::string why = sqlite3_errmsg(db);
  const int error = sqlite3_system_errno(db);
  if (error != 0 && (sqlite3_errcode(db) & 0xFF) == SQLITE_IOERR) {
    why += std::string(" (") + std::strerror(error) + ")";
  }
  return why;
}

// A statement without values (a pragma or transaction control); SQLite's result code.
int Run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

bool IsDamage(int result) {
  const int primary = result & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
// The file can be read but not written here (a read-only file or folder, no room for the
// companion files WAL needs).
bool IsCantWrite(int result) {
  const int primary = result & 0xFF;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

// Text for a message of one line: control bytes become '?'.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) line += std::iscntrl(static_cast<unsigned char>(c)) ? '?' : c;
  return line;
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return OneLine(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Why path can't be a records file SQLite may open, or "" where it can (missing, or a regular
// file). A FIFO or a device would block or read forever.
std::string NotARegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
}

// path as an SQLite URI ("file:" and the path, every byte but the plainest escaped), for
// opening with URI parameters.
std::string UriOf(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

int UserVersion(sqlite3* db, int& version) {
  Statement statement(db, "PRAGMA user_version");
  if (statement.Prepared != SQLITE_OK) return statement.Prepared;
  const int result = sqlite3_step(statement.Handle);
  if (result != SQLITE_ROW) return result;
  version = sqlite3_column_int(statement.Handle, 0);
  return SQLITE_OK;
}

// SQLite's quick_check: SQLITE_OK with problem "" for a sound file; problem holds the first
// thing found wrong.
int QuickCheck(sqlite3* db, std::string& problem) {
  problem.clear();
  Statement statement(db, "PRAGMA quick_check(1)");
  if (statement.Prepared != SQLITE_OK) return statement.Prepared;
  const int result = sqlite3_step(statement.Handle);
  if (result != SQLITE_ROW) return result;
  const std::string first = ColumnBytes(statement.Handle, 0);
  if (first != "ok") problem = first.empty() ? "quick_check found it damaged" : OneLine(first);
  return SQLITE_OK;
}

// Brings the file up to RecordsSchemaVersion, in one transaction that also reads the version,
// so that two games starting at once migrate it once.
int Migrate(sqlite3* db) {
  int result = Run(db, "BEGIN IMMEDIATE");
  if (result != SQLITE_OK) return result;
  int version = 0;
  result = UserVersion(db, version);
  while (result == SQLITE_OK && version < RecordsSchemaVersion) {
    result = Run(db, MigrationSteps[version]);
    if (result == SQLITE_OK) result = UserVersion(db, version);
  }
  if (result == SQLITE_OK) result = Run(db, "COMMIT");
  if (result != SQLITE_OK && !sqlite3_get_autocommit(db)) Run(db, "ROLLBACK");
  return result;
}

// Opens path to read only. immutable: as a file no game writes meanwhile, taking no locks and
// making no companion files (WAL's -wal and -shm); else through those companions, so that a game
// saving meanwhile is seen, making them where missing.
int OpenToRead(sqlite3*& db, const std::string& path, bool immutable) {
  const std::string uri = UriOf(path) + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
  const int result = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BusyMilliseconds);
  }
  return result;
}

// A file of a version before the lane order, opened to read only and so never brought up to date,
// read as if it were: a view in the connection's own temporary schema stands in for its plays
// (the statements' "plays" finds it first), every play in the chart's lanes. Its indexes still
// serve every statement through the view.
int ReadOlderPlaysAsOff(sqlite3* db, int version) {
  constexpr int LaneOrderVersion = 3;  // the first version whose plays keep their lane order
  if (version < 1 || version >= LaneOrderVersion) return SQLITE_OK;
  return Run(db, "CREATE TEMP VIEW plays AS SELECT *, 'off' AS lanes, 0 AS lane_seed FROM main.plays");
}

// Opens path to read only and checks it: SQLITE_OK with problem "" and its version for a sound
// file; else records is closed.
int OpenCheckedToRead(RecordsDb& records, const std::string& path, bool immutable,
                      std::string& problem, int& version) {
  CloseRecords(records);
  problem.clear();
  int result = OpenToRead(records.Db, path, immutable);
  if (result == SQLITE_OK) result = QuickCheck(records.Db, problem);
  if (result == SQLITE_OK && problem.empty()) result = UserVersion(records.Db, version);
  if (result == SQLITE_OK && problem.empty()) result = ReadOlderPlaysAsOff(records.Db, version);
  return result;
}

enum class Opened { Ready, ReadOnly, Newer, Damaged, Failed };

// Opens path to read only for records that can't be written here, for as long as the game
// runs: through the companion files where they can be made (a game of another user may save
// meanwhile), else as immutable (the folder is read only). A file made by no game (version 0)
// is no use.
Opened OpenReadOnlyInstead(RecordsDb& records, const std::string& path, std::string& why) {
  std::string problem;
  int version = 0;
  int result = OpenCheckedToRead(records, path, false, problem, version);
  if (IsCantWrite(result)) {
    CloseRecords(records);
    result = OpenCheckedToRead(records, path, true, problem, version);
  }
  if (result != SQLITE_OK || !problem.empty() || version < 1) {
    why = !problem.empty() ? problem : result != SQLITE_OK ? ErrorOf(records.Db) : "it can't be written";
    CloseRecords(records);
    return IsDamage(result) || !problem.empty() ? Opened::Damaged : Opened::Failed;
  }
  records.Writable = false;
  return version > RecordsSchemaVersion ? Opened::Newer : Opened::ReadOnly;
}

// Opens path to read and write (making it where missing), checks it and brings it up to date.
// Damaged: records is closed, why says what is wrong.
Opened OpenToWrite(RecordsDb& records, const std::string& path, std::string& why) {
  CloseRecords(records);
  if (why = NotARegularFile(path); !why.empty()) return Opened::Failed;
  int result = sqlite3_open_v2(path.c_str(), &records.Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr);
  if (records.Db) {
    sqlite3_extended_result_codes(records.Db, 1);
    sqlite3_busy_timeout(records.Db, BusyMilliseconds);
    // Until the file is known sound, closing it must not copy its WAL into it and delete that.
    sqlite3_db_config(records.Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  std::string problem;
  int version = 0;
  if (result == SQLITE_OK) result = QuickCheck(records.Db, problem);
  if (result == SQLITE_OK && problem.empty()) result = UserVersion(records.Db, version);
  if (result == SQLITE_OK && problem.empty() && version <= RecordsSchemaVersion &&
      !sqlite3_db_readonly(records.Db, "main")) {
    // WAL lets a second game read while one saves; FULL makes each saved play survive a crash.
    // Turning a new file to WAL waits for no busy handler: a second game doing the same at once
    // is waited for here.
    for (int waited = 0;; waited += 10) {
      result = Run(records.Db, "PRAGMA journal_mode = WAL");
      if ((result & 0xFF) != SQLITE_BUSY || waited >= BusyMilliseconds) break;
      sqlite3_sleep(10);
    }
    if (result == SQLITE_OK) result = Run(records.Db, "PRAGMA synchronous = FULL");
    if (result == SQLITE_OK) result = Migrate(records.Db);
    if (result == SQLITE_OK) {
      sqlite3_db_config(records.Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
      records.Writable = true;
      return Opened::Ready;
    }
  }
  if (!problem.empty() || IsDamage(result)) {
    why = !problem.empty() ? problem : ErrorOf(records.Db);
    CloseRecords(records);
    return Opened::Damaged;
  }
  if (result == SQLITE_OK || IsCantWrite(result)) return OpenReadOnlyInstead(records, path, why);
  why = ErrorOf(records.Db);
  CloseRecords(records);
  return Opened::Failed;
}

// Sets a damaged file aside (platform/file_writing.h) with the companion files SQLite keeps
// beside it. aside: the name it has now.
bool SetAside(const std::string& path, std::string& aside, std::string& why) {
  if (!SetAsideDamaged(path, aside, why)) return false;
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    if (Exists(path + companion)) RenameToNew(path + companion, aside + companion);
  }
  return true;
}

}  // namespace

std::string PlayedAtNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string RecordsPath() {
  bool hasFolder = false;
  const std::string data = UserFolder("XDG_DATA_HOME", ".local/share", hasFolder);
  return hasFolder ? data + "/korundel/records.sqlite3" : "";
}

bool OpenRecords(RecordsDb& records, const std::string& path, std::string& notice) {
  CloseRecords(records);
  notice.clear();
  const std::string cantKeep = ": new plays are not saved";
  if (path.empty()) {
    notice = "korundel: there is no home folder to keep the records in" + cantKeep;
    return false;
  }
  FolderFailure failure;
  if (!MakeFolders(FolderOf(path), failure)) {
    notice = "korundel: the records can't be kept in " + OneLine(failure.Path) + " (" +
             (failure.NotAFolder ? "not a folder" : std::strerror(failure.Error)) + ")" + cantKeep;
    return false;
  }
  const std::string name = NameOf(path);
  std::string why;
  Opened opened = OpenToWrite(records, path, why);
  if (opened == Opened::Damaged) {
    std::string aside, asideWhy;
    if (!SetAside(path, aside, asideWhy)) {
      notice = "korundel: " + name + " is damaged (" + why + ") and can't be set aside (" + asideWhy +
               ")" + cantKeep;
      return false;
    }
    const std::string damaged =
        "korundel: " + name + " was damaged (" + why + ") and is set aside as " + NameOf(aside);
    if (OpenToWrite(records, path, why) != Opened::Ready) {
      notice = damaged + "; a new one can't be made (" + why + ")" + cantKeep;
      CloseRecords(records);
      return false;
    }
    notice = damaged + "; new records start afresh";
    return true;
  }
  switch (opened) {
    case Opened::Ready:
      return true;
    case Opened::Newer:
      notice = "korundel: " + name + " is from a newer Korundel: records are shown, new plays are not saved";
      return true;
    case Opened::ReadOnly:
      notice = "korundel: " + name + " can't be written here: records are shown, new plays are not saved";
      return true;
    default:
      notice = "korundel: the records can't be opened (" + OneLine(path) + ": " + why + ")" + cantKeep;
      return false;
  }
}

bool OpenRecordsToRead(RecordsDb& records, const std::string& path, std::string& error) {
  CloseRecords(records);
  error.clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = OneLine(path) + ": " + std::strerror(errno);
    return false;
  }
  if (const std::string why = NotARegularFile(path); !why.empty()) {
    error = OneLine(path) + ": " + why;
    return false;
  }
  // A file no game has open (no companion files) is read as immutable, so that nothing is made
  // beside it.
  const bool companions = Exists(path + "-wal") || Exists(path + "-shm") || Exists(path + "-journal");
  std::string problem;
  int version = 0;
  const int result = OpenCheckedToRead(records, path, !companions, problem, version);
  if (result != SQLITE_OK || !problem.empty() || version < 1) {
    error = OneLine(path) + ": " +
            (!problem.empty()            ? "damaged: " + problem
             : IsDamage(result)          ? "damaged: " + ErrorOf(records.Db)
             : result != SQLITE_OK       ? ErrorOf(records.Db)
                                         : std::string("holds no records"));
    CloseRecords(records);
    return false;
  }
  records.Writable = false;
  return true;
}

void CloseRecords(RecordsDb& records) {
  if (records.Db) sqlite3_close(records.Db);
  records.Db = nullptr;
  records.Writable = false;
}

bool SavePlay(RecordsDb& records, const PlayRecord& play, const ChartNotes& notes, std::string& error) {
  sqlite3* db = records.Db;
  if (!db) {
    error = "the records are not open";
    return false;
  }
  if (!records.Writable) {
    error = "the records are open to read only";
    return false;
  }
  int result = Run(db, "BEGIN IMMEDIATE");
  if (result == SQLITE_OK) {
    Statement chart(db, "INSERT OR IGNORE INTO charts(key, notes) VALUES(?, ?)");
    result = chart.Prepared;
    if (result == SQLITE_OK) {
      BindText(chart, 1, play.ChartKey);
      BindBytes(chart, 2, PackNotes(notes));
      result = sqlite3_step(chart.Handle);
    }
  }
  if (result == SQLITE_DONE) {
    Statement row(db,
                  "INSERT INTO plays(played_at, chart_key, song_file, title, difficulty, level, score,"
                  " perfect, good, miss, max_combo, rank, sound_offset, game_version, frames, replay,"
                  " lanes, lane_seed)"
                  " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    result = row.Prepared;
    if (result == SQLITE_OK) {
      BindText(row, 1, play.PlayedAt.empty() ? PlayedAtNow() : play.PlayedAt);
      BindText(row, 2, play.ChartKey);
      BindBytes(row, 3, play.SongFile);
      BindBytes(row, 4, play.Title);
      int at = 5;
      for (int number : {play.Difficulty, play.Level, play.Score, play.PerfectCount, play.GoodCount,
                         play.MissCount, play.MaxCombo}) {
        sqlite3_bind_int64(row.Handle, at++, number);
      }
      BindText(row, 12, play.Rank);
      sqlite3_bind_int64(row.Handle, 13, play.SoundOffset);
      BindText(row, 14, play.GameVersion);
      sqlite3_bind_int64(row.Handle, 15, play.Frames);
      BindBytes(row, 16, play.Replay);
      BindText(row, 17, LaneOrderName(play.Lanes.Order));
      sqlite3_bind_int64(row.Handle, 18, play.Lanes.Seed);
      result = sqlite3_step(row.Handle);
    }
  }
  if (result == SQLITE_DONE) result = Run(db, "COMMIT");
  if (result == SQLITE_OK) return true;
  error = ErrorOf(db);
  if (!sqlite3_get_autocommit(db)) Run(db, "ROLLBACK");
  return false;
}

std::optional<PlayRecord> BestPlay(RecordsDb& records, const std::string& chartKey) {
  Statement best(records.Db, "SELECT " PLAY_COLUMNS " FROM plays WHERE chart_key = ?"
                             " ORDER BY score DESC, id LIMIT 1");
  if (best.Prepared != SQLITE_OK) return std::nullopt;
  BindText(best, 1, chartKey);
  if (sqlite3_step(best.Handle) != SQLITE_ROW) return std::nullopt;
  return ReadPlay(best.Handle);
}

std::vector<ChartBest> BestOfEveryChart(RecordsDb& records) {
  // Each chart's best found as BestPlay takes it, that row read by its id, and its newest time
  // from plays_by_chart_time. CROSS JOIN keeps the charts the outer loop.
  Statement statement(records.Db,
                      EVERY_CHART " SELECT chart.key, plays.id, plays.score, plays.lanes,"
                      " (SELECT max(newest.played_at) FROM plays AS newest WHERE newest.chart_key = chart.key)"
                      " FROM chart CROSS JOIN plays ON plays.id = " BEST_OF_CHART);
  std::vector<ChartBest> charts;
  if (statement.Prepared != SQLITE_OK) return charts;
  while (sqlite3_step(statement.Handle) == SQLITE_ROW) {
    sqlite3_stmt* row = statement.Handle;
    charts.push_back({ColumnBytes(row, 0), sqlite3_column_int64(row, 1),
                      static_cast<int>(sqlite3_column_int64(row, 2)), LaneOrderOf(row, 3), ColumnBytes(row, 4)});
  }
  return charts;
}

std::vector<PlayRecord> ListPlays(RecordsDb& records, bool bestOnly, const std::string& chartKey) {
  if (!chartKey.empty()) {
    if (bestOnly) {
      std::vector<PlayRecord> plays;
      if (auto best = BestPlay(records, chartKey)) plays.push_back(std::move(*best));
      return plays;
    }
    Statement every(records.Db, "SELECT " PLAY_COLUMNS " FROM plays WHERE chart_key = ? ORDER BY id");
    if (every.Prepared == SQLITE_OK) BindText(every, 1, chartKey);
    return ReadPlays(every);
  }
  // Each chart's best as BestOfEveryChart finds it, a seek a chart, not every play sorted.
  Statement statement(records.Db,
                      bestOnly ? EVERY_CHART " SELECT " PLAY_COLUMNS " FROM chart CROSS JOIN plays"
                                 " ON id = " BEST_OF_CHART " ORDER BY id"
                               : "SELECT " PLAY_COLUMNS " FROM plays ORDER BY id");
  return ReadPlays(statement);
}

std::optional<PlayRecord> PlayById(RecordsDb& records, long long id) {
  Statement statement(records.Db, "SELECT " PLAY_COLUMNS " FROM plays WHERE id = ?");
  if (statement.Prepared != SQLITE_OK) return std::nullopt;
  sqlite3_bind_int64(statement.Handle, 1, id);
  if (sqlite3_step(statement.Handle) != SQLITE_ROW) return std::nullopt;
  return ReadPlay(statement.Handle);
}

bool ReplayOfPlay(RecordsDb& records, long long id, PlayReplay& replay, std::string& error) {
  replay = {};
  Statement statement(records.Db, "SELECT frames, replay, lanes, lane_seed FROM plays WHERE id = ?");
  if (statement.Prepared != SQLITE_OK) {
    error = records.Db ? ErrorOf(records.Db) : "the records are not open";
    return false;
  }
  sqlite3_bind_int64(statement.Handle, 1, id);
  const int result = sqlite3_step(statement.Handle);
  if (result != SQLITE_ROW) {
    error = result == SQLITE_DONE ? "the records have no play " + std::to_string(id) : ErrorOf(records.Db);
    return false;
  }
  replay.Frames = static_cast<int>(sqlite3_column_int64(statement.Handle, 0));
  replay.Replay = ColumnBytes(statement.Handle, 1);
  replay.Lanes = LaneChoiceOf(statement.Handle, 2);
  return true;
}

bool NotesOfChart(RecordsDb& records, const std::string& chartKey, ChartNotes& notes) {
  notes = {};
  Statement statement(records.Db, "SELECT notes FROM charts WHERE key = ?");
  if (statement.Prepared != SQLITE_OK) return false;
  BindText(statement, 1, chartKey);
  if (sqlite3_step(statement.Handle) != SQLITE_ROW) return false;
  return UnpackNotes(ColumnBytes(statement.Handle, 0), notes, MaxNotesRead);
}

bool BackupRecords(const std::string& from, const std::string& to, std::string& error) {
  error.clear();
  RecordsDb source;
  if (!OpenRecordsToRead(source, from, error)) return false;
  // The new file is made here, so that one standing at to is never replaced; SQLite takes an
  // empty file as an empty database.
  const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = OneLine(to) + ": " +
            (errno == EEXIST ? std::string("a file stands there already") : std::strerror(errno));
    CloseRecords(source);
    return false;
  }
  close(fd);
  sqlite3* copy = nullptr;
  int result = sqlite3_open_v2(to.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
  if (result == SQLITE_OK) {
    sqlite3_busy_timeout(copy, BusyMilliseconds);
    result = Run(copy, "PRAGMA synchronous = FULL");
  }
  if (result == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source.Db, "main");
    if (!backup) {
      result = sqlite3_errcode(copy);
    } else {
      // Every page in one step, in one read of the source: a game saving meanwhile writes to its
      // WAL and neither waits for the other.
      for (int tries = 0; tries < 100; ++tries) {
        result = sqlite3_backup_step(backup, -1);
        if (result != SQLITE_BUSY && result != SQLITE_LOCKED) break;
        sqlite3_sleep(100);
      }
      sqlite3_backup_finish(backup);
      result = result == SQLITE_DONE ? SQLITE_OK : result;
    }
  }
  if (result != SQLITE_OK) {
    error = OneLine(to) + ": " +
            (copy && sqlite3_errcode(copy) != SQLITE_OK ? ErrorOf(copy) : sqlite3_errstr(result));
  }
  sqlite3_close(copy);
  CloseRecords(source);
  if (result != SQLITE_OK) {
    // Only the file made above, never a file that stood there.
    unlink(to.c_str());
    unlink((to + "-journal").c_str());
  }
  return result == SQLITE_OK;
}
