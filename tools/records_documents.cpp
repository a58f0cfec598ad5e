// The records as the chart tool prints them.
#include "tools/records_documents.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "records/records_db.h"
#include "tools/autoplay.h"
#include "charting/bytes_as_text.h"
#include "tools/json_text.h"

namespace {

using Json = nlohmann::ordered_json;

// Turns stored plays into JSON in the caller's string, replays one of them, and backs the records
// up, with the tool's exit code as each command's result. RecordsJson and ReplayJson go through
// Open, fetch what they need and close the records before they hand over any JSON. Failures end in
// Fail, which prints the reason on standard error.
constexpr const char* DifficultyNames[] = {"basic", "advanced", "extreme"};

// Returns the exit code 1 so that a command can print its reason and stop in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "korundel-chart: %s\n", message.c_str());
  return 1;
}

Json PlayJson(const PlayRecord& play) {
  // Guards the array lookup below: difficulty 1 prints as "advanced", while a stored 3 has no name
  // and prints as the number 3.
  const bool known = play.Difficulty >= 0 && play.Difficulty <= 2;
  return {{"id", play.Id},
          {"played_at", play.PlayedAt},
          {"chart_key", play.ChartKey},
          {"song_file", FileNameText(play.SongFile)},
          {"title", FileNameText(play.Title)},
          {"difficulty", known ? Json(DifficultyNames[play.Difficulty]) : Json(play.Difficulty)},
          {"level", play.Level},
          {"score", play.Score},
          {"max_combo", play.MaxCombo},
          {"perfect", play.PerfectCount},
          {"good", play.GoodCount},
          {"miss", play.MissCount},
          {"rank", play.Rank},
          {"sound_offset", play.SoundOffset},
          {"game_version", play.GameVersion},
          {"frames", play.Frames},
          {"replay_bytes", play.Replay.size()},
          {"lanes", LaneOrderName(play.Lanes.Order)},
          {"seed", IsSeeded(play.Lanes.Order) ? Json(play.Lanes.Seed) : Json(nullptr)}};
}

// On false the reason is already printed, so callers just return 1; calling Fail again would print
// a second line.
bool Open(RecordsDb& records, const std::string& file) {
  std::string error;
  if (file.empty()) error = "no home folder, so no records: give --records FILE";
  else if (OpenRecordsToRead(records, file, error)) return true;
  Fail(error);
  return false;
}

}  // namespace

int RecordsJson(const std::string& file, bool allPlays, const std::string& chartKey, std::string& json) {
  RecordsDb records;
  if (!Open(records, file)) return 1;
  Json plays = Json::array();
  for (const PlayRecord& play : ListPlays(records, !allPlays, chartKey)) plays.push_back(PlayJson(play));
  CloseRecords(records);
  json = JsonText(plays);
  return 0;
}

int ReplayJson(const std::string& file, long long id, std::string& json) {
  RecordsDb records;
  if (!Open(records, file)) return 1;
  const std::optional<PlayRecord> play = PlayById(records, id);
  ChartNotes notes;
  // The test of play comes first because play->ChartKey may only be read when the id was found.
  const bool haveNotes = play && NotesOfChart(records, play->ChartKey, notes);
  // Closed before the checks, so none of the returns below can leave the records open.
  CloseRecords(records);
  if (!play) return Fail("the records have no play " + std::to_string(id));
  if (!haveNotes) return Fail("the records have no notes for chart " + play->ChartKey);
  std::vector<LaneEvent> events;
  if (!UnpackReplay(play->Replay, events, AutoplayMaxFrames, MaxReplayEvents))
    return Fail("the replay of play " + std::to_string(id) + " is damaged");
  const ReplayOutcome replay = ReplayPlay(notes, play->Lanes, events, play->Frames, play->SoundOffset);
  // Set before the comparison, so the caller has the replay's JSON even when the result is 1.
  json = replay.Json;
  // All five counters must match; one miss more is enough for a 1. The message gives the recorded
  // values, and the replayed ones are in json.
  const bool same = replay.Score == play->Score && replay.PerfectCount == play->PerfectCount &&
                    replay.GoodCount == play->GoodCount && replay.MissCount == play->MissCount &&
                    replay.MaxCombo == play->MaxCombo;
  if (same) return 0;
  return Fail("the replay differs from play " + std::to_string(id) + " as recorded: score " +
              std::to_string(play->Score) + ", max combo " + std::to_string(play->MaxCombo) +
              ", perfect " + std::to_string(play->PerfectCount) + ", good " +
              std::to_string(play->GoodCount) + ", miss " + std::to_string(play->MissCount));
}

int BackUpRecords(const std::string& file, const std::string& backup) {
  std::string error;
  if (file.empty()) return Fail("no home folder, so no records: give --records FILE");
  if (!BackupRecords(file, backup, error)) return Fail(error);
  std::fprintf(stderr, "korundel-chart: records backed up to %s\n", backup.c_str());
  return 0;
}
