// The game's command line: which game folder to play, or what to print instead.
#pragma once

// Takes the arguments: with none the working folder is the game folder; with a GAME_FOLDER the
// game changes into it; with --mine into the player's song folder, made on first use. --help and
// --version print to standard output. Returns -1 when the game is to be played (from the working
// folder it has left), else the exit code: 0 after --help or --version, 1 for a folder that can't
// be played (one line on standard error), 2 for arguments it doesn't take (the usage on standard
// error).
int TakeCommandLine(int argc, char** argv);
