// bmson charts (.bmson, JSON): every sound channel's notes in pulses, on a lane or off it (a
// background sound), timed by init_bpm, bpm_events and stop_events; each channel a keysound.
#pragma once
#include <string_view>
#include <vector>

#include "charting/source_chart.h"

// The chart of one .bmson file's bytes, or none with one line in problems (over 16 MB, not JSON,
// no notes, a mode_hint with no layout). Layouts by mode_hint: beat-5k and beat-7k (lanes 1-5 or
// 1-7, the scratch 6 or 8 as column 0 where notes use it), popn-5k, popn-9k, keyboard-Nk (N
// lanes; no hint: beat-7k). A note that continues its channel's sound (c) starts into it by the
// time since the channel's last note that started it. A file that isn't UTF-8 is read as
// Shift-JIS.
std::vector<SourceChart> ReadBmsonCharts(std::string_view bytes, std::vector<std::string>& problems);
