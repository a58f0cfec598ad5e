// The song select screen.
#pragma once

// One frame of the screen.
void RunSelectScene();
