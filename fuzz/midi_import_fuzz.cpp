// Any bytes as a MIDI file for the chart importer: the reader and the importer must end, never
// touch memory they don't own, and any chart they make must be one the chart tool finds nothing
// to warn about (notes in time order, one a frame, at most 600 a difficulty, lanes 1 to 9).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "songs/chart_reader.h"
#include "tools/chart_checks.h"
#include "charting/midi_file.h"
#include "charting/midi_import.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const char* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = fs::temp_directory_path();
  static const fs::path song = dir / ("korundel-midi-fuzz-" + std::to_string(getpid()) + ".mid");
  static const fs::path chartPath = dir / ("korundel-midi-fuzz-" + std::to_string(getpid()) + ".txt");
  Write(song, reinterpret_cast<const char*>(data), size);
  MidiFile midi;
  std::string error;
  if (!ReadMidiFile(song.string(), midi, error)) return 0;
  for (int pass = 0; pass < 3; ++pass) {
    MidiImportOptions options;
    options.Drums = pass == 1 ? 1 : -1;
    if (pass == 2) options.FromSeconds = 1, options.ToSeconds = 5;  // a part of the song
    const std::string chart = ImportMidiChart(midi, options, error);
    if (chart.empty()) continue;
    Write(chartPath, chart.data(), chart.size());
    auto record = std::make_unique<SongRecord>();
    ChartReadDetails details;
    ReadChartFile(*record, chartPath.string(), &details);
    if (!ChartWarnings(*record, details).empty()) std::abort();
  }
  return 0;
}
