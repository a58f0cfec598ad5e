// A temporary game folder with an empty "txt", the working directory while it lives.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

  // Makes each entry of the folder, with the folders it lies in: "NAME/" a folder, "|NAME" a
  // FIFO, "NAME -> TARGET" a link, anything else a file holding its own name. False, with the
  // entry, where one can't be made.
  static bool Make(const std::vector<std::string>& entries, std::string* failed = nullptr) {
    namespace fs = std::filesystem;
    for (std::string entry : entries) {
      const size_t arrow = entry.find(" -> ");
      const std::string target = arrow == std::string::npos ? "" : entry.substr(arrow + 4);
      if (arrow != std::string::npos) entry.resize(arrow);
      const bool fifo = entry.front() == '|';
      if (fifo) entry.erase(0, 1);
      if (fs::path(entry).has_parent_path()) fs::create_directories(fs::path(entry).parent_path());
      bool made = true;
      if (!target.empty()) {
        fs::create_symlink(target, entry);
      } else if (fifo) {
        made = mkfifo(entry.c_str(), 0600) == 0;
      } else if (entry.back() == '/') {
        fs::create_directories(entry);
      } else {
        Write(entry, entry);
      }
      if (!made) {
        if (failed) *failed = entry;
        return false;
      }
    }
    return true;
  }

 private:
  static inline int Count = 0;
  std::filesystem::path Previous;
  std::filesystem::path Path;
};
