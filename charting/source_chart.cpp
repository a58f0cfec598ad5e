// Charts of other rhythm games: which files are charts, and each file to the reader of its format.
#include "charting/source_chart.h"

#include <algorithm>
#include <cctype>

#include "charting/bms_chart.h"
#include "charting/bmson_chart.h"
#include "charting/osu_chart.h"
#include "charting/quaver_chart.h"
#include "charting/stepmania_chart.h"

namespace {

// Picks a chart reader by the file name's extension alone; the bytes are not looked at here.
// IsSourceChartName answers from the name, ReadSourceCharts hands the bytes and the problems list
// on to the reader, and both go through LowerExtension, so letter case makes no difference to
// either.
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A slash after the last dot means the dot is a folder's: "pack.v2/song" has no extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return "";
  std::string extension = name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

bool IsSourceChartName(const std::string& name) {
  // Each extension here has a branch in ReadSourceCharts; one added to either belongs in both.
  static const char* const extensions[] = {".osu", ".qua", ".sm",  ".ssc",  ".bms",
                                           ".bme", ".bml", ".pms", ".bmson"};
  const std::string extension = LowerExtension(name);
  return std::any_of(std::begin(extensions), std::end(extensions),
                     [&](const char* e) { return extension == e; });
}

std::vector<SourceChart> ReadSourceCharts(const std::string& fileName, const std::string& bytes,
                                          std::vector<std::string>& problems) {
  const std::string extension = LowerExtension(fileName);
  if (extension == ".osu") return ReadOsuCharts(bytes, problems);
  if (extension == ".qua") return ReadQuaverCharts(bytes, problems);
  if (extension == ".sm" || extension == ".ssc") return ReadStepManiaCharts(bytes, extension == ".ssc", problems);
  if (extension == ".bms" || extension == ".bme" || extension == ".bml" || extension == ".pms")
    return ReadBmsCharts(bytes, extension == ".pms", problems);
  if (extension == ".bmson") return ReadBmsonCharts(bytes, problems);
  // A name with no extension ends here too, with nothing between the brackets.
  problems.push_back("not a chart file of another game (" + extension + ")");
  return {};
}
