// The songs' sounds stretched for practice, kept in the player's cache folder so that a second
// try at the same rate starts at once: each named by its song sound's content (SHA-256), rate and
// pitch choice, within a bound on what they take together.
#pragma once
#include <atomic>
#include <string>

#include "charting/sound_stretch.h"

// What the cache's own files take at most, together.
constexpr long long StretchCacheBytes = 1LL << 30;

// The cache's folder: $XDG_CACHE_HOME/korundel, else ~/.cache/korundel; "" with no home folder.
std::string StretchCacheFolder();

// The name the cache keeps a sound of that content (a SHA-256, 32 raw bytes) at rate under:
// "stretched-" 64 hex digits, the rate in hundredths, "kept" or "moved" pitch, ".flac".
std::string StretchedName(const std::string& digest, double rate, bool keepPitch);

// The path of the sound of the song at songPath at rate (keepPitch as StretchSound takes it) in
// the cache at folder (made where missing): at once where it is there already (marked used now),
// else stretched there (written under a hidden name, renamed into place once whole), after which
// the cache's own files, the least recently used first, are removed until they take at most
// mostBytes (the new one is kept whatever it takes). Nothing but the cache's own names is ever
// removed. False with one line in error where the sound can't be made (as StretchSound says) or
// the folder can't be made or written; no file is then left under a name of the cache's.
bool StretchedSound(const std::string& folder, long long mostBytes, const std::string& songPath, double rate,
                    bool keepPitch, const StretchProgress& progress, const std::atomic<bool>* stop,
                    std::string& path, std::string& error);
