// Backspace and F2 in a play, and the retry they share with the result screen.
#include "scenes/play_leaving.h"

#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/play_input.h"
#include "scenes/play_state.h"
#include "scenes/select_scene.h"
#include "songs/catalogue.h"
#include "songs/play_rules.h"

namespace {

void LeavePlay() {
  StopSound(SongCatalogue.Records[SongCursor].SoundHandle);
  if (Practice.On) StopSound(Practice.SoundHandle);
  MusicStarted = false;
  AwaitingFirstPlayFrame = true;
  SceneId = SceneSelect;
}

}  // namespace

bool TakeLeaveAndRetryKeys() {
  if (Replaying()) return false;
  if (KeyHoldTable[KeyBackspace] == 1) {
    LeavePlay();
    return true;
  }
  if (KeyHoldTable[KeyF2] == 1) {
    RetryPlay();
    return true;
  }
  return false;
}

void RetryPlay() {
  // The notes are read again before anything is reset; if that fails, the play is left instead.
  if (!ReadSongNotes(SongCursor)) {
    LeavePlay();
    return;
  }
  const SongRecord& song = SongCatalogue.Records[SongCursor];
  StopSound(song.SoundHandle);
  if (Practice.On) {
    StopSound(Practice.SoundHandle);
    // Practice.Part is passed by reference and ends up assigned to itself, which works because
    // PreparePlay clears Practice.On but leaves the part alone. The default lanes argument takes a
    // fresh seed for a seeded order.
    PreparePracticePlay(song, Practice.Part, Practice.SoundHandle);
  } else {
    PreparePlay(song);
  }
  MusicStarted = false;
  // Makes the next play frame take a new PlayStartTime, so elapsed time counts from 0 again.
  AwaitingFirstPlayFrame = true;
  SceneId = ScenePlay;
}
