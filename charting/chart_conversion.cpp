// The game's chart of another game's charts of one song.
#include "charting/chart_conversion.h"

// Placeholders until the converter lands.
int LaneOfColumn(int, int, int) { return 0; }

bool ConvertSourceCharts(const std::vector<SourceChart>&, const std::string&, double, ConvertedChart&,
                         std::string& error) {
  error = "charts of other games can't be converted yet";
  return false;
}
