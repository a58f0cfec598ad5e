// A song's title and its file name made safe: one line of valid UTF-8 of at most 200 bytes, and a
// name every file system the game reads takes as it stands. Needs platform/utf8 only.
#pragma once
#include <string>
#include <string_view>

// The longest title or song name, in bytes of UTF-8.
inline constexpr size_t LongestSongName = 200;

// text as a title: bytes that aren't UTF-8 become '?', control characters and line breaks
// spaces, runs of spaces one, trimmed, cut to LongestSongName bytes where a character starts.
// Any length of text takes one pass.
std::string SafeTitle(std::string_view text);

// title as the NAME of txt/NAME.txt and music/NAME.EXT: SafeTitle, with '/', '\' and the
// characters FAT and NTFS refuse (: * ? " < > |) as '_', no '.' or space at either end, and
// "song" where nothing is left.
std::string SafeSongName(std::string_view title);

// The n-th name tried for a song named name: name itself for 1, else "name-n", name cut first
// (where a character starts) so that the whole stays within LongestSongName bytes.
std::string NumberedSongName(const std::string& name, int n);
