// The chart tool's documents: what the game reads from a chart or a game folder, as JSON. Needs
// the game's chart reader and song listing (songs/).
#pragma once
#include <string>

// The chart file at path as the game reads it: title, levels, music delay, the notes it keeps
// and the warnings, as one JSON object. A file that can't be opened still gives one.
std::string InspectChartJson(const std::string& path);

// The songs of the game folder in song select's order, at most MaxSongs, as a JSON array. A
// "txt" folder that can't be listed ends the process with the game's message and exit code 1.
std::string ListSongsJson(const std::string& gameFolder);
