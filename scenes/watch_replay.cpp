// Replays on the play screen: the play is prepared as any play, then its lanes come from the
// replay instead of the keys.
#include "scenes/watch_replay.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "records/records_keeper.h"
#include "scenes/game_state.h"
#include "scenes/play_input.h"
#include "scenes/play_records.h"
#include "scenes/play_state.h"
#include "scenes/play_timing.h"
#include "scenes/select_scene.h"
#include "scenes/title_fit.h"
#include "songs/catalogue.h"

namespace {

// The result screen's play, kept while its replay overwrites the play's state.
PlayStateData ShownPlay;
PlayTimingData ShownTiming;
// Tells EndReplayIfDone whether ShownPlay and ShownTiming hold a play to put back. WatchLastPlay
// sets it; WatchBestPlay clears it, as song select has no play on show to restore.
bool RestoreShownPlay = false;

// The best play asked for on song select, until it starts or is forgotten.
struct AskedWatch {
  bool Asked = false;
  int Song = -1;
  int Difficulty = -1;
};
AskedWatch Asked;
// The song and difficulty whose best play could not be watched, while they are shown.
AskedWatch Failed;

bool IsShown(const AskedWatch& watch) {
  return watch.Asked && watch.Song == SongCursor && watch.Difficulty == DifficultyCursor;
}

// lanes by value: the last play's are the play state's, which PreparePlay sets anew. practice:
// the play was the practice play of Practice's part, watched at its rate and part.
void Watch(const std::vector<LaneEvent>& events, int frames, LaneChoice lanes, Scene back, bool practice = false) {
  StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
  PlayDifficulty = DifficultyCursor;
  ReadSongNotes(SongCursor);
  FinishTitleFit(SongCatalogue.Records[SongCursor]);
  if (practice)
    PreparePracticePlay(SongCatalogue.Records[SongCursor], Practice.Part, Practice.SoundHandle, lanes);
  else
    PreparePlay(SongCatalogue.Records[SongCursor], lanes);
  StartReplay(events, std::clamp(frames, 1, MaxReplayFrames), back);
  AwaitingFirstPlayFrame = true;
  MusicStarted = false;
  SceneId = ScenePlay;
}

}  // namespace

void WatchLastPlay() {
  ShownPlay = PlayState;
  ShownTiming = PlayTiming;
  RestoreShownPlay = true;
  Watch(LastPlay.Events, LastPlay.Frames, PlayState.Lanes, SceneResult, Practice.On);
}

void WatchBestPlay() {
  Asked = {true, SongCursor, DifficultyCursor};
  WatchAskedBestPlay();
}

void WatchAskedBestPlay() {
  if (!IsShown(Failed)) Failed = {};
  if (!IsShown(Asked)) {
    Asked = {};
    return;
  }
  PlayReplay best;
  const ReplayLoad load = AskBestReplay(SongChartKey(SongCursor, DifficultyCursor), best);
  if (load == ReplayLoad::Loading) return;
  Asked = {};
  if (load == ReplayLoad::NoBest) return;
  std::vector<LaneEvent> events;
  if (load == ReplayLoad::Ready && !UnpackReplay(best.Replay, events, MaxReplayFrames, MaxReplayEvents)) {
    std::fprintf(stderr, "korundel: the replay of a best play is damaged: it can't be watched\n");
  } else if (load == ReplayLoad::Ready) {
    RestoreShownPlay = false;
    Failed = {};
    Watch(events, best.Frames, best.Lanes, SceneSelect);
    return;
  }
  Failed = {true, SongCursor, DifficultyCursor};
}

void ForgetAskedBestPlay() {
  Asked = {};
  Failed = {};
}

const char* BestPlayTrouble() {
  return IsShown(Failed) ? "this best play's replay can't be read: it can't be watched" : "";
}

bool EndReplayIfDone() {
  if (!Replaying()) return false;
  if (PlayFrame < ReplayEndFrame() && KeyHoldTable[KeyBackspace] != 1) return false;
  StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
  if (Practice.On) StopSound(Practice.SoundHandle);
  StopReplay();
  MusicStarted = false;
  const Scene back = ReplayReturnScene();
  if (RestoreShownPlay) {
    PlayState = ShownPlay;
    PlayTiming = ShownTiming;
    RestoreShownPlay = false;
  }
  if (back == SceneSelect) AwaitingFirstPlayFrame = true;
  SceneId = back;
  return true;
}
