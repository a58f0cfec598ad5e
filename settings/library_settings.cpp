// Reading [library] songs from the settings file's entries, and the folder's own rule: the
// folders compared by their real paths (realpath).
#include "settings/library_settings.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/user_folders.h"

namespace {

// path with every link, "." and ".." resolved; "" where it doesn't exist.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? real : "";
}

}  // namespace

bool IsPlayerSongFolder(const std::string& gameFolder) {
  const std::string mine = PlayerSongFolder();
  if (mine.empty()) return false;
  const std::string folder = RealPath(gameFolder);
  return !folder.empty() && folder == RealPath(mine);
}

// Reduces the settings entries to one rule, which ListsAllSongs combines with the kind of folder.
// The search runs to the end, so a later line replaces an earlier one even when its value is
// unknown: "all" followed by "some" gives FolderDefault.
SongListRule LibrarySongRule(const Settings& settings) {
  const IniEntry* last = nullptr;
  for (const IniEntry& entry : settings.Entries)
    if (SameLetterCaseAside(entry.Section, "library") && SameLetterCaseAside(entry.Key, "songs")) last = &entry;
  if (!last) return SongListRule::FolderDefault;
  const std::string_view value = Trim(last->Value);
  if (SameLetterCaseAside(value, "all")) return SongListRule::All;
  if (value == "30") return SongListRule::FirstThirty;
  // The precision limits the message to 80 bytes of the value, and is needed because a string_view
  // need not end in a null.
  std::fprintf(stderr, "korundel: [library] songs = %.*s is neither all nor 30; the folder's own rule holds\n",
               static_cast<int>(std::min<size_t>(value.size(), 80)), value.data());
  return SongListRule::FolderDefault;
}

bool ListsAllSongs(SongListRule rule, const std::string& gameFolder) {
  if (rule == SongListRule::FolderDefault) return IsPlayerSongFolder(gameFolder);
  return rule == SongListRule::All;
}
