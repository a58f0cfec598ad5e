// Reading a song's chart file "txt/" + BaseName + ".txt" into its record.
#pragma once
#include <string>
#include <vector>

#include "songs/song_record.h"

// What a chart author may want to know of a read, beyond what the record holds.
struct ChartReadDetails {
  bool Opened = false;
  bool FoundBasic = false;
  struct Entry {
    int Line;           // 1-based line of the file
    int FieldsScanned;  // 2: time and lane; 1: time only (lane 0); 0 or less: neither
  };
  std::vector<Entry> Entries[3];  // every entry of each section, also those past MaxChartNotes
};

// Fills Title, Levels, MusicDelay, ChartTimes, ChartLanes and ChartCounts from the chart file of
// the record's BaseName, relative to the working directory, and Chart: Read, or Unreadable where
// the file can't be opened, which leaves every other field as it was (empty, zero).
void ReadChart(SongRecord& record);

// The same from the chart file at path; details, when given, are filled as well.
void ReadChartFile(SongRecord& record, const std::string& path, ChartReadDetails* details);
