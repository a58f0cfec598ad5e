// Replays on the play screen: the play is prepared as any play, then its lanes come from the
// replay instead of the keys.
#include "scenes/watch_replay.h"

#include <algorithm>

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

void Watch(const std::vector<LaneEvent>& events, int frames, Scene back) {
  StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
  PlayDifficulty = DifficultyCursor;
  ReadSongNotes(SongCursor);
  // Before the play screen runs, which centres the title by its size and width: both may still be
  // 0 while the fit is in the background.
  FinishTitleFit(SongCatalogue.Records[SongCursor]);
  PreparePlay(SongCatalogue.Records[SongCursor]);
  // A frame count of 0 or less becomes 1, and one above MaxReplayFrames is cut to it.
  StartReplay(events, std::clamp(frames, 1, MaxReplayFrames), back);
  AwaitingFirstPlayFrame = true;
  MusicStarted = false;
  SceneId = ScenePlay;
}

}  // namespace

void WatchLastPlay() {
  // Both copies are taken before Watch, which prepares a new play over this state.
  ShownPlay = PlayState;
  ShownTiming = PlayTiming;
  RestoreShownPlay = true;
  Watch(LastPlay.Events, LastPlay.Frames, SceneResult);
}

bool WatchBestPlay() {
  PlayRecord best;
  // This lookup and the unpacking below come before anything is changed, so a false return leaves
  // song select as it was.
  if (!KnownBest(SongChartKey(SongCursor, DifficultyCursor), best)) return false;
  std::vector<LaneEvent> events;
  if (!UnpackReplay(best.Replay, events, MaxReplayFrames, MaxReplayEvents)) return false;
  RestoreShownPlay = false;
  Watch(events, best.Frames, SceneSelect);
  return true;
}

bool EndReplayIfDone() {
  if (!Replaying()) return false;
  if (PlayFrame < ReplayEndFrame() && KeyHoldTable[KeyBackspace] != 1) return false;
  StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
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
