// Any bytes as a chart of each other game's format: every reader must end, never touch memory it
// doesn't own, and every chart it gives must be well formed (notes in order, on the layout's
// columns, their samples among the chart's, their times finite and within bounds).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "charting/source_chart.h"
#include "charting/source_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const names[] = {"a.osu", "a.qua", "a.sm", "a.ssc", "a.bms", "a.pms", "a.bmson"};
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : names) {
    std::vector<std::string> problems;
    for (const SourceChart& chart : ReadSourceCharts(name, bytes, problems))
      if (!SourceChartFault(chart).empty()) std::abort();
  }
  return 0;
}
