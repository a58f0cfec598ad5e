// The song catalogue: every file in the game folder's "txt" folder becomes a song, with its
// chart and its MP3 from "music". Built once at start-up.
#pragma once
#include <string>
#include <vector>

#include "songs/song_record.h"

constexpr int MaxSongs = 30;

struct SongCatalogueState {
  std::vector<std::string> ChartFileNames;  // the listed names, in song order
  SongRecord Records[MaxSongs];             // record i belongs to name i; all exist all run long
  int SongCount = 0;                        // songs filled: the listed names, at most MaxSongs
};
extern SongCatalogueState SongCatalogue;

// Empties the catalogue: no names, no songs, every record in its initial state.
void ClearCatalogue();

// Lists "txt", reads every song's chart, loads its sound and hands it to fitTitle (song select's
// title fitting, which may go on in the background), one song complete before the next. A chart
// folder that can't be listed ends the process with its message and exit code 1.
void BuildCatalogue(void (*fitTitle)(SongRecord& record));

// The names of the entries of folder that are neither folders nor hidden (starting with "."),
// sorted without regard to letter case, byte order breaking ties. A folder that can't be listed
// writes "ファイル一覧を取得できませんでした" to standard output and exits the process with 1.
std::vector<std::string> ListChartFiles(const std::string& folder);

// BaseName = the file name less its last four bytes (a shorter name is taken whole).
void SetBaseName(SongRecord& record, const std::string& fileName);
