// The chart tool's documents: what the game reads from a chart or a game folder, as JSON. Needs
// the game's chart reader and song listing (songs/).
#pragma once
#include <functional>
#include <string>

// The chart file at path as the game reads it: title, levels, music delay, the notes it keeps
// and the warnings, as one JSON object. A file that can't be opened still gives one.
std::string InspectChartJson(const std::string& path);

// The songs of the game folder as the game lists them, in its song order: with allSongs every
// song up to MaxLibrarySongs, packs one folder down (songs/song_library.h), else the first
// MaxSongs names. A JSON array of one object a song, handed to write a piece at a time (its
// opening, each song's line, its end); each chart is read, its line written and its record let go
// before the next, so that one song is held however many there are. Read from within the game
// folder as the game reads it (the working folder is as before when it returns), no sound opened.
// The listing's problems go to standard error as the game writes them; returns the names the
// rule left out (LibraryListing::LeftOut). A game folder or "txt" folder that can't be listed
// ends the process with the game's message and exit code 1.
long long WriteSongListJson(const std::string& gameFolder, bool allSongs,
                            const std::function<void(const std::string&)>& write);

// The same document whole, as one string.
std::string ListSongsJson(const std::string& gameFolder, bool allSongs = false);
