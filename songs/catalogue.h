// The song catalogue: the chart files of the game folder's "txt" folder become songs, each with
// its chart and its sound from "music" (songs/song_sound.h). Listed and read at start-up; a
// song's sound is opened when it is first previewed or played.
#pragma once
#include <string>
#include <vector>

#include "songs/library_reader.h"
#include "songs/song_record.h"

constexpr int MaxSongs = 30;               // a game folder lists its first 30 chart names
constexpr int MaxLibrarySongs = 100000;    // a library lists every song, up to this many
constexpr int MaxOpenSongSounds = 4;       // songs whose sound is open at once
constexpr int LibrarySongsReadAtStart = 5; // a library's first songs, read before the title shows

struct SongCatalogueState {
  std::vector<std::string> ChartFileNames;  // the listed names, in song order
  std::vector<SongRecord> Records = std::vector<SongRecord>(1);  // record i: name i; 0 always exists
  int SongCount = 0;                        // songs: the listed names
  int ListedAtStart = 0;                    // of them, those listed at start-up; the rest were
                                            // taken in since (TakeInSong), at the top of "txt"
  int ReadCount = 0;                        // songs whose chart has been read (all but a library's at first)
  long long LeftOut = 0;                    // chart names past the bound, never listed
  std::vector<int> OpenSounds;              // songs whose MP3 is open, the latest opened last
  // Whether every song is listed (a library). A library reads its charts in the background, keeps
  // a song's notes only for the song about to be played (ReadSongNotes: NotesHeldFor), read again
  // from its chart then, and fits titles near the cursor only (FittedTitles: the songs whose title
  // font is made).
  bool ListsAll = false;
  bool ReadingStarted = false;  // a library's charts: their reading started (FillSongsRead)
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
};

// Lists "txt" by the rule. Under the 30-song rule every song's chart is read here, one song after
// another, its chart keys made and its title handed to fitTitle (song select's title fitting, which
// may go on in the background). Where every song is listed only the first LibrarySongsReadAtStart
// charts are read here, the rest later on a thread of their own (FillSongsRead starts it and takes
// them in), both as library_reader reads them: no notes held, only what the list shows and the
// chart keys; the titles are fitted when they come near the cursor. So however many songs there
// are, start-up lists them and reads a few, and one song's notes are held. A chart folder that can't be
// listed ends the process with its message and exit code 1.
void BuildCatalogue(void (*fitTitle)(SongRecord& record), CatalogueRule rule = {});

// A library's charts read in the background since the last call, filled into their records: the
// title (for a chart that can't be opened, its file name, saying so), levels, chart keys and
// ChartState; the first call starts the reading. Nothing for a game folder.
void FillSongsRead();
// A song added to the folder while the game runs (dropped on the window): its chart file at the
// top of "txt", chartFileName, read as ReadLibraryChart reads it (off the game's thread), becomes
// the last song of the catalogue (song select lists it in its place). Only where every song is
// listed (a library) and while there is room: its index, else -1.
int TakeInSong(const std::string& chartFileName, ReadChartHeader header);
// Whether every song's chart has been read and filled (a game folder's always has).
bool CatalogueRead();
// Waits until a library's charts are read and fills them (tests and tools).
void WaitForCatalogue();

// The song's notes for its play, read again from its chart where they were forgotten (the notes
// of the song read before are forgotten then), its chart keys made again from them. False where a
// library's chart can't be read (its ChartState says Unreadable then) or its song is out of range;
// always true for a game folder, whose notes were read at start-up.
bool ReadSongNotes(int song);

// The song's sound handle, its sound (FindSongSound) opened on first use: the handle, -1 where the
// sound can't be had, 0 for a song out of range. At most MaxOpenSongSounds songs keep their sound
// open; the one used longest ago is closed (and opened again when next asked for).
int SongSoundHandle(int song);

// The names of the entries of folder that are neither folders nor hidden (starting with "."),
// sorted without regard to letter case, byte order breaking ties. A folder that can't be listed
// writes "ファイル一覧を取得できませんでした" to standard output and exits the process with 1.
std::vector<std::string> ListChartFiles(const std::string& folder);

// BaseName = the file name less its last four bytes (a shorter name is taken whole).
void SetBaseName(SongRecord& record, const std::string& fileName);
