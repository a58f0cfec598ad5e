// The records database: one SQLite file for every play of every game folder. WAL, synchronous
// FULL, a busy timeout for a second game at once, the schema's version in user_version.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/chart_key.h"
#include "records/play_record.h"

struct sqlite3;

constexpr int RecordsSchemaVersion = 3;

struct RecordsDb {
  sqlite3* Db = nullptr;
  bool Writable = false;  // false: opened to read only (a newer game's file, or the tool)
};

// $XDG_DATA_HOME/korundel/records.sqlite3 (~/.local/share/korundel/...); "" without a home.
std::string RecordsPath();

// Opens the game's records at path, making the file and its folder where missing, and brings an
// older schema up to date. A file that is not a database or fails quick_check is renamed
// path.damaged-YYYYMMDD-HHMMSS (never deleted) and a new one made. A newer game's file, and one
// that can't be written here (a read-only file or folder), is opened to read only. notice: one
// line for the player where something of this happened, else "".
// False (and notice says why) where no records can be had at all.
bool OpenRecords(RecordsDb& records, const std::string& path, std::string& notice);
// Opens path to read only, changing nothing on disk; false with error for a missing, damaged or
// unreadable file.
bool OpenRecordsToRead(RecordsDb& records, const std::string& path, std::string& error);
void CloseRecords(RecordsDb& records);

// Saves a play and, the first time its chart is seen, the chart's notes; one transaction, durable
// when it returns true. False with error (a read-only file or folder, a full disk, ...). A play
// without PlayedAt is saved with PlayedAtNow().
bool SavePlay(RecordsDb& records, const PlayRecord& play, const ChartNotes& notes, std::string& error);

// Now, as PlayRecord.PlayedAt holds a time.
std::string PlayedAtNow();

// The best play of a chart: the highest score, the earliest of equal ones.
std::optional<PlayRecord> BestPlay(RecordsDb& records, const std::string& chartKey);
// A chart's best play, as BestPlay finds it, and when the chart was last played.
struct ChartBest {
  std::string ChartKey;
  long long BestId = 0;      // the best play's id (ReplayOfPlay reads its replay)
  int BestScore = 0;
  LaneOrder BestLanes = LaneOrder::Off;  // the lane order the best was played with
  std::string LastPlayedAt;  // the PlayedAt of the chart's newest play: the latest of them
};
// Every chart that has plays, in one statement and in no set order: its best and its newest
// play's time. Empty where there are no plays (or the records are not open).
std::vector<ChartBest> BestOfEveryChart(RecordsDb& records);
// Every play (or the best of each chart, as BestPlay finds it), oldest first; chartKey "" for
// every chart.
std::vector<PlayRecord> ListPlays(RecordsDb& records, bool bestOnly, const std::string& chartKey);
std::optional<PlayRecord> PlayById(RecordsDb& records, long long id);
// The frames, replay and lane order of a play, for watching it; false with error where the
// records can't give them (no such play, a read that fails).
bool ReplayOfPlay(RecordsDb& records, long long id, PlayReplay& replay, std::string& error);
// The notes saved for a chart; false where the records have none (or they are damaged).
bool NotesOfChart(RecordsDb& records, const std::string& chartKey, ChartNotes& notes);

// Copies the records at from into a new file to with SQLite's online backup, safe while a game
// writes them; never replaces an existing file. False with error.
bool BackupRecords(const std::string& from, const std::string& to, std::string& error);
