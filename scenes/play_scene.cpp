// The play frame and its note timeline.
#include "scenes/play_scene.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/platform.h"
#include "scenes/early_late.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/judgement.h"
#include "scenes/lane_covers.h"
#include "scenes/note_height.h"
#include "scenes/pacemaker.h"
#include "scenes/play_display.h"
#include "scenes/play_input.h"
#include "scenes/play_leaving.h"
#include "scenes/play_option_keys.h"
#include "scenes/play_records.h"
#include "scenes/play_state.h"
#include "scenes/play_timeline.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/watch_replay.h"
#include "settings/settings.h"
#include "songs/catalogue.h"

namespace {

// The note picture of each lane, by lane - 1.
constexpr int ImageHandles::*NotePicture[9] = {
    &ImageHandles::NoteBlue,   &ImageHandles::NoteAqua,        &ImageHandles::NoteGreen,
    &ImageHandles::NoteWhiteGreen, &ImageHandles::NoteYellow, &ImageHandles::NoteWhiteYellow,
    &ImageHandles::NoteRed,    &ImageHandles::NoteShockingPink, &ImageHandles::NotePink,
};

// The sound is taken for stopped when it is -1 (no sound) or reports 0. A handle the platform
// refuses (an unfilled record's 0, a dropped load) is no sound either, so its play ends after
// its delay instead of never.
bool SoundStopped(int handle) { return handle == -1 || SoundIsPlaying(handle) != 1; }

// The options of this frame, as the notes are drawn with them.
NoteView View;

void DrawNote(int lane, int fallen) {
  const int y = DrawnHeight(View, fallen);
  if (NoteShows(View, y)) DrawImage(16 + 45 * (lane - 1), y - NotePictureAbove, ImageSet.*NotePicture[lane - 1], 1);
}

// Below 1x a note comes into view before it spawns: it is drawn where it will have fallen from,
// by the frames until the spawning below spawns it (one a frame, a tie putting the rest a frame
// late, a note back in time never). Drawn newest first, under the spawned notes.
void DrawNotesBeforeTheySpawn() {
  if (DrawnHeight(View, -NoteStep) < View.ShowsFrom) return;
  static int slots[MaxChartNotes], falls[MaxChartNotes];
  int count = 0;
  long long frames = 0;  // until the slot spawns: 0, at the end of this frame
  int previous = PlayState.FrameCounter;
  for (int slot = PlayState.NewestNote + 1; slot < PlayState.NoteCount; ++slot) {
    const int frame = PlayState.NoteFrame[slot];
    if (frame < previous) break;
    frames += slot == PlayState.NewestNote + 1 ? frame - previous : std::max(1, frame - previous);
    previous = frame;
    // In each frame before its spawn a note stands a step higher, and the later notes higher
    // still: the first above the top cover ends the walk (one under the bottom cover is passed
    // over when drawn). A note a million frames off is out of view at any speed.
    if (frames > 1000000) break;
    const int fallen = -NoteStep * static_cast<int>(frames + 1);
    if (DrawnHeight(View, fallen) < View.ShowsFrom) break;
    slots[count] = slot;
    falls[count++] = fallen;
  }
  while (count-- > 0) {
    const int lane = PlayState.NoteLane[slots[count]];
    if (LaneExists(lane)) DrawNote(lane, falls[count]);
  }
}

// A falling note drawn where it stands, before it moves; lanes outside 1 to 9 are never drawn,
// but fall and are lost all the same.
void DrawFalling(int slot) {
  const int lane = PlayState.NoteLane[slot];
  if (LaneExists(lane)) DrawNote(lane, PlayState.NoteY[slot]);
}

void Graded(int slot, int lane, Grade grade) {
  NoteGraded(slot, lane, grade);
  TakeEarlyLate(lane);
}

// A practice play's frame: its sound started where the part's timeline has it and kept there
// lap by lap; it ends after its last lap (or where its sound does), never kept as a play.
void RunPracticePlay(const SongRecord& song, double elapsed) {
  const int sound = Practice.SoundHandle;
  const double soundMs = PracticeSoundMs(Practice.Part, song.MusicDelay, elapsed);
  if (!MusicStarted && soundMs >= 0 && sound != -1) {
    StartSoundFrom(sound, static_cast<int>(soundMs));
    MusicStarted = true;
  }
  if (MusicStarted) KeepSoundInStep(sound, soundMs);
  AdvancePlay();
  DrawPlayOptionChange();
  DrawTextWithFont(24, 412, Replaying() ? "REPLAY" : "PRACTICE", MakeColor(90, 200, 255), FontSet.MainFont, 0, 0);
  if (Replaying()) {
    EndReplayIfDone();
    return;
  }
  if (TakeLeaveAndRetryKeys()) return;
  if (PracticeOver(Practice.Part, elapsed) || (MusicStarted && SoundStopped(sound))) {
    StopSound(sound);
    MusicStarted = false;
    ShowFinishedPractice();
    OpenResult();
  }
}

}  // namespace

