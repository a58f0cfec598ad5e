// The songs as song select lists them: grouped by pack (the songs at the top of "txt" first, then
// each pack in name order), in the chosen order within each group (by name, by the chosen
// difficulty's level or best score, or by the song's last play), narrowed by the search text.
// SongCursor stays the catalogue's index of the current song; this is only the order on screen.
#pragma once
#include <string>
#include <vector>

enum class ListOrder { Name, Level, Best, LastPlayed, Count };

struct SongListState {
  // Arranged: the songs are in Shown, catalogue songs in the order listed. Not arranged (the
  // name order, no search text and no song taken in since start-up): the list is the catalogue
  // itself, as it always was.
  bool Arranged = false;
  std::vector<int> Shown;
  std::vector<int> PositionOf;  // by catalogue song: its position in Shown, -1 where not listed
  int ReadWhenBuilt = 0;        // the catalogue's ReadCount when the list was arranged
  ListOrder Order = ListOrder::Name;
  bool Searching = false;  // the search line is open (text input on)
  std::string Query;       // the search text as typed, UTF-8
  std::vector<std::string> SearchKeys;  // by catalogue song, folded; made when first searched
  int SearchKeysRead = 0;               // the catalogue's ReadCount when they were made
};
extern SongListState SongList;

// Lists again by the order and the search text (the current difficulty for a level or best
// order). SongCursor stays on its song where it is still listed, else goes to the first listed.
void RebuildSongList();

// A list arranged while a library's charts were still being read is arranged again once every
// chart is read. Song select calls it every frame.
void KeepSongListRead();

// Where the current song is in the list; -1 where it is not listed (nothing matches the search).
int ListPosition();
// The song listed at position, or -1 past either end.
int ListedSong(int position);
int ListedCount();

// The pack of a song ("" at the top of "txt") and the first position of the next or the previous
// group in the list from position (position itself at either end).
std::string PackOf(int song);
int NextPackPosition(int position);
int PreviousPackPosition(int position);

// The order's name as song select shows it.
const char* ListOrderName(ListOrder order);
