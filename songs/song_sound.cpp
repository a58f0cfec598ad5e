// Finding a song's sound: each extension in turn through platform/regular_file's letter-case
// lookup, which lists a folder only where the exact name is missing.
#include "songs/song_sound.h"

#include <sys/stat.h>

#include "platform/regular_file.h"

std::string FindSongSound(const std::string& stem) {
  for (const char* extension : SongSoundExtensions) {
    const std::string found = FindFile(stem + extension);
    struct stat st;
    if (stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return found;
  }
  return stem + SongSoundExtensions[0];
}
