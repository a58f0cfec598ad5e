// A temporary folder as XDG_CONFIG_HOME while it lives, so the game reads and writes its own
// settings file there and never the developer's.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempSettingsHome {
 public:
  // beside: a path the folder is named after ("<beside>-config").
  explicit TempSettingsHome(const std::string& beside) : folder_(beside + "-config") {
    const char* previous = getenv("XDG_CONFIG_HOME");
    hadPrevious_ = previous != nullptr;
    if (previous) previous_ = previous;
    std::filesystem::remove_all(folder_);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  // The variable is as it was before.
  ~TempSettingsHome() {
    std::filesystem::remove_all(folder_);
    if (hadPrevious_) setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  TempSettingsHome(const TempSettingsHome&) = delete;
  TempSettingsHome& operator=(const TempSettingsHome&) = delete;

  const std::string& folder() const { return folder_; }
  std::string file() const { return folder_ + "/korundel/settings.ini"; }

 private:
  std::string folder_;
  std::string previous_;
  bool hadPrevious_ = false;
};
