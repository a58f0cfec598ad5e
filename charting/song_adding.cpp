// Adding songs to a game folder: not built yet.
#include "charting/song_adding.h"

#include <algorithm>

std::vector<std::string> SongFilesIn(const std::vector<std::string>& paths, size_t most,
                                     std::vector<std::string>&) {
  return {paths.begin(), paths.begin() + static_cast<long>(std::min(paths.size(), most))};
}

AddedSong AddSongFile(const std::string&, const std::string& file, const std::atomic<bool>*) {
  return {AddOutcome::Failed, "", file + ": adding songs is not built yet"};
}
