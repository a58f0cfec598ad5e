// Korundel's entry point: the command line picks the game folder (the working folder by
// default), then the game runs there.
#include "app/command_line.h"
#include "app/frame_loop.h"

int main(int argc, char** argv) {
  const int exitCode = TakeCommandLine(argc, argv);
  return exitCode >= 0 ? exitCode : RunGame();
}
