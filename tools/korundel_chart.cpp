// korundel-chart: shows chart authors what the game reads from a chart file or a game folder.
// Needs tools/chart_json and the game's songs/ code on the recording platform (no window).
#include <cstdio>
#include <string>

#include "tools/chart_json.h"

namespace {

constexpr const char* Usage =
    "usage: korundel-chart inspect CHART_FILE\n"
    "       korundel-chart list [GAME_FOLDER]   (default: the current folder)\n";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return PrintUsage();
  const std::string command = argv[1];
  if (command == "inspect" && argc == 3) return Print(InspectChartJson(argv[2]));
  if (command == "list" && argc <= 3) return Print(ListSongsJson(argc == 3 ? argv[2] : "."));
  return PrintUsage();
}
