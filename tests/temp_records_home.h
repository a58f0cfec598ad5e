// A temporary folder as XDG_DATA_HOME while it lives, so the game keeps its records file there
// and never in the developer's; the records are stopped before it goes.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "records/records_db.h"
#include "records/records_keeper.h"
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

// The records started again from their file and, once the keeper has read it, sql done to the
// file: its bests known, their replays left there for the keeper to read when asked.
inline void ReadRecordsAgainThenChange(const char* sql) {
  StopPlayRecords();
  StartPlayRecords();
  WaitForRecords();
  RecordsDb records;
  std::string notice;
  ASSERT_TRUE(OpenRecords(records, RecordsPath(), notice)) << notice;
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(records.Db, sql, nullptr, nullptr, nullptr));
  CloseRecords(records);
}
