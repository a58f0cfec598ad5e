// Building the song catalogue from the chart folder.
#include "songs/catalogue.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "songs/chart_keys.h"
#include "songs/chart_listing.h"
#include "songs/chart_reader.h"
#include "songs/library_reader.h"
#include "songs/song_library.h"
#include "songs/song_sound.h"

// Turns the listed chart files into the one shared SongCatalogue, where a song's number is its
// index in both names and records. BuildCatalogue empties the state, then reads each chart into
// its record. In a library it drops the notes again, and ReadSongNotes brings them back for one
// song at a time. SongSoundHandle opens music on demand and keeps the open songs in order of use.
SongCatalogueState SongCatalogue;

namespace {

void ForgetNotes(SongRecord& record) {
  for (int d = Basic; d <= Extreme; ++d) {
    record.ChartTimes[d].Forget();
    record.ChartLanes[d].Forget();
    record.ChartCounts[d] = 0;
  }
}

// A library's song whose chart can't be opened shows its file name, saying so.
std::string UnreadableTitle(int song) {
  const bool named = song >= 0 && song < static_cast<int>(SongCatalogue.ChartFileNames.size());
  return "(can't be read) " + Utf8ToCp932(named ? SongCatalogue.ChartFileNames[song] : "");
}

// A library's song filled from its chart as read: title (for a chart that can't be opened, its
// file name, saying so), levels, chart keys and ChartState; its notes are never held.
void FillSong(ReadChartHeader& header) {
  if (header.Song < 0 || header.Song >= SongCatalogue.SongCount) return;
  SongRecord& record = SongCatalogue.Records[header.Song];
  record.Chart = header.Chart;
  record.Title = header.Chart == ChartState::Read ? std::move(header.Title) : UnreadableTitle(header.Song);
  for (int d = Basic; d <= Extreme; ++d) {
    record.Levels[d] = header.Levels[d];
    record.ChartKeys[d] = std::move(header.ChartKeys[d]);
  }
  ++SongCatalogue.ReadCount;
}

}  // namespace

void ResetSongRecord(SongRecord& record) { record = SongRecord(); }

void ClearCatalogue() { MakeEmptyCatalogue(0); }

void MakeEmptyCatalogue(int count) {
  StopReadingLibrary();
  SongCatalogue.ChartFileNames.clear();
  SongCatalogue.Records.clear();
  SongCatalogue.Records.resize(std::max(count, 1));
  SongCatalogue.SongCount = SongCatalogue.ListedAtStart = std::max(count, 0);
  SongCatalogue.ReadCount = 0;
  SongCatalogue.LeftOut = 0;
  SongCatalogue.NotesHeldFor = -1;
  SongCatalogue.OpenSounds.clear();
  SongCatalogue.ListsAll = false;
  SongCatalogue.ReadingStarted = false;
  SongCatalogue.FittedTitles.clear();
}

std::vector<std::string> ListChartFiles(const std::string& folder) {
  // The game folder's rule of the library listing, without its bound.
  LibraryListing listing = ListLibrary(folder, false, static_cast<size_t>(-1));
  std::vector<std::string> names;
  names.reserve(listing.Songs.size());
  for (ListedSong& song : listing.Songs) names.push_back(std::move(song.FileName));
  return names;
}

void SetBaseName(SongRecord& record, const std::string& fileName) {
  record.BaseName = BaseNameOf(fileName);
}

void BuildCatalogue(void (*fitTitle)(SongRecord& record), CatalogueRule rule) {
  // A library's songs may sit one folder down, in packs; a game folder's never do.
  LibraryListing listing = ListLibrary("txt/", rule.AllSongs, rule.AllSongs ? MaxLibrarySongs : MaxSongs);
  for (const std::string& problem : listing.Problems) std::fprintf(stderr, "%s\n", problem.c_str());
  MakeEmptyCatalogue(static_cast<int>(listing.Songs.size()));
  SongCatalogue.LeftOut = listing.LeftOut;
  SongCatalogue.ListsAll = rule.AllSongs;
  SongCatalogue.ChartFileNames.reserve(listing.Songs.size());
  for (int i = 0; i < SongCatalogue.SongCount; ++i) {
    const ListedSong& song = listing.Songs[i];
    const std::string folder = song.Pack.empty() ? "" : song.Pack + "/";
    SongCatalogue.ChartFileNames.push_back(folder + song.FileName);
    SongRecord& record = SongCatalogue.Records[i];
    record.BaseName = folder + BaseNameOf(song.FileName);
    if (rule.AllSongs) {
      // A library reads its first songs now, the rest in the background: the title's Enter
      // waits for those around the cursor only.
      if (i < LibrarySongsReadAtStart) {
        ReadChartHeader header = ReadLibraryChart(i, record.BaseName);
        FillSong(header);
      }
      continue;
    }
    ReadChart(record);
    MakeChartKeys(record);
    fitTitle(record);
    ++SongCatalogue.ReadCount;
  }
}

