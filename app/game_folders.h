// The game folders the program can play besides the working folder: the demo folder it was built
// or installed with, and the player's own song folder, which it makes on first use.
#pragma once
#include <string>

// Left in the player's song folder once the demo songs are in it: they are copied only once, so
// a demo song the player has deleted stays deleted. Hidden, so never a song.
inline constexpr char DemoSongsCopied[] = ".demo-songs-copied";

// The demo game folder that belongs to this program: build/game beside build/korundel, or
// PREFIX/share/games/korundel for PREFIX/games/korundel. "" where neither has a txt folder.
std::string DemoGameFolder();

// Makes folder (and its parents) a game folder that plays at once: txt and music with the demo
// folder's songs, and links to its pictures, sound and font. What is there already stays, also
// half of a folder whose first making was cut short: only what is missing is added, each file
// whole, and nothing is ever overwritten or deleted. False, with why in error, where the folder
// can't be made.
bool MakePlayerSongFolder(const std::string& folder, const std::string& demo, std::string& error);
