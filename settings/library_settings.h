// The [library] section of the settings file, which the player writes by hand and the game only
// reads: which chart files of a song folder become songs.
#pragma once
#include "settings/settings.h"

enum class SongListRule {
  FolderDefault,  // unset: a game folder lists its first 30 names, the player's own folder all
  FirstThirty,    // songs = 30
  All,            // songs = all
};

// [library] songs, letter case aside, the last such line of the file counting. A value other than
// "all" or "30" counts as unset, with one line on standard error.
SongListRule LibrarySongRule(const Settings& settings);

// Whether every song is listed: by the rule, else by the folder (the player's own lists all).
bool ListsAllSongs(SongListRule rule, bool playerFolder);
