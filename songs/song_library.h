// A player's song library: the charts in the chart folder and, with packs, one folder down in
// each pack, listed in song order within bounds. Reads folders only, never a chart.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The most pack folders a listing opens; packs past them in song order are left unread.
constexpr size_t MaxPacksRead = 10000;

struct ListedSong {
  std::string Pack;      // "" for a song at the top of the chart folder, else its pack's name
  std::string FileName;  // the chart file's name within its folder, byte for byte
};

struct LibraryListing {
  std::vector<ListedSong> Songs;      // in listing order
  long long LeftOut = 0;              // songs not listed because maxSongs was reached
  std::vector<std::string> Problems;  // one line each for standard error, e.g. a pack unread
};

// The songs of txtFolder: its entries that are neither folders nor hidden (starting with "."),
// in song order (songs/chart_listing.h). With packs, these come first, then each pack (a folder
// or a link to one directly in txtFolder, not hidden) in song order of the pack names with its
// own songs in song order; folders inside a pack are passed over, as is a pack that is a folder
// already listed (txtFolder itself, or another pack under a second name) and a pack that can't
// be read, each with a Problem line; at most MaxPacksRead packs are opened. At most maxSongs
// songs in all; those past them are counted in LeftOut without a stat of their own, so there a
// link or an entry of unknown type counts as a song unless it was looked at anyway (at the top,
// with packs); songs in packs left unread aren't counted. Names are kept byte for byte. A
// txtFolder that can't be listed ends the process as FailListing does.
LibraryListing ListLibrary(const std::string& txtFolder, bool packs, size_t maxSongs);

// Where the game reads a listed song from: "txt/" [+ Pack + "/"] + BaseName + ".txt" (opened
// through platform/regular_file.h, a pack folder named otherwise in letter case is found too),
// and its sound, "music/" [+ Pack + "/"] + BaseName as FindSongSound (songs/song_sound.h) finds
// it; BaseName as BaseNameOf gives it.
std::string ChartPathOf(const ListedSong& song);
std::string MusicPathOf(const ListedSong& song);
