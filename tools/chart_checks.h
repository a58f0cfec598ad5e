// The chart checks: the findings a chart author can act on, in what the game read from a chart
// and where it read it. Needs the game's chart reader (songs/).
#pragma once
#include <string>
#include <vector>

#include "songs/chart_reader.h"
#include "songs/song_record.h"

// One sentence per finding in a chart the game has read into record, with details of the read:
// the difficulty (for a note) and the file's line it concerns, what goes wrong in play.
std::vector<std::string> ChartWarnings(const SongRecord& record, const ChartReadDetails& details);
