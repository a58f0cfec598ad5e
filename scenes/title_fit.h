// Title fitting: each song's title gets the largest font size at which it fits the title field
// of song select, and a font of that size. The play screen centres the title by the same measures.
#pragma once
#include "songs/song_record.h"

// The largest size from 45 down at which the title measures at most 261 pixels in the default
// font (or 1, where even that is too wide), its width there, and a font of that size. The font is
// made at once; the size and the width may be found in the background, and are 0 until then.
void FitTitleFont(SongRecord& record);

// Whether every song's title is fitted (its TitleFontSize and TitleWidth set): false while the
// loader threads are still at it. Song select and what follows it need the fitted titles.
bool FinishTitleFits();

// Where every song is listed, titles are fitted as they come near the cursor: those within
// TitlesFittedAround songs of it are fitted (in the background) once their charts are read, and
// fonts further than TitlesKeptAround from it are deleted, so the fonts made stay bounded.
// Finishes the fits that are done. True once every title within TitlesFittedAround of the cursor is read and fitted, and
// always where the catalogue fitted every title at start-up (which it then leaves as it is).
constexpr int TitlesFittedAround = 4;
constexpr int TitlesKeptAround = 8;
bool KeepTitlesNear(int cursor);

// In a long list, the song's title fitted now where it is still being fitted: its size and width
// are set on return. For the song about to be played.
void FinishTitleFit(SongRecord& record);
