// A song's notes as its play meets them, and the chart keys made of them: what the records know a
// chart by.
#pragma once
#include "records/chart_key.h"
#include "songs/song_record.h"

// The notes of a song's difficulty as its play meets them: what PreparePlay makes of the chart
// (times made frames, at most MaxChartNotes). Empty for a difficulty out of range.
ChartNotes NotesOfSong(const SongRecord& song, int difficulty);

// Fills the record's ChartKeys from its notes, one key a difficulty.
void MakeChartKeys(SongRecord& record);
