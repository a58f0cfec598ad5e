// A temporary folder as XDG_CONFIG_HOME while it lives, so the game reads and writes its own
// settings file there and never the developer's.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempSettingsHome {
 public:
  // beside: a path the folder is named after ("<beside>-config").
  explicit TempSettingsHome(const std::string& beside) : Folder(beside + "-config") {
    const char* previous = getenv("XDG_CONFIG_HOME");
    HadPrevious = previous != nullptr;
    if (previous) Previous = previous;
    std::filesystem::remove_all(Folder);
    setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
  }
  // The variable is as it was before.
  ~TempSettingsHome() {
    std::filesystem::remove_all(Folder);
    if (HadPrevious) setenv("XDG_CONFIG_HOME", Previous.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  TempSettingsHome(const TempSettingsHome&) = delete;
  TempSettingsHome& operator=(const TempSettingsHome&) = delete;

  const std::string& folder() const { return Folder; }
  std::string file() const { return Folder + "/korundel/settings.ini"; }

 private:
  std::string Folder;
  std::string Previous;
  bool HadPrevious = false;
};
