// Charts of other rhythm games: which files are charts, and each file to the reader of its format.
#include "charting/source_chart.h"

#include <algorithm>
#include <cctype>

namespace {

std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return "";
  std::string extension = name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

bool IsSourceChartName(const std::string& name) {
  static const char* const extensions[] = {".osu", ".qua", ".sm",  ".ssc",  ".bms",
                                           ".bme", ".bml", ".pms", ".bmson"};
  const std::string extension = LowerExtension(name);
  return std::any_of(std::begin(extensions), std::end(extensions),
                     [&](const char* e) { return extension == e; });
}

// Placeholder until the readers land: no format is read yet.
std::vector<SourceChart> ReadSourceCharts(const std::string& fileName, const std::string&,
                                          std::vector<std::string>& problems) {
  problems.push_back(fileName + ": charts of this format can't be read yet");
  return {};
}
