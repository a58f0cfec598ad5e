// A temporary folder as XDG_DATA_HOME while it lives, so the game keeps its records file there
// and never in the developer's; the records are stopped before it goes.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scenes/play_records.h"

class TempRecordsHome {
 public:
  TempRecordsHome() : Folder(std::filesystem::temp_directory_path() / ("korundel-records-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(Folder);
    if (const char* previous = getenv("XDG_DATA_HOME")) Previous = previous;
    setenv("XDG_DATA_HOME", Folder.c_str(), 1);
  }
  ~TempRecordsHome() {
    StopPlayRecords();
    std::filesystem::remove_all(Folder);
    if (Previous.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", Previous.c_str(), 1);
  }

 private:
  std::filesystem::path Folder;
  std::string Previous;
};
