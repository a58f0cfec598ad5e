// A temporary game folder with an empty "txt", the working directory while it lives.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempGameFolder {
 public:
  TempGameFolder()
      : previous_(std::filesystem::current_path()),
        path_(std::filesystem::temp_directory_path() /
              ("korundel-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_ / "txt");
    std::filesystem::current_path(path_);
  }
  ~TempGameFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file of the folder (path relative to it) with exactly these bytes.
  static void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(relative, std::ios::binary) << bytes;
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path previous_;
  std::filesystem::path path_;
};
