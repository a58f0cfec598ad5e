// The song select screen. Still to come: for now the frame draws nothing.
#include "scenes/select_scene.h"

void RunSelectScene() {}
