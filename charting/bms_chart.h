// BMS charts (.bms .bme .bml .pms, one a file): measures of channels of base-36 (or base-62)
// objects, timed by #BPM, channels 02, 03, 08 and 09; keysounds from #WAV; #RANDOM branches
// taken by a seed from the file's own bytes.
#pragma once
#include <string_view>
#include <vector>

#include "charting/source_chart.h"

// The chart of one BMS file's bytes (pms true for a .pms), or none with one line in problems.
// Layouts, told by the channels the notes use: 5 or 7 keys (11-15, 18 19) with the scratch (16)
// as column 0 (2P's 21-29 alone: the scratch, 26, last); 9 keys as PMS (11-15 and 22-25) or
// BME-style (11-15, 18, 19, 16, 17: a .pms without 22-25, or any file using 17); notes on both
// sides otherwise (double play) are refused. Long notes (51-69, #LNTYPE 1 or 2, #LNOBJ) are their
// heads. Each #RANDOM's (and #SWITCH's) branch is one a seed made of the file's bytes picks (the
// same file always the same chart) and is named in Report; #CASE falls through to its #SKIP, #DEF
// is taken where no #CASE was met before it; #RANDOM, #IF and #SWITCH nested past 64 are left out
// (a line).
std::vector<SourceChart> ReadBmsCharts(std::string_view bytes, bool pms, std::vector<std::string>& problems);
