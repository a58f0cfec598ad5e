// Songs dropped on the window: the dropped paths go to a thread of their own, which lists their
// files and adds each to the player's own song folder (other games' charts and archives of them,
// and folders that hold any, imported into packs); the title and song select only ask what is
// done, and song select shows how far it has come and each new song as soon as it is ready.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>

#include "charting/chart_import.h"
#include "charting/song_adding.h"

constexpr size_t MaxFilesADrop = MostFilesAdded;  // a drop's files past these are not added, as add's

// Adds the song of one file to a game folder, as AddSongFile does.
using SongAdder = AddedSong (*)(const std::string& gameFolder, const std::string& file,
                                const std::atomic<bool>* stop);
// The adder the drops use from the next drop on: nullptr, AddSongFile; a test's own otherwise.
void SetSongAdder(SongAdder adder);
// Imports the songs of one source of other games' charts, as ImportSongs does.
using SongImporter = std::vector<ImportedSong> (*)(const std::string& gameFolder, const ImportSource& source,
                                                   const std::atomic<bool>* stop);
// The importer the drops use from the next drop on: nullptr, ImportSongs; a test's own otherwise.
void SetSongImporter(SongImporter importer);

// The title and song select, each frame: the files dropped since handed on (added where the game
// plays the player's own song folder; anywhere else, a line says where songs go and nothing is
// written); the songs added since taken into the catalogue, the first of a drop selected where
// the player has not moved since; what failed said on standard error; and the drop's two lines
// drawn (how far the adding has come, then what went wrong). Reads no file and waits for nothing.
// A drop during a play or on the result screen waits in the platform until one of these reads it.
void RunSongDrops();

// Stops the adding (the file under way given up, nothing of it left) and waits for the thread;
// what was dropped and not yet added is forgotten. Safe to call with nothing under way.
void StopSongDrops();
// Waits until every file handed on is added or has failed (tests).
void WaitForSongDrops();
