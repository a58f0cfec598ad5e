// The game's chart of the charts of one song from another game: lanes for a keyboard player,
// the source's charts spread over Basic, Advanced and Extreme (the missing ones thinned from the
// hardest), notes that share a frame spread over the frames around them so the chart never
// drifts, and the music delay that puts each note on its moment in the song's sound.
#pragma once
#include <string>
#include <vector>

#include "charting/source_chart.h"

// The game's lane (1 to 9) of a source column for a layout of keys columns with its scratch at
// scratchColumn (-1: none), or 0 where the layout has no mapping (say so with the key count).
int LaneOfColumn(int keys, int scratchColumn, int column);

struct ConvertedChart {
  std::string Text;                 // the chart file's text (charting/chart_notes.h ChartText)
  std::vector<std::string> Report;  // lines for standard error: which source chart became which
                                    // difficulty and which were thinned, notes moved and dropped
                                    // and the largest move (in frames)
};

// Converts the charts of one song (one sound: each note's Ms on the same timeline) under title
// (UTF-8; "" takes the charts' own). Each note lands within 2 frames of its own time, never
// drifting; chords over three notes are thinned to three; more than 600 notes are thinned as the
// chart tools thin. latencyMs: the audio output's delay, as the other chart makers take it.
// False, with one line in error, where no chart can be converted (no notes; a key count with no
// lane mapping).
bool ConvertSourceCharts(const std::vector<SourceChart>& charts, const std::string& title,
                         double latencyMs, ConvertedChart& out, std::string& error);
