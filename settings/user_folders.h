// The player's own folders, as the XDG base directory rules place them.
#pragma once
#include <string>

// $variable where it is set to an absolute path, else $HOME/underHome, else the home folder of
// the password database + "/" + underHome; no trailing slash ("" for the root folder itself).
// Empty where there is no home folder at all (hasFolder false).
std::string UserFolder(const char* variable, const char* underHome, bool& hasFolder);

// The player's own song folder, the one `korundel --mine` plays: $XDG_DATA_HOME/korundel, or
// ~/.local/share/korundel; "" with no home folder at all.
std::string PlayerSongFolder();
