// Making a chart from a song's sound: not built yet.
#include "charting/audio_import.h"

std::string ImportAudioChart(const std::string&, const AudioImportOptions&, std::string& error,
                             std::vector<std::string>*) {
  error = "charting a song from its sound is not built yet";
  return "";
}
