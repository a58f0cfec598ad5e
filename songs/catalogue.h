// The song catalogue: the chart files of the game folder's "txt" folder become songs, each with
// its chart and its MP3 from "music". Listed and read at start-up; a song's MP3 is opened when it
// is first previewed or played.
#pragma once
#include <string>
#include <vector>

#include "songs/song_record.h"

constexpr int MaxSongs = 30;               // a game folder lists its first 30 chart names
constexpr int MaxLibrarySongs = 100000;    // a library lists every song, up to this many
constexpr int MaxOpenSongSounds = 4;       // songs whose MP3 is open at once

struct SongCatalogueState {
  std::vector<std::string> ChartFileNames;  // the listed names, in song order
  std::vector<SongRecord> Records = std::vector<SongRecord>(1);  // record i: name i; 0 always exists
  int SongCount = 0;                        // songs filled: the listed names
  long long LeftOut = 0;                    // chart names past the bound, never listed
  std::vector<int> OpenSounds;              // songs whose MP3 is open, the latest opened last
  // Whether every song is listed (a library). A library keeps a song's notes only for the song
  // about to be played (ReadSongNotes: NotesHeldFor), read again from its chart then, and fits
  // titles near the cursor only (FittedTitles: the songs whose title font is made).
  bool ListsAll = false;
  int NotesHeldFor = -1;
  std::vector<int> FittedTitles;
};
extern SongCatalogueState SongCatalogue;

// Empties the catalogue: no names, no songs, one record in its initial state.
void ClearCatalogue();
// An empty catalogue of count unfilled songs (count >= 0), for a caller that fills them itself.
void MakeEmptyCatalogue(int count);

// Which chart files become songs: the first MaxSongs names (a game folder), or every song up to
// MaxLibrarySongs (a player's library).
struct CatalogueRule {
  bool AllSongs = false;
  // Given each song's record as soon as its chart is read, with its notes (the chart keys are
  // made from them there): where every song is listed, the notes are forgotten right after.
  void (*ChartRead)(int song, const SongRecord& record) = nullptr;
};

// Lists "txt" by the rule and reads every song's chart, one song after another, handing each to
// the rule's ChartRead; under the 30-song rule also to fitTitle (song select's title fitting,
// which may go on in the background). Where every song is listed the titles are fitted when they
// come near the cursor, and each song's notes are forgotten once ChartRead has had them, so that
// however many songs there are only one song's notes are held. A chart folder that can't be
// listed ends the process with its message and exit code 1.
void BuildCatalogue(void (*fitTitle)(SongRecord& record), CatalogueRule rule = {});

// The song's notes for its play, read again from its chart where they were forgotten (the notes
// of the song read before are forgotten then). Nothing for a song out of range.
void ReadSongNotes(int song);

// The song's sound handle, its MP3 opened on first use: the handle, -1 where the MP3 can't be
// had, 0 for a song out of range. At most MaxOpenSongSounds songs keep their MP3 open; the one
// used longest ago is closed (and opened again when next asked for).
int SongSoundHandle(int song);

// The names of the entries of folder that are neither folders nor hidden (starting with "."),
// sorted without regard to letter case, byte order breaking ties. A folder that can't be listed
// writes "ファイル一覧を取得できませんでした" to standard output and exits the process with 1.
std::vector<std::string> ListChartFiles(const std::string& folder);

// BaseName = the file name less its last four bytes (a shorter name is taken whole).
void SetBaseName(SongRecord& record, const std::string& fileName);
