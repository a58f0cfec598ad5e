// korundel-chart: shows chart authors what the game reads from a chart file or a game folder.
// Needs tools/chart_json and the game's songs/ code on the recording platform (no window).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/controls.h"
#include "songs/song_record.h"
#include "tools/autoplay.h"
#include "tools/chart_json.h"
#include "tools/midi_import.h"

namespace {

constexpr const char* Usage =
    "usage: korundel-chart inspect CHART_FILE\n"
    "       korundel-chart list [GAME_FOLDER]   (default: the current folder)\n"
    "       korundel-chart autoplay CHART_FILE basic|advanced|extreme [--length SECONDS]\n"
    "                      [--offset MS]\n"
    "                      [--press LANE:FRAME,...]\n"
    "       korundel-chart import-midi SONG.mid [--title TEXT] [--track NAME]... [--pitches LOW-HIGH]\n"
    "                      [--onset MS | --lead-in MS] [--latency MS] [--gaps B,A,E] [--levels B,A,E]\n";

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
      if (options.lengthSeconds > AutoplayMaxSeconds) {
        std::fprintf(stderr,
                     "korundel-chart: --length %s is too long: autoplay plays at most %d seconds "
                     "(ten hours)\n",
                     value.c_str(), AutoplayMaxSeconds);
        return 2;
      }
    } else if (option == "--offset") {
      char* end = nullptr;
      const long offset = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || offset < MinSoundOffset || offset > MaxSoundOffset) {
        std::fprintf(stderr, "korundel-chart: --offset takes milliseconds from %d to %d\n",
                     MinSoundOffset, MaxSoundOffset);
        return 2;
      }
      options.offsetMs = static_cast<int>(offset);
    } else if (option == "--press") {
      if (!ParsePresses(value, options)) return PrintUsage();
    } else {
      return PrintUsage();
    }
  }
  return Print(AutoplayJson(argv[2], options));
}

// "x,y,z" into three numbers.
template <class Number>
bool ParseThree(const std::string& text, Number (&values)[3]) {
  double parsed[3];
  char tail;
  if (std::sscanf(text.c_str(), "%lf,%lf,%lf%c", &parsed[0], &parsed[1], &parsed[2], &tail) != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!(parsed[i] >= 0 && parsed[i] <= 1000)) return false;
    values[i] = static_cast<Number>(parsed[i]);
  }
  return true;
}

int ImportMidi(int argc, char** argv) {
  if (argc < 3) return PrintUsage();
  MidiImportOptions options;
  for (int i = 3; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return PrintUsage();
    const std::string value = argv[i + 1];
    char* end = nullptr;
    if (option == "--title") {
      options.title = value;
    } else if (option == "--track") {
      options.tracks.push_back(value);
    } else if (option == "--pitches") {
      if (std::sscanf(value.c_str(), "%d-%d", &options.lowestPitch, &options.highestPitch) != 2)
        return PrintUsage();
    } else if (option == "--lead-in" || option == "--latency" || option == "--onset") {
      const double ms = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || !std::isfinite(ms) || std::fabs(ms) > 60000) return PrintUsage();
      if (option == "--onset" && ms < 0) return PrintUsage();
      (option == "--lead-in" ? options.leadInMs : option == "--latency" ? options.latencyMs : options.onsetMs) = ms;
    } else if (option == "--gaps") {
      if (!ParseThree(value, options.gapBeats)) return PrintUsage();
    } else if (option == "--levels") {
      if (!ParseThree(value, options.levels)) return PrintUsage();
    } else {
      return PrintUsage();
    }
  }
  MidiFile midi;
  std::string error;
  if (!ReadMidiFile(argv[2], midi, error)) {
    std::fprintf(stderr, "korundel-chart: %s\n", error.c_str());
    return 1;
  }
  const std::string chart = ImportMidiChart(midi, options, error);
  if (chart.empty()) {
    std::fprintf(stderr, "korundel-chart: %s\n", error.c_str());
    return 1;
  }
  return Print(chart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return PrintUsage();
  const std::string command = argv[1];
  if (command == "inspect" && argc == 3) return Print(InspectChartJson(argv[2]));
  if (command == "list" && argc <= 3) return Print(ListSongsJson(argc == 3 ? argv[2] : "."));
  if (command == "autoplay") return Autoplay(argc, argv);
  if (command == "import-midi") return ImportMidi(argc, argv);
  return PrintUsage();
}
