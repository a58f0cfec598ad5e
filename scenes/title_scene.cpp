// The title screen.
#include "scenes/title_scene.h"

#include "platform/platform.h"
#include "scenes/game_state.h"
#include "scenes/images_and_fonts.h"
#include "scenes/options_scene.h"
#include "scenes/select_scene.h"
#include "scenes/song_drop.h"
#include "scenes/title_fit.h"
#include "songs/catalogue.h"

bool TitleEnterPressed = false;

void RunTitleScene() {
  DrawImage(0, 0, ImageSet.TitleBackground, 1);
  // Song select shows the fitted titles: an Enter that comes before they are all fitted takes
  // effect once they are, the title showing meanwhile. A library's are those around the cursor,
  // once their charts are read in the background.
  FillSongsRead();
  RunSongDrops();
  const bool nearTitlesReady = KeepTitlesNear(SongCursor);
  if (KeyHoldTable[KeyEnter] == 1) TitleEnterPressed = true;
  // F1: the options, which the title picture names.
  if (KeyHoldTable[KeyF1] == 1) {
    TitleEnterPressed = false;
    OpenOptions();
    return;
  }
  if (TitleEnterPressed && nearTitlesReady && FinishTitleFits()) {
    TitleEnterPressed = false;
    SceneId = SceneSelect;
  }
}
