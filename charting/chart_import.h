// Songs from other rhythm games' charts brought into a game folder, for the chart tool's import
// and a drop on the window: what the paths hold, their charts grouped into songs by the sound they
// share, each converted and added to a pack with its sound copied or its keysounds mixed.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "charting/song_adding.h"

// Whether name ends as an archive of charts the import takes: .osz .qp (zip), letter case aside.
bool IsArchiveName(const std::string& name);
// Whether name is a chart file (IsSourceChartName) or such an archive.
bool IsImportFileName(const std::string& name);

// A BMS title (UTF-8) less a trailing difficulty, which a song's files are grouped by: "Song
// [Another]", "Song (HYPER)", "Song -EX-", "Song <7keys>", "Song 【SP】" and "Song another" are
// all "Song"; a title that would be left empty is kept whole.
std::string CommonTitle(const std::string& title);

// One thing to import: an archive, or chart files of one folder.
struct ImportSource {
  std::string Path;                 // the archive, or the folder
  std::vector<std::string> Charts;  // a folder's chart files (names in it), in name order
  std::string Pack;                 // the pack its songs go in: a safe name
  bool Archive() const { return Charts.empty(); }
};

// The sources paths name, folders walked as SongFilesIn walks them (at most most files): each
// archive, and the chart files of each folder together (chart files given one by one: those of
// one folder together). pack, where not "": every song's pack; else each given path's name (an
// archive's without its extension, a chart file's folder's), made safe. A given file that is no
// chart or archive, and what can't be read, get one line in problems.
std::vector<ImportSource> ImportSourcesIn(const std::vector<std::string>& paths, const std::string& pack,
                                          size_t most, std::vector<std::string>& problems);

struct ImportedSong {
  AddOutcome Outcome = AddOutcome::Failed;
  std::string Name;                 // Added: "PACK/NAME"; Skipped: the song already there, or ""
  std::string From;                 // the chart file (or archive) it came from, as text to show
  std::string Why;                  // Skipped or Failed: one line, without the file's name
  std::vector<std::string> Report;  // Added: what the import changed, a line each (the source
                                    // branch taken, notes moved or dropped, difficulties thinned)
};

// Imports source's songs into gameFolder (txt/PACK/NAME.txt, music/PACK/NAME.EXT), one after
// another, in the order of their first chart: a song of the pack with the same chart and sound
// is Skipped; a file that can't be read, or a song that can't be made, is Failed with one line.
// An archive's sounds are unpacked into a hidden folder of gameFolder, removed before this
// returns; nothing is read outside source.Path. stop, when given and set: gives up soon (the
// song under way Failed, leaving nothing; the rest not tried).
std::vector<ImportedSong> ImportSongs(const std::string& gameFolder, const ImportSource& source,
                                      const std::atomic<bool>* stop = nullptr);
