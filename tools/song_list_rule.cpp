// The game's rule for which songs a folder lists, worked out for the chart tool: the settings file
// read through settings/, the folders compared as real paths with std::filesystem.
#include "tools/song_list_rule.h"

#include <filesystem>
#include <system_error>

#include "app/game_folders.h"
#include "settings/settings.h"

namespace {

bool IsPlayerSongFolder(const std::string& gameFolder) {
  const std::string mine = PlayerSongFolder();
  if (mine.empty()) return false;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(gameFolder, error);
  if (error) return false;
  const std::filesystem::path player = std::filesystem::canonical(mine, error);
  return !error && folder == player;
}

}  // namespace

SongListRule PlayerSongListRule() {
  Settings settings;
  ReadSettings(SettingsPath(), settings);
  return LibrarySongRule(settings);
}

bool ListsAllSongsOf(const std::string& gameFolder, SongListRule rule) {
  return ListsAllSongs(rule, rule == SongListRule::FolderDefault && IsPlayerSongFolder(gameFolder));
}
