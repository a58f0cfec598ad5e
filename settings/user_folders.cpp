// The player's own folders: XDG_CONFIG_HOME, XDG_DATA_HOME and their defaults under the home folder.
#include "settings/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

// Takes the first absolute path among an environment variable, HOME and the password database, an
// unset, empty or relative one falling through to the next, and builds the song folder on the
// result.
std::string UserFolder(const char* variable, const char* underHome, bool& hasFolder) {
  const auto usable = [](const char* folder) { return folder && folder[0] == '/'; };
  std::string folder;
  hasFolder = true;
  if (const char* xdg = std::getenv(variable); usable(xdg)) {
    folder = xdg;
  } else if (const char* home = std::getenv("HOME"); usable(home)) {
    folder = std::string(home) + "/" + underHome;
  } else if (const passwd* user = getpwuid(getuid()); user && usable(user->pw_dir)) {
    folder = std::string(user->pw_dir) + "/" + underHome;
  } else {
    hasFolder = false;
    return "";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // A caller adding "/korundel" then gets "/korundel", not "//korundel"; hasFolder stays true.
  if (folder == "/") folder.clear();
  return folder;
}

std::string PlayerSongFolder() {
  bool hasFolder;
  const std::string data = UserFolder("XDG_DATA_HOME", ".local/share", hasFolder);
  // Tests hasFolder rather than data, because an empty data can also stand for the root folder.
  return hasFolder ? data + "/korundel" : "";
}