double SoundStartAfter(int musicDelay) {
  const int offset = PlayerSettings.Controls.SoundOffset;
  // Without an offset a delay below 0 stands as the chart has it: the sound starts in the first
  // frame, from its start.
  if (offset == 0) return musicDelay;
  return std::max(musicDelay, 0) - offset;
}

void StepNote(int slot) {
  if (!PlayState.NoteActive[slot]) return;
  DrawFalling(slot);
  FallNote(PlayState, slot);
}

void AdvancePlay() {
  const PlayOptions& options = PlayerSettings.Play;
  View = ViewOf(options);
  TakeLaneInput();
  DrawPlayDisplay();
  if (options.Pace != Pacemaker::Off) DrawPacemaker();
  DrawNotesBeforeTheySpawn();
  // Lane marks show over the covers.
  const bool covered = HasCovers(options);
  int holds[LaneCount];
  for (int lane = 1; lane <= LaneCount; ++lane) holds[lane - 1] = LaneHoldCount(lane);
  StepTimeline(PlayState, holds, {DrawFalling, Graded, covered ? nullptr : DrawLaneMark});
  if (covered) {
    DrawLaneCovers(options);
    for (int lane = 1; lane <= LaneCount; ++lane) DrawLaneMark(lane);
  }
  if (options.EarlyLate) DrawEarlyLate();
}

void RunPlayScene() {
  const SongRecord& song = SongCatalogue.Records[SongCursor];
  DrawImage(0, 0, ImageSet.PlayBackground, 1);
  TakePlayOptionKeys();
  DrawLiftedBand(PlayerSettings.Play);
  if (AwaitingFirstPlayFrame) {
    PlayStartTime = NowMilliseconds();
    AwaitingFirstPlayFrame = false;
  }
  const double elapsed = MillisecondsSince(PlayStartTime, NowMilliseconds());
  if (Practice.On) {
    RunPracticePlay(song, elapsed);
    return;
  }
  const double startAfter = SoundStartAfter(song.MusicDelay);
  if (SoundStopped(song.SoundHandle) && !MusicStarted && elapsed > startAfter) {
    // A sound the offset made due before the play began starts at once, from where it would be
    // by now.
    if (startAfter < 0 && PlayerSettings.Controls.SoundOffset != 0)
      StartSoundFrom(song.SoundHandle, static_cast<int>(elapsed - startAfter));
    else
      StartSound(song.SoundHandle, 1, 1);
    MusicStarted = true;
  }
  // Once started, the song is kept where the play's clock has it: its delay, less the offset, after
  // the first frame.
  if (MusicStarted)
    KeepSoundInStep(song.SoundHandle, elapsed - startAfter);
  AdvancePlay();
  DrawPlayOptionChange();
  // A replay ends at the frame its play ended, whatever its sound does.
  if (Replaying()) {
    DrawTextWithFont(24, 412, "REPLAY", MakeColor(231, 46, 40), FontSet.MainFont, 0, 0);
    DrawTextWithFont(24, 446, "Backspace: stop", MakeColor(255, 255, 255), FontSet.PlayTitleFont, 0, 0);
    EndReplayIfDone();
    return;
  }
  // A play left or started again is kept nowhere, even in the frame its song ends.
  if (TakeLeaveAndRetryKeys()) return;
  if (SoundStopped(song.SoundHandle) && MusicStarted) {
    MusicStarted = false;
    KeepFinishedPlay();
    OpenResult();
  }
}
