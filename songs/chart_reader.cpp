// The chart format: line 1 the title, line 2 the three levels, line 3 the music delay in ms,
// then lines dropped up to exactly "BASIC", the Basic notes up to a line containing
// "ADVANCED", the Advanced notes up to a line containing "EXTREME", and the Extreme notes to
// the end. A note line is "seconds,lane"; a line that doesn't parse is still a note, at 0.0 in
// lane 0.
#include "songs/chart_reader.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

#include "songs/chart_stream.h"

namespace {

// Numbers are read with "." as the decimal point, whatever the player's locale.
class ScanInCLocale {
 public:
  ScanInCLocale() : Previous(uselocale(CLocale())) {}
  ~ScanInCLocale() { uselocale(Previous); }

 private:
  static locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
  }
  locale_t Previous;
};

// Reads one section's note lines into the difficulty's tables until a read fails or a line
// contains endMarker (that line is no note). Past MaxChartNotes lines are read and dropped.
void ReadSection(ChartInputStream& chart, SongRecord& record, Difficulty difficulty,
                 const char* endMarker, std::string& line, int& lineNumber, ChartReadDetails* details) {
  for (;;) {
    if (!chart.ReadLine(line)) return;
    ++lineNumber;
    if (endMarker && line.find(endMarker) != std::string::npos) return;
    int& count = record.ChartCounts[difficulty];
    int fields = 0;
    if (count < MaxChartNotes) {
      fields = std::sscanf(line.c_str(), "%lf,%d", &record.ChartTimes[difficulty][count],
                           &record.ChartLanes[difficulty][count]);
      ++count;
    } else if (details) {
      double time;
      int lane;
      fields = std::sscanf(line.c_str(), "%lf,%d", &time, &lane);
    }
    if (details) details->Entries[difficulty].push_back({lineNumber, fields});
  }
}

}  // namespace

void ReadChart(SongRecord& record) {
  ReadChartFile(record, "txt/" + record.BaseName + ".txt", nullptr);
}

void ReadChartFile(SongRecord& record, const std::string& path, ChartReadDetails* details) {
  const ScanInCLocale cLocale;
  // Open only while it is read: a long song list must not hold a file for every song.
  ChartInputStream chart;
  chart.Open(path);
  chart.ReadLine(record.Title);

  // Line 3 is read into the same buffer as line 2: when line 3 is missing right after line 2's
  // last byte, the failed read leaves line 2 there and it is scanned again.
  std::string line;
  chart.ReadLine(line);
  std::sscanf(line.c_str(), "%d %d %d", &record.Levels[Basic], &record.Levels[Advanced],
              &record.Levels[Extreme]);
  chart.ReadLine(line);
  std::sscanf(line.c_str(), "%d", &record.MusicDelay);

  // Lines 1 to 3 are counted whether or not they were there: the sections come after them.
  int lineNumber = 3;
  std::string section;
  bool foundBasic = false;
  while (!foundBasic && chart.ReadLine(section)) {
    ++lineNumber;
    foundBasic = section == "BASIC";
  }
  ReadSection(chart, record, Basic, "ADVANCED", section, lineNumber, details);
  ReadSection(chart, record, Advanced, "EXTREME", section, lineNumber, details);
  ReadSection(chart, record, Extreme, nullptr, section, lineNumber, details);
  record.Chart = chart.Opened() ? ChartState::Read : ChartState::Unreadable;
  if (details) {
    details->Opened = chart.Opened();
    details->FoundBasic = foundBasic;
  }
}
