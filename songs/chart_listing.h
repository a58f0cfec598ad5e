// What every listing of the chart folder shares: the order songs are listed in, a song's base
// name, and ending the game when the folder can't be listed. No dependencies.
#pragma once
#include <string>

// Case-insensitive name order with byte order breaking ties, so songs keep their places
// whatever order the file system lists them in.
bool SongOrder(const std::string& a, const std::string& b);

// The name with every byte as SongOrder folds it, for sorting many names at once:
// SongOrder(a, b) exactly when (SongOrderKey(a), a) < (SongOrderKey(b), b).
std::string SongOrderKey(std::string name);

// The chart file name less its last four bytes, whatever they are (a shorter name whole).
std::string BaseNameOf(const std::string& fileName);

// Writes "ファイル一覧を取得できませんでした" to standard output and exits the process with 1.
[[noreturn]] void FailListing();
