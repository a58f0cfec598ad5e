// A test fixture for the chart importer's tests: a temporary folder to write MIDI files and
// charts into, a MIDI file read, and a chart read back as the game reads it, with the chart
// tool's warnings.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "songs/chart_reader.h"
#include "tools/chart_checks.h"
#include "charting/midi_file.h"

class ChartImportFolder : public ::testing::Test {
 protected:
  explicit ChartImportFolder(const std::string& prefix)
      : Dir(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
    std::filesystem::create_directories(Dir);
  }
  ~ChartImportFolder() override { std::filesystem::remove_all(Dir); }

  // Writes bytes to the file name in the folder and gives its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Dir / name, std::ios::binary) << bytes;
    return (Dir / name).string();
  }

  // bytes as a MIDI file, read as the importer reads it.
  MidiFile ReadMidi(const std::string& bytes) {
    MidiFile midi;
    std::string error;
    EXPECT_TRUE(ReadMidiFile(Write("song.mid", bytes), midi, error)) << error;
    return midi;
  }

  std::unique_ptr<SongRecord> ReadBack(const std::string& chart, std::vector<std::string>& warnings) {
    auto record = std::make_unique<SongRecord>();
    ChartReadDetails details;
    ReadChartFile(*record, Write("chart.txt", chart), &details);
    warnings = ChartWarnings(*record, details);
    return record;
  }

  std::filesystem::path Dir;
};
