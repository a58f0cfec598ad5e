// A keysounded chart's sound: every keysound (notes' and background ones) played at its moment
// into one file the game plays, as if every note were hit on time.
#pragma once
#include <atomic>
#include <string>

#include "charting/source_chart.h"

// Mixes chart's keysounds, read from chartFolder (a name that leads outside it is refused with a
// line in report; a .wav that is missing is taken as .ogg or .flac of the same name), into a FLAC
// file at outPath: each sample resampled to one rate; one sample sounds once at a time, a new
// note on it cutting the one before; the mix limited, never clipped. Time 0 of the file is time 0
// of the notes. False with one line in error where nothing could be mixed or written (outPath then
// left absent). stop, when given and set: gives up soon, as a failure.
bool MixKeysounds(const SourceChart& chart, const std::string& chartFolder, const std::string& outPath,
                  const std::atomic<bool>* stop, std::string& error, std::vector<std::string>* report);
