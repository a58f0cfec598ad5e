// A temporary game folder with an empty "txt", the working directory while it lives.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempGameFolder {
 public:
  TempGameFolder()
      : Previous(std::filesystem::current_path()),
        Path(std::filesystem::temp_directory_path() /
              ("korundel-test-" + std::to_string(getpid()) + "-" + std::to_string(++Count))) {
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path / "txt");
    std::filesystem::current_path(Path);
  }
  ~TempGameFolder() {
    std::filesystem::current_path(Previous);
    std::filesystem::remove_all(Path);
  }
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  const std::filesystem::path& path() const { return Path; }

  // Writes a file of the folder (path relative to it) with exactly these bytes.
  static void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(relative, std::ios::binary) << bytes;
  }

 private:
  static inline int Count = 0;
  std::filesystem::path Previous;
  std::filesystem::path Path;
};
