// The player's settings file of this run: read once at start-up, written whenever something in it
// changes. A file that can't be read is set aside before the first write; a file that can't be
// written costs the player nothing but the remembering.
#include <cstdio>
#include <string>

#include "settings/settings.h"

namespace {

std::string PlayerSettingsFile;
bool WriteFailureTold = false;
bool Unread = false;  // the file could not be used when read: it is set aside, never replaced
std::string SetAside;

}  // namespace

void LoadPlayerSettings() {
  PlayerSettingsFile = SettingsPath();
  WriteFailureTold = false;
  SetAside.clear();
  Unread = !ReadSettings(PlayerSettingsFile, PlayerSettings);
}

bool SavePlayerSettings() {
  std::string error;
  if (PlayerSettingsFile.empty()) {
    error = "no home folder to keep it in";
  } else if (Unread) {
    const bool written = SetAsideAndWriteSettings(PlayerSettingsFile, PlayerSettings, SetAside, error);
    Unread = !written && SetAside.empty();
    if (written) return true;
  } else if (WriteSettings(PlayerSettingsFile, PlayerSettings, error)) {
    return true;
  }
  if (!WriteFailureTold) {
    std::fprintf(stderr, "korundel: the settings can't be saved (%s); the game goes on without\n",
                 error.c_str());
    std::fflush(stderr);
    WriteFailureTold = true;
  }
  return false;
}

const std::string& SettingsSetAside() { return SetAside; }
