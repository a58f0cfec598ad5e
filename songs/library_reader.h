// A library's charts read on a thread of their own after start-up, one song after another in song
// order, so that the title shows at once however many songs there are. The thread reads each chart
// into a record of its own and hands over what song select needs of it; the song list itself is
// the main thread's alone.
#pragma once
#include <string>
#include <vector>

#include "songs/song_record.h"

// What the song list needs of a song's chart, read in the background.
struct ReadChartHeader {
  int Song = 0;
  ChartState Chart = ChartState::Unread;  // Read or Unreadable
  std::string Title;
  int Levels[3] = {};
  std::string ChartKeys[3];
};

// Reads song's chart "txt/" + baseName + ".txt" (relative to the working directory) as the
// reading thread does: its header, its keys made, its notes dropped.
ReadChartHeader ReadLibraryChart(int song, const std::string& baseName);

// Starts reading "txt/" + baseNames[i] + ".txt" for song firstSong + i, in order, relative to the
// working directory (which must stay as it is until the reading ends). A reading still running is stopped
// first. Where no thread can be had, every chart is read here and now.
void StartReadingLibrary(std::vector<std::string> baseNames, int firstSong = 0);
// What has been read since the last call, in song order.
std::vector<ReadChartHeader> TakeReadCharts();
// Waits until every chart has been read (tests and tools).
void WaitForLibraryReading();
// Stops the reading and waits for its thread; what was read and not taken is dropped. Safe to
// call when nothing is being read.
void StopReadingLibrary();
