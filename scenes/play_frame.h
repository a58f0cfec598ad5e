// The play screen's frame.
#pragma once

// One frame of the screen.
void RunPlayScene();
