// The chart tool's view of the player's records: plays as JSON, a stored play replayed, and a
// backup. Needs records/ and the autoplay's headless play.
#pragma once
#include <string>

// The records file the tool reads: --records FILE where given, else the game's (RecordsPath).
// Each command puts its JSON in json and returns the tool's exit code: 0, or 1 with one line on
// standard error where the file can't be read.

// The best play of every chart (every play with allPlays), oldest first; only chartKey's plays
// where it is not "".
int RecordsJson(const std::string& file, bool allPlays, const std::string& chartKey, std::string& json);
// Runs the play with this id again through the game's play code: autoplay's JSON. 1 where the
// replay's counters differ from the stored ones (the JSON is still given), or it can't be run.
int ReplayJson(const std::string& file, long long id, std::string& json);
// Copies the records into a new file with SQLite's online backup.
int BackUpRecords(const std::string& file, const std::string& backup);
