// StepMania's charts (.sm, .ssc; several a file): notes from each chart's measures and rows,
// timed by the song's (or an .ssc chart's own) tempos, stops and delays from #OFFSET.
#pragma once
#include <string_view>
#include <vector>

#include "charting/source_chart.h"

// The charts of one .sm or .ssc file's bytes (ssc true: per-chart tags after each #NOTEDATA).
// Steps types read: dance-single (4 keys), pump-single (5), dance-solo and pump-halfdouble (6),
// kb7-single (7), dance-double (8); each other steps type, and each chart with a tempo of 0,
// gets one line in problems. #OFFSET is where beat 0 is, negated (-0.5: half a second into the
// audio). Warps (#WARPS, and tempos and stops below 0, which older files warp with) skip their
// notes, as StepMania plays them. Taps, hold and roll heads are notes; mines, lifts and fakes are
// not. At most 64 charts a file are read (a line says so of the rest).
std::vector<SourceChart> ReadStepManiaCharts(std::string_view bytes, bool ssc, std::vector<std::string>& problems);
