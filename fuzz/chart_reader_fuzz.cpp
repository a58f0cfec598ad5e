// Any bytes as a chart file: the reader must end, keep its bounds and never touch memory it
// doesn't own.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "songs/chart_reader.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path path = fs::temp_directory_path() / ("korundel-chart-fuzz-" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto record = std::make_unique<SongRecord>();
  ChartReadDetails details;
  ReadChartFile(*record, path.string(), &details);
  for (int d = 0; d < 3; ++d)
    if (record->ChartCounts[d] < 0 || record->ChartCounts[d] > MaxChartNotes) std::abort();
  if (record->Title.size() > MaxChartLineBytes) std::abort();
  return 0;
}
