// Building the song catalogue from the chart folder.
#include "songs/catalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "platform/platform.h"
#include "songs/chart_listing.h"
#include "songs/chart_reader.h"

SongCatalogueState SongCatalogue;

void ResetSongRecord(SongRecord& record) {
  record.~SongRecord();
  new (&record) SongRecord();
}

void ClearCatalogue() {
  SongCatalogue.ChartFileNames.clear();
  SongCatalogue.SongCount = 0;
  for (SongRecord& record : SongCatalogue.Records) ResetSongRecord(record);
}

std::vector<std::string> ListChartFiles(const std::string& folder) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  DIR* dir = opendir(path.c_str());
  if (!dir) FailListing();
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
    struct stat st;
    const std::string full = path + name;
    if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), SongOrder);
  return names;
}

void SetBaseName(SongRecord& record, const std::string& fileName) {
  record.BaseName = BaseNameOf(fileName);
}

void BuildCatalogue(void (*fitTitle)(SongRecord& record)) {
  SongCatalogue.ChartFileNames = ListChartFiles("txt/");
  // Only MaxSongs records exist: the names past them never become songs.
  if (SongCatalogue.ChartFileNames.size() > MaxSongs) SongCatalogue.ChartFileNames.resize(MaxSongs);
  SongCatalogue.SongCount = static_cast<int>(SongCatalogue.ChartFileNames.size());
  for (int i = 0; i < SongCatalogue.SongCount; ++i) {
    SongRecord& record = SongCatalogue.Records[i];
    SetBaseName(record, SongCatalogue.ChartFileNames[i]);
    ReadChart(record);
    record.SoundHandle = LoadSoundFile(("music/" + record.BaseName + ".mp3").c_str(), 3, -1);
    fitTitle(record);
  }
}
