// The song order, base names and the listing failure both chart folder listings use.
#include "songs/chart_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

// Compares bytes folded by tolower, so "a2" precedes "B1"; after an equal prefix the shorter name
// comes first, and names differing only in letter case go by byte order, "Song" before "song".
// SongOrderKey must fold bytes the same way.
bool SongOrder(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string SongOrderKey(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string BaseNameOf(const std::string& fileName) {
  // "abc.txt" gives "abc", and a name of exactly four bytes gives "".
  return fileName.size() < 4 ? fileName : fileName.substr(0, fileName.size() - 4);
}

void FailListing() {
  std::fputs("ファイル一覧を取得できませんでした\n", stdout);
  std::fflush(stdout);
  std::exit(1);
}
