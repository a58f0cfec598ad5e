// korundel-chart: shows chart authors what the game reads from a chart file or a game folder.
// Needs tools/chart_json and the game's songs/ code on the recording platform (no window).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "songs/song_record.h"
#include "tools/autoplay.h"
#include "tools/chart_json.h"

namespace {

constexpr const char* Usage =
    "usage: korundel-chart inspect CHART_FILE\n"
    "       korundel-chart list [GAME_FOLDER]   (default: the current folder)\n"
    "       korundel-chart autoplay CHART_FILE basic|advanced|extreme [--length SECONDS]\n"
    "                      [--press LANE:FRAME,...]\n";

int PrintUsage() {
  std::fputs(Usage, stderr);
  return 2;
}

int Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("korundel-chart: could not write the output\n", stderr);
    return 1;
  }
  return 0;
}

bool ParseInt(const std::string& text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || n < -2147483647L || n > 2147483647L) return false;
  value = static_cast<int>(n);
  return true;
}

// "LANE:FRAME,LANE:FRAME,...", frames from 1.
bool ParsePresses(const std::string& text, AutoplayOptions& options) {
  options.pressGiven = true;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const size_t colon = item.find(':');
    int lane = 0;
    int frame = 0;
    if (colon == std::string::npos || !ParseInt(item.substr(0, colon), lane) ||
        !ParseInt(item.substr(colon + 1), frame) || frame < 1)
      return false;
    options.presses.emplace_back(lane, frame);
    start = comma + 1;
  }
  return true;
}

bool ParseDifficulty(const std::string& name, int& difficulty) {
  if (name == "basic") difficulty = Basic;
  else if (name == "advanced") difficulty = Advanced;
  else if (name == "extreme") difficulty = Extreme;
  else return false;
  return true;
}

int Autoplay(int argc, char** argv) {
  AutoplayOptions options;
  if (argc < 4 || !ParseDifficulty(argv[3], options.difficulty)) return PrintUsage();
  for (int i = 4; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return PrintUsage();
    const std::string value = argv[i + 1];
    if (option == "--length") {
      char* end = nullptr;
      options.lengthSeconds = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || !std::isfinite(options.lengthSeconds) ||
          options.lengthSeconds < 0)
        return PrintUsage();
    } else if (option == "--press") {
      if (!ParsePresses(value, options)) return PrintUsage();
    } else {
      return PrintUsage();
    }
  }
  return Print(AutoplayJson(argv[2], options));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return PrintUsage();
  const std::string command = argv[1];
  if (command == "inspect" && argc == 3) return Print(InspectChartJson(argv[2]));
  if (command == "list" && argc <= 3) return Print(ListSongsJson(argc == 3 ? argv[2] : "."));
  if (command == "autoplay") return Autoplay(argc, argv);
  return PrintUsage();
}
