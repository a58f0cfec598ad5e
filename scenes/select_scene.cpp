// The song select screen. Still to come: for now the frame draws nothing.
#include "scenes/select_scene.h"

int SongCursor = 0;
int DifficultyCursor = 0;
int PlayDifficulty = 0;
int PlayLevel = 0;

void RunSelectScene() {}
