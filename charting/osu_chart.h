// osu!mania's charts (.osu, one difficulty a file): notes in ms of the song's audio file, columns
// from their x, keysounds from each note's own sample and the storyboard's samples.
#pragma once
#include <string_view>
#include <vector>

#include "charting/source_chart.h"

// The chart of one .osu file's bytes, or none with one line in problems (a mode other than
// mania, a key count that isn't 1 to 18). Files of format v4 and older have every time 24 ms
// later than written, as osu! plays them; AudioLeadIn (silence before the audio) moves nothing.
// An AudioFilename of "virtual" (a keysounded chart's: no audio file) is none.
std::vector<SourceChart> ReadOsuCharts(std::string_view bytes, std::vector<std::string>& problems);
