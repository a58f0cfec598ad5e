// One song of the catalogue: its chart stream, sound, title, title font and the chart's tables.
#pragma once
#include <string>

#include "songs/chart_stream.h"

constexpr int MaxChartNotes = 600;  // entries kept per difficulty

enum Difficulty { Basic = 0, Advanced = 1, Extreme = 2 };

struct SongRecord {
  ChartInputStream ChartStream;  // opened by ReadChart, closed when the record is destroyed
  int SoundHandle = 0;           // as LoadSoundFile returned it; 0 while the record is unfilled
  std::string Title;             // the chart's first line, bytes as they are (code page 932)
  std::string BaseName;          // the chart file's name less its last four bytes
  int TitleFontSize = 0;         // the largest size from 45 down at which the title fits 261 px
  int TitleWidth = 0;            // the title's width at that size
  int TitleFont = 0;             // a font of that size for the large title on song select
  int Levels[3] = {};            // by Difficulty
  int MusicDelay = 0;            // ms from the play's first frame to the start of the sound
  double ChartTimes[3][MaxChartNotes] = {};  // seconds, [Difficulty][entry]
  int ChartLanes[3][MaxChartNotes] = {};     // lane 1 to 9 as written, [Difficulty][entry]
  int ChartCounts[3] = {};                   // entries per difficulty
};

// Puts a record back in its initial state (closing its chart). Records are never copied.
void ResetSongRecord(SongRecord& record);
