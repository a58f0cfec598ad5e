// Quaver's charts (.qua, one difficulty a file, YAML): notes in ms of the song's audio file,
// 1-based lanes, keysounds from CustomAudioSamples.
#pragma once
#include <string_view>
#include <vector>

#include "charting/source_chart.h"

// The chart of one .qua file's bytes, or none with one line in problems (no key mode, no notes).
// Read line by line for exactly the shape Quaver writes: top-level keys, lists of "- Key: value"
// items, quoted or not, in any order, any key missing. HasScratchKey's extra lane (written
// last) is shown on the left, as Quaver shows it, so it is column 0. An AudioFile of "virtual" (a
// keysounded chart's) is none.
std::vector<SourceChart> ReadQuaverCharts(std::string_view bytes, std::vector<std::string>& problems);
