// Korundel's entry point: takes no arguments and reads no settings; the working directory is the
// game folder.
#include "app/frame_loop.h"

int main() { return RunGame(); }
