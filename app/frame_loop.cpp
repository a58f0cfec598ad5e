// The program's shell: start-up order, the frame loop with its screen dispatch, and shutdown.
#include "app/frame_loop.h"

#include <cstring>

#include "app/command_line.h"
#include "app/frame_pacer.h"
#include "app/window_follower.h"
#include "platform/platform.h"
#include "scenes/calibration_scene.h"
#include "scenes/controls_in_use.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/options_scene.h"
#include "scenes/play_option_keys.h"
#include "scenes/play_records.h"
#include "scenes/play_scene.h"
#include "scenes/practice_scene.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/song_drop.h"
#include "scenes/title_fit.h"
#include "scenes/title_scene.h"
#include "settings/library_settings.h"
#include "settings/settings.h"
#include "songs/catalogue.h"
#include "songs/library_reader.h"

void StartUp() {
  ChangeWindowMode(1);
  SetWindowTitle("Korundel");
  SetWaitForRetrace(0);
  OpenWindowAsLeft();
  PlatformInit();
  UseControls(PlayerSettings.Controls);
  SelectBackBuffer(-2);
  SetAsyncLoading(1);
  LoadImages();
  // The game folder is the working folder, however the command line named it.
  const bool allSongs = ListsAllSongs(LibrarySongRule(PlayerSettings), ".");
  // A library's charts are read in the background from the title's first frame on; those near the
  // cursor are read here, and their titles fitted while the title shows.
  BuildCatalogue(FitTitleFont, {allSongs});
  KeepTitlesNear(SongCursor);
  LoadFonts();
  // The records file is opened and read in the background; song select shows them once read.
  // Started after the fonts: a font that can't be had shows a message box, which SDL shows from a
  // forked child, and a lock the records' thread held at that moment would stay held there.
  StartPlayRecords();
}

void UpdateKeyHoldTable() {
  unsigned char keys[256];
  // A failed read leaves nothing trustworthy: every key counts as up.
  if (ReadKeyboard(keys) != 0) std::memset(keys, 0, sizeof keys);
  for (int k = 0; k < 256; ++k) KeyHoldTable[k] = keys[k] ? KeyHoldTable[k] + 1 : 0;
  unsigned char buttons[ButtonCount];
  if (ReadButtons(buttons) != 0) std::memset(buttons, 0, sizeof buttons);
  for (int b = 0; b < ButtonCount; ++b) ButtonHoldTable[b] = buttons[b] ? ButtonHoldTable[b] + 1 : 0;
}

namespace {

void RunScene() {
  switch (SceneId) {
    case SceneSelect: RunSelectScene(); break;
    case ScenePlay: RunPlayScene(); break;
    case SceneResult: RunResultScene(); break;
    case SceneOptions: RunOptionsScene(); break;
    case SceneCalibration: RunCalibrationScene(); break;
    case ScenePractice: RunPracticeScene(); break;
    default: RunTitleScene(); break;
  }
}

}  // namespace

bool RunFrame() {
  if (PumpMessages() != 0) return false;
  if (ClearBackBuffer() != 0) return false;
  UpdateKeyHoldTable();
  // Esc ends the game at once: this frame is neither paced nor presented.
  if (KeyHoldTable[KeyEsc] == 1) return false;
  // While loads are outstanding no screen runs and the window stays black.
  if (PendingLoadCount() == 0) RunScene();
  PaceFrame();
  const bool presented = PresentFrame() == 0;
  // Between two frames: a window the player reshaped is remembered.
  FollowWindowShape();
  KeepChangedPlayOptions();
  return presented;
}

void RunFrameLoop() {
  if (PresentFrame() != 0) return;
  while (RunFrame()) {
  }
}

void ShutDown() {
  // A song being added is given up, nothing of it left, so the game ends at once.
  StopSongDrops();
  StopReadingLibrary();
  // A play that reached its result is saved before the game ends.
  StopPlayRecords();
  KeepWindowShapeAtShutDown();
  KeepPlayOptionsAtShutDown();
  // Linux has no font-change notice to send when the file is removed.
  RemoveFontFile(FontFileName);
  ReleaseAllFonts();
  PlatformEnd();
}

int RunGame() {
  StartUp();
  RunFrameLoop();
  ShutDown();
  return 0;
}
