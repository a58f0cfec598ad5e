// Making a chart from a song's sound, the way a person charts it: the beat and its tempos, the
// strongest onsets on the beat grid, lanes moving with the melody's pitch and drum hits on lanes
// of their own, nothing where the song is silent, three difficulties of rising density.
#pragma once
#include <atomic>
#include <string>
#include <vector>

struct AudioImportOptions {
  std::string Title;          // UTF-8, one line; written to the chart in code page 932
  int Levels[3] = {0, 0, 0};  // 0: worked out from the density
  int Notes[3] = {0, 0, 0};   // each difficulty's note count, 1 to 600; 0: worked out
  // Only the part of the song heard from FromSeconds to ToSeconds of its file, for the file cut
  // at those points: the chart's times count from FromSeconds.
  double FromSeconds = 0;
  double ToSeconds = -1;      // below 0: to the end
  double LatencyMs = 12;      // the audio output's delay, in ms
  std::string OnsetMethod = "specflux";  // aubio's onset function the notes come from
  const std::atomic<bool>* Stop = nullptr;  // when given and set: give up soon, with an error
};

// The chart text for the song in the audio file at path (MP3, Ogg Vorbis, Opus, FLAC or WAV), or
// an empty string with a one-line reason in error. At most the first hour from FromSeconds is
// charted. report, when given, gets a few lines for the
// chart author: the tempos, where the first beat and the first sound are, what the lanes follow,
// and each difficulty's note count.
std::string ImportAudioChart(const std::string& path, const AudioImportOptions& options,
                             std::string& error, std::vector<std::string>* report = nullptr);
