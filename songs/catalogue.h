// The song catalogue: every file in the game folder's "txt" folder becomes a song, with its
// chart, its MP3 from "music" and a title font fitted to its title. Built once at start-up.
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

// Lists "txt", reads every song's chart, loads its sound and fits its title font (the fitting may
// go on in the background: see FinishTitleFits). A chart folder that can't be listed ends the
// process with its message and exit code 1.
void BuildCatalogue();

// The names of the entries of folder that are neither folders nor hidden (starting with "."),
// sorted without regard to letter case, byte order breaking ties. A folder that can't be listed
// writes "ファイル一覧を取得できませんでした" to standard output and exits the process with 1.
std::vector<std::string> ListChartFiles(const std::string& folder);

// BaseName = the file name less its last four bytes (a shorter name is taken whole).
void SetBaseName(SongRecord& record, const std::string& fileName);

// The largest size from 45 down at which the title measures at most 261 pixels in the default
// font (or 1, where even that is too wide), its width there, and a font of that size. The font is
// made at once; the size and the width may be found in the background, and are 0 until then.
void FitTitleFont(SongRecord& record);

// Whether every song's title is fitted (its TitleFontSize and TitleWidth set): false while the
// loader threads are still at it. Song select and what follows it need the fitted titles.
bool FinishTitleFits();
