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
