// The result screen.
#pragma once

// One frame of the screen.
void RunResultScene();
