// The screens' side of the records: chart keys by song, and a finished play made a record.
#include "scenes/play_records.h"

#include <algorithm>
#include <array>

#include "records/records_db.h"
#include "records/records_keeper.h"
#include "scenes/play_input.h"
#include "scenes/play_state.h"
#include "scenes/select_scene.h"
#include "settings/settings.h"
#include "songs/catalogue.h"
#include "songs/play_rules.h"

#ifndef KORUNDEL_VERSION
#error "KORUNDEL_VERSION comes from the project's version in CMakeLists.txt"
#endif

FinishedPlay LastPlay;

namespace {

std::vector<std::array<std::string, 3>> ChartKeys;  // by song, then Difficulty
bool Keeping = false;  // records started: finished plays are saved

}  // namespace

ChartNotes NotesOfSong(const SongRecord& song, int difficulty) {
  ChartNotes notes;
  if (difficulty < 0 || difficulty > 2) return notes;
  const int count = std::clamp(song.ChartCounts[difficulty], 0, MaxChartNotes);
  notes.Frames.resize(count);
  notes.Lanes.resize(count);
  for (int i = 0; i < count; ++i) {
    notes.Frames[i] = FrameOfTime(song.ChartTimes[difficulty][i]);
    notes.Lanes[i] = song.ChartLanes[difficulty][i];
  }
  return notes;
}

void TakeChartKeys(int song, const SongRecord& record) {
  if (song < 0) return;
  if (song >= static_cast<int>(ChartKeys.size())) ChartKeys.resize(song + 1);
  for (int d = 0; d < 3; ++d) ChartKeys[song][d] = ChartKeyOf(NotesOfSong(record, d));
}

void StartPlayRecords() {
  ChartKeys.resize(SongCatalogue.SongCount);
  for (int song = 0; song < SongCatalogue.SongCount; ++song) {
    if (ChartKeys[song][0].empty()) TakeChartKeys(song, SongCatalogue.Records[song]);
  }
  StartRecordsKeeper(RecordsPath());
  Keeping = true;
}

void StopPlayRecords() {
  StopRecordsKeeper();
  ChartKeys.clear();
  Keeping = false;
}

const std::string& SongChartKey(int song, int difficulty) {
  static const std::string none;
  if (song < 0 || song >= static_cast<int>(ChartKeys.size()) || difficulty < 0 || difficulty > 2)
    return none;
  return ChartKeys[song][difficulty];
}

void KeepFinishedPlay() {
  ChartNotes notes;
  notes.Frames.assign(PlayState.NoteFrame, PlayState.NoteFrame + PlayState.NoteCount);
  notes.Lanes.assign(PlayState.NoteLane, PlayState.NoteLane + PlayState.NoteCount);

  PlayRecord play;
  play.ChartKey = ChartKeyOf(notes);
  const SongRecord& song = SongCatalogue.Records[SongCursor];
  if (SongCursor < static_cast<int>(SongCatalogue.ChartFileNames.size()))
    play.SongFile = SongCatalogue.ChartFileNames[SongCursor];
  play.Title = song.Title;
  play.Difficulty = PlayDifficulty;
  play.Level = PlayLevel;
  play.Score = PlayState.Score;
  play.PerfectCount = PlayState.PerfectCount;
  play.GoodCount = PlayState.GoodCount;
  play.MissCount = PlayState.MissCount;
  play.MaxCombo = PlayState.MaxCombo;
  play.Rank = RankLetter(PlayState.Score);
  play.SoundOffset = PlayerSettings.Controls.SoundOffset;
  play.GameVersion = KORUNDEL_VERSION;
  play.Frames = PlayFrame;
  play.Replay = PackReplay(RecordedLaneEvents());

  LastPlay.BestBefore = KnownBestScore(play.ChartKey);
  LastPlay.NewRecord = play.Score > std::max(LastPlay.BestBefore, 0);
  LastPlay.Frames = PlayFrame;
  LastPlay.Events = RecordedLaneEvents();
  // A play run without records (the chart tool's autoplay) is kept nowhere.
  LastPlay.SaveTicket = Keeping ? KeepPlay(std::move(play), std::move(notes)) : 0;
}
