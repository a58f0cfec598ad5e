// The result screen. Still to come: for now the frame draws nothing.
#include "scenes/result_scene.h"

void RunResultScene() {}
