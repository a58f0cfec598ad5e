// Which songs of a game folder `korundel-chart list` shows: those the game would list there, by
// the player's settings file and whether the folder is the player's own. Needs settings/ and
// app/game_folders.
#pragma once
#include <string>

#include "settings/library_settings.h"

// [library] songs of the player's settings file, read as the game reads it (a file it can't use
// says so on standard error, as the game does); the file is never written.
SongListRule PlayerSongListRule();

// Whether the game lists every song of gameFolder under rule: as the rule says where it is set,
// else where gameFolder is the player's own song folder, the one `korundel --mine` plays (their
// real paths the same; a folder that doesn't exist is never it).
bool ListsAllSongsOf(const std::string& gameFolder, SongListRule rule);
