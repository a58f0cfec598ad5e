// The play screen's frame. Still to come: for now the frame draws nothing.
#include "scenes/play_frame.h"

void RunPlayScene() {}
