// Which songs of a game folder `korundel-chart list` shows: the player's settings file read as the
// game reads it, for the game's own rule (settings/library_settings.h). Needs settings/.
#pragma once
#include "settings/library_settings.h"

// [library] songs of the player's settings file, read as the game reads it (a file it can't use
// says so on standard error, as the game does); the file is never written.
SongListRule PlayerSongListRule();
