// What the readers of other games' charts share: a file's lines, numbers read strictly, text made
// UTF-8 on one line (Shift-JIS decoded), and a chart's notes bounded, ordered and checked once
// read. Needs platform/ for UTF-8 and code page 932.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "charting/source_chart.h"

// A file's lines one at a time, LF or CR LF, a UTF-8 byte order mark at the start left out.
struct SourceLines {
  explicit SourceLines(std::string_view bytes);
  bool Next(std::string_view& line);  // false once every line was given
  size_t Number = 0;                  // the line last given, counted from 1
  std::string_view Rest;
};

std::string_view TrimSpace(std::string_view text);  // spaces, tabs, CRs and LFs off both ends
bool StartsWithNoCase(std::string_view text, std::string_view prefix);  // ASCII letter case aside
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

// A finite number written whole (spaces around it aside; a leading + or -); false for anything
// else: "", "1x", "nan", "1e999".
bool ParseNumber(std::string_view text, double& value);
// As ParseNumber, for a whole number that fits an int.
bool ParseWhole(std::string_view text, int& value);

// Title-like text as UTF-8 on one line: valid UTF-8 as it stands, else read as code page 932;
// control characters become spaces, spaces trimmed, at most 1,024 bytes (whole characters).
std::string SourceText(std::string_view bytes);

// A file name as a chart writes it, with Windows' backslashes made slashes (the games that read
// these charts take both); its bytes otherwise kept.
std::string SourceFileName(std::string_view bytes);

// Whether items may take one more entry (fewer than MostSourceNotes); else counts one in
// leftOut. Every reader's lists of notes and sounds are bounded by it as they grow.
template <class T>
bool RoomForOneMore(const std::vector<T>& items, size_t& leftOut) {
  if (items.size() < MostSourceNotes) return true;
  ++leftOut;
  return false;
}

// The last step of every reader: notes put in time order, then column order (of two on one
// column at one moment the later read kept), background sounds in time order; notes and sounds
// that are not finite or further than LatestSourceMs from 0 left out; a line in Report for each
// kind left out, leftOut (notes past MostSourceNotes) among them.
void FinishSourceChart(SourceChart& chart, size_t leftOut);
// The end of a reader of one chart a file: chart finished as above, the file's one chart; or none,
// with "<what> with no notes" in problems, where it has no note left.
std::vector<SourceChart> OnlySourceChart(SourceChart chart, size_t leftOut, const std::string& what,
                                         std::vector<std::string>& problems);

// What is wrong with a chart a reader gave, "" where nothing is: notes out of order, a column
// outside 0 to Keys - 1, a sample outside Samples, a time not finite or past LatestSourceMs, more
// notes than MostSourceNotes. For the tests and the fuzzer.
std::string SourceChartFault(const SourceChart& chart);
