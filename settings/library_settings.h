// The [library] section of the settings file, which the player writes by hand and the game only
// reads: which chart files of a song folder become songs.
#pragma once
#include <string>

#include "settings/settings.h"

enum class SongListRule {
  FolderDefault,  // unset: a game folder lists its first 30 names, the player's own folder all
  FirstThirty,    // songs = 30
  All,            // songs = all
};

// [library] songs, letter case aside, the last such line of the file counting. A value other than
// "all" or "30" counts as unset, with one line on standard error.
SongListRule LibrarySongRule(const Settings& settings);

// Whether gameFolder is the player's own song folder (PlayerSongFolder), their real paths the
// same however either is named (a link, "..", a trailing slash, a relative name); a folder that
// doesn't exist is never it. Songs dropped on the window are added only there.
bool IsPlayerSongFolder(const std::string& gameFolder);
// Whether every song of gameFolder is listed: as the rule says where it is set, else where
// gameFolder is the player's own song folder (IsPlayerSongFolder). The one rule of the game and
// of `korundel-chart list`.
bool ListsAllSongs(SongListRule rule, const std::string& gameFolder);
