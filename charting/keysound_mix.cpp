// A keysounded chart's sound, mixed into one file.
#include "charting/keysound_mix.h"

// Placeholder until the mixer lands.
bool MixKeysounds(const SourceChart&, const std::string&, const std::string&, const std::atomic<bool>*,
                  std::string& error, std::vector<std::string>*) {
  error = "keysounds can't be mixed yet";
  return false;
}
