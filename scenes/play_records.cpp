// The screens' side of the records: chart keys by song, and a finished play made a record.
#include "scenes/play_records.h"

#include <algorithm>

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

// Identifies charts by keys made from their notes, and turns an ended play into a record under
// such a key. The keys come in through TakeChartKeys, or from StartPlayRecords for songs still
// without them, which then starts the records keeper with the whole list. KeepFinishedPlay works
// its key out again from PlayState, so NotesOfSong has to convert a chart just as PreparePlay
// does, or a play would miss its chart's best.
FinishedPlay LastPlay;

namespace {

bool Keeping = false;  // records started: finished plays are saved

}  // namespace

void StartPlayRecords() {
  // The bests of every chart are read at once; a song's are known by its chart keys once read.
  StartRecordsKeeper(RecordsPath());
  Keeping = true;
}

void StopPlayRecords() {
  StopRecordsKeeper();
  Keeping = false;
}

const std::string& SongChartKey(int song, int difficulty) {
  static const std::string none;
  if (song < 0 || song >= SongCatalogue.SongCount || difficulty < Basic || difficulty > Extreme) return none;
  return SongCatalogue.Records[song].ChartKeys[difficulty];
}

void KeepFinishedPlay() {
  ChartNotes notes;
  notes.Frames.assign(PlayState.NoteFrame, PlayState.NoteFrame + PlayState.NoteCount);
  notes.Lanes.assign(PlayState.ChartLane, PlayState.ChartLane + PlayState.NoteCount);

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
  play.Lanes = PlayState.Lanes;

  LastPlay.BestBefore = KnownBestScore(play.ChartKey);
  LastPlay.NewRecord = play.Score > std::max(LastPlay.BestBefore, 0);
  LastPlay.Frames = PlayFrame;
  LastPlay.Events = RecordedLaneEvents();
  // A play run without records (the chart tool's autoplay) is kept nowhere.
  LastPlay.SaveTicket = Keeping ? KeepPlay(std::move(play), std::move(notes)) : 0;
}

void ShowFinishedPractice() {
  LastPlay.BestBefore = KnownBestScore(SongChartKey(SongCursor, PlayDifficulty));
  LastPlay.NewRecord = false;
  LastPlay.Frames = PlayFrame;
  LastPlay.Events = RecordedLaneEvents();
  LastPlay.SaveTicket = 0;
}
