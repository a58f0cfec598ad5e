// The chart tool's documents, built from the game's own chart reader, song listing and file
// lookup, with the chart checks' warnings. Needs songs/, nlohmann-json and POSIX for the working
// folder; it never loads sounds or fonts.
#include "tools/chart_documents.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/cp932.h"
#include "songs/catalogue.h"
#include "songs/chart_listing.h"
#include "songs/chart_reader.h"
#include "songs/song_library.h"
#include "songs/song_record.h"
#include "charting/bytes_as_text.h"
#include "tools/chart_checks.h"
#include "tools/json_text.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* DifficultyKeys[3] = {"basic", "advanced", "extreme"};

Json Levels(const SongRecord& record) {
  return Json::array({record.Levels[Basic], record.Levels[Advanced], record.Levels[Extreme]});
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The game folder as the working folder while it lives, as the game plays from it: the paths the
// game builds are then found as it finds them, a pack's music folder in another letter case too.
// A folder it can't enter ends the process as an unlistable chart folder does.
class InGameFolder {
 public:
  explicit InGameFolder(const std::string& folder)
      : Before(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (Before < 0 || chdir(folder.c_str()) != 0) FailListing();
  }
  ~InGameFolder() {
    if (fchdir(Before) != 0) std::perror("korundel-chart: back to the working folder");
    close(Before);
  }
  InGameFolder(const InGameFolder&) = delete;
  InGameFolder& operator=(const InGameFolder&) = delete;

 private:
  int Before;
};

}  // namespace

std::string InspectChartJson(const std::string& path) {
  // A record holds every table of a song; it lives on the heap rather than the stack.
  const auto record = std::make_unique<SongRecord>();
  ChartReadDetails details;
  ReadChartFile(*record, path, &details);

  Json notes = Json::object();
  for (int d = Basic; d <= Extreme; ++d) {
    Json& kept = notes[DifficultyKeys[d]] = Json::array();
    for (int i = 0; i < std::min(record->ChartCounts[d], MaxChartNotes); ++i)
      kept.push_back({record->ChartTimes[d][i], record->ChartLanes[d][i]});
  }
  const Json json = {
      {"title", Cp932ToUtf8(record->Title)},
      {"title_hex", HexBytes(record->Title)},
      {"levels", Levels(*record)},
      {"music_delay", record->MusicDelay},
      {"notes", notes},
      {"warnings", ChartWarnings(*record, details)},
  };
  return JsonText(json);
}

long long WriteSongListJson(const std::string& gameFolder, bool allSongs,
                            const std::function<void(const std::string&)>& write) {
  const InGameFolder inFolder(gameFolder);
  // The game's own listing, less the sounds and fonts it loads.
  const LibraryListing listing =
      ListLibrary("txt/", allSongs, allSongs ? MaxLibrarySongs : MaxSongs);
  for (const std::string& problem : listing.Problems) std::fprintf(stderr, "%s\n", problem.c_str());
  if (listing.Songs.empty()) {
    write("[]\n");
    return listing.LeftOut;
  }
  for (size_t i = 0; i < listing.Songs.size(); ++i) {
    const ListedSong& song = listing.Songs[i];
    const std::string inPack = song.Pack.empty() ? "" : song.Pack + "/";
    const auto record = std::make_unique<SongRecord>();
    record->BaseName = inPack + BaseNameOf(song.FileName);
    ReadChartFile(*record, ChartPathOf(song), nullptr);
    // The sound the game plays: music/[PACK/]NAME with the first extension found, letter case
    // aside; music/[PACK/]NAME.mp3 where there is none.
    const std::string music = MusicPathOf(song);
    const Json line = {
        {"index", i},
        {"pack", FileNameText(song.Pack)},
        {"file", PathText(inPack + song.FileName)},
        {"base_name", PathText(record->BaseName)},
        {"title", Cp932ToUtf8(record->Title)},
        {"levels", Levels(*record)},
        {"counts", {record->ChartCounts[Basic], record->ChartCounts[Advanced],
                    record->ChartCounts[Extreme]}},
        {"music", PathText(music)},
        {"music_found", IsRegularFile(music)},
    };
    write((i == 0 ? "[\n  " : ",\n  ") + JsonLine(line));
  }
  write("\n]\n");
  return listing.LeftOut;
}

std::string ListSongsJson(const std::string& gameFolder, bool allSongs) {
  std::string json;
  WriteSongListJson(gameFolder, allSongs, [&json](const std::string& text) { json += text; });
  return json;
}
