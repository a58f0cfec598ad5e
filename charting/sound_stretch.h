// A song's sound at a practice rate, written as a FLAC file the game plays: stretched with its
// pitch kept (Rubber Band's R3 engine), or resampled (libsamplerate) so that its pitch moves with
// the rate. Read as the game hears the song (charting/sound_reading.h).
#pragma once
#include <atomic>
#include <functional>
#include <string>

// How far a stretch has come, 0 to 1; called now and then on the stretching thread.
using StretchProgress = std::function<void(double done)>;

// Writes the sound of the song at songPath, played at rate (a practice rate, songs/practice_part.h:
// 0.5 is half as fast), to a new 16-bit FLAC file at outPath, in the song's sample rate and
// channels (a mono song stays mono, one of more than two channels keeps its first two). The file
// holds llround(frames / rate) frames, its frame k sounding the song's frame k * rate, from its
// first frame on (no lead-in). keepPitch: the pitch as the song's; else rate times it (an octave
// down at 0.5). progress, where given, hears how far it is. Thread-safe: nothing is shared
// between calls. False with one line in error where the song can't be read or is silent, rate is
// no practice rate, or the file can't be written (a full disk among them, or something standing
// at outPath already): outPath is then absent (or as it was). stop, where given and set: gives up
// soon, as a failure ("stopped").
bool StretchSound(const std::string& songPath, double rate, bool keepPitch, const std::string& outPath,
                  const StretchProgress& progress, const std::atomic<bool>* stop, std::string& error);