void FillSongsRead() {
  if (!SongCatalogue.ListsAll) return;
  if (!SongCatalogue.ReadingStarted) {
    // Started with the title's first frame, so that the pictures and fonts the title waits for
    // load with nothing beside them.
    SongCatalogue.ReadingStarted = true;
    const int first = SongCatalogue.ReadCount;
    std::vector<std::string> baseNames;
    baseNames.reserve(SongCatalogue.SongCount - first);
    for (int i = first; i < SongCatalogue.SongCount; ++i) baseNames.push_back(SongCatalogue.Records[i].BaseName);
    StartReadingLibrary(std::move(baseNames), first);
  }
  for (ReadChartHeader& header : TakeReadCharts()) FillSong(header);
}

int TakeInSong(const std::string& chartFileName, ReadChartHeader header) {
  if (!SongCatalogue.ListsAll || SongCatalogue.SongCount >= MaxLibrarySongs) return -1;
  // The songs listed at start-up are handed to the background reading first, without this one.
  FillSongsRead();
  const int song = SongCatalogue.SongCount;
  if (song >= static_cast<int>(SongCatalogue.Records.size())) SongCatalogue.Records.emplace_back();
  SongCatalogue.Records[song].BaseName = BaseNameOf(chartFileName);
  SongCatalogue.ChartFileNames.resize(song);  // an empty catalogue made by hand has no names
  SongCatalogue.ChartFileNames.push_back(chartFileName);
  ++SongCatalogue.SongCount;
  header.Song = song;
  FillSong(header);
  return song;
}

bool CatalogueRead() { return SongCatalogue.ReadCount >= SongCatalogue.SongCount; }

void WaitForCatalogue() {
  FillSongsRead();
  WaitForLibraryReading();
  FillSongsRead();
}

bool ReadSongNotes(int song) {
  // A game folder's notes were read at start-up; its unfilled first record plays as it is.
  if (!SongCatalogue.ListsAll) return true;
  if (song < 0 || song >= SongCatalogue.SongCount) return false;
  SongRecord& record = SongCatalogue.Records[song];
  if (SongCatalogue.NotesHeldFor != song) {
    if (SongCatalogue.NotesHeldFor >= 0 && SongCatalogue.NotesHeldFor < SongCatalogue.SongCount)
      ForgetNotes(SongCatalogue.Records[SongCatalogue.NotesHeldFor]);
    SongCatalogue.NotesHeldFor = -1;
    // The chart as it is now: its notes, counts, delay and keys; title and levels stay as listed.
    SongRecord read;
    read.BaseName = record.BaseName;
    ReadChart(read);
    MakeChartKeys(read);
    for (int d = Basic; d <= Extreme; ++d) {
      record.ChartTimes[d] = std::move(read.ChartTimes[d]);
      record.ChartLanes[d] = std::move(read.ChartLanes[d]);
      record.ChartCounts[d] = read.ChartCounts[d];
      record.ChartKeys[d] = std::move(read.ChartKeys[d]);
    }
    record.MusicDelay = read.MusicDelay;
    record.Chart = read.Chart;
    if (record.Chart == ChartState::Read) SongCatalogue.NotesHeldFor = song;
  }
  return record.Chart == ChartState::Read;
}

int SongSoundHandle(int song) {
  if (song < 0 || song >= SongCatalogue.SongCount) return 0;
  SongRecord& record = SongCatalogue.Records[song];
  std::vector<int>& open = SongCatalogue.OpenSounds;
  const auto at = std::find(open.begin(), open.end(), song);
  if (at != open.end()) {
    open.erase(at);
    open.push_back(song);
    return record.SoundHandle;
  }
  if (record.SoundHandle != 0) return record.SoundHandle;  // -1: tried, none to be had
  while (static_cast<int>(open.size()) >= MaxOpenSongSounds) {
    SongRecord& oldest = SongCatalogue.Records[open.front()];
    DeleteSound(oldest.SoundHandle);
    oldest.SoundHandle = 0;
    open.erase(open.begin());
  }
  record.SoundHandle = LoadSoundFile(FindSongSound("music/" + record.BaseName).c_str(), 3, -1);
  if (record.SoundHandle > 0) open.push_back(song);
  return record.SoundHandle;
}
