// The chart tool's documents, built from the game's own chart reader, song listing and file
// lookup, with the chart checks' warnings. Needs songs/ and nlohmann-json; it never loads sounds
// or fonts.
#include "tools/chart_documents.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/cp932.h"
#include "platform/regular_file.h"
#include "songs/catalogue.h"
#include "songs/chart_reader.h"
#include "songs/song_record.h"
#include "tools/bytes_as_text.h"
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

std::string ListSongsJson(const std::string& gameFolder) {
  // The same walk as the game's catalogue, less the sounds and fonts it loads.
  std::vector<std::string> names = ListChartFiles(gameFolder + "/txt/");
  if (names.size() > MaxSongs) names.resize(MaxSongs);

  Json list = Json::array();
  for (size_t i = 0; i < names.size(); ++i) {
    const auto record = std::make_unique<SongRecord>();
    SetBaseName(*record, names[i]);
    ReadChartFile(*record, gameFolder + "/txt/" + record->BaseName + ".txt", nullptr);
    // The MP3 the game plays: music/NAME.mp3, or the file named so letter case aside.
    const std::string musicPath = FindFile(gameFolder + "/music/" + record->BaseName + ".mp3");
    const std::string music = "music/" + musicPath.substr(musicPath.rfind('/') + 1);
    list.push_back({
        {"index", i},
        {"file", FileNameText(names[i])},
        {"base_name", FileNameText(record->BaseName)},
        {"title", Cp932ToUtf8(record->Title)},
        {"levels", Levels(*record)},
        {"counts", {record->ChartCounts[Basic], record->ChartCounts[Advanced],
                    record->ChartCounts[Extreme]}},
        {"music", FileNameText(music)},
        {"music_found", IsRegularFile(musicPath)},
    });
  }
  return JsonText(list);
}
