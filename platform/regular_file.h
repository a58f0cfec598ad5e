// Opening files that must be regular files: a FIFO, a device or a folder in their place is
// refused at once instead of blocking or being read forever. Song folders made where file names
// match letter case aside ("Song.TXT", "Other.mp3", a pack "Pack1" in one folder and "pack1" in
// another) are read too: every file the game opens by a name it builds is looked up here.
#pragma once
#include <string>

// The file the game reads for path. That is path itself unless nothing has that exact name (no
// such file, or a link to nothing); then it is the first regular file (links followed), in byte
// order of the names, in path's folder whose name equals path's last component letter case
// aside, and path itself when there is none. Only ASCII letters match in either case; every other
// character is compared byte for byte, also the second byte of a code page 932 character in a
// name that isn't UTF-8. A match that isn't a regular file (a FIFO, a folder, a device) is passed
// over without being opened. The folders of a relative path are found the same way, each
// exactly where it exists and else as the first folder (links followed) whose name matches
// ("music/pack1/song.mp3" finds "music/Pack1/Song.MP3"); those of an absolute path are taken as
// spelled. A folder is listed only where the exact name in it is missing, once at most.
std::string FindFile(const std::string& path);

// A read-only descriptor of the regular file FindFile gives for path (links followed), or -1.
int OpenRegularFile(const char* path);
