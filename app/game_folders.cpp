// The demo folder found from the program's own place, and the player's song folder made from it
// with POSIX calls: each file copied whole through platform/file_writing.h, never replacing a file
// someone else made meanwhile.
#include "app/game_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/file_writing.h"

namespace {

// Whether anything at all stands at path, a dangling link included.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string Why(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Why a folder couldn't be made; a file in the way is named.
std::string Why(const FolderFailure& failure) {
  return failure.NotAFolder ? failure.Path + " is a file, not a folder"
                            : Why(failure.Path, failure.Error);
}

// The names of the regular files in folder that are not hidden.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat info;
    const std::string path = folder + "/" + entry->d_name;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// A link at to pointing at target, where nothing stands at to yet.
bool LinkNew(const std::string& target, const std::string& to, std::string& error) {
  if (Exists(to) || !Exists(target)) return true;
  if (symlink(target.c_str(), to.c_str()) != 0 && errno != EEXIST) {
    error = Why(to, errno);
    return false;
  }
  return true;
}

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

}  // namespace

std::string DemoGameFolder() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  self[length] = '\0';
  std::string folder(self);
  folder.erase(folder.rfind('/'));
  for (const std::string& candidate : {folder + "/game", folder + "/../share/games/korundel"}) {
    if (IsFolder(candidate + "/txt")) return Absolute(candidate);
  }
  return "";
}

bool MakePlayerSongFolder(const std::string& folder, const std::string& demo, std::string& error) {
  for (const char* songs : {"txt", "music"}) {
    if (FolderFailure failure; !MakeFolders(folder + "/" + songs, failure)) {
      error = Why(failure);
      return false;
    }
  }
  if (!Exists(folder + "/" + DemoSongsCopied) && !demo.empty()) {
    for (const char* songs : {"txt", "music"}) {
      for (const std::string& name : FilesIn(demo + "/" + songs)) {
        const std::string to = folder + "/" + songs + "/" + name;
        if (!Exists(to) && !CopyToNewFile(demo + "/" + songs + "/" + name, to, error)) return false;
      }
    }
    const int marker = open((folder + "/" + DemoSongsCopied).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker < 0) {
      error = Why(folder + "/" + DemoSongsCopied, errno);
      return false;
    }
    close(marker);
  }
  // The pictures, the metronome and the font stay the installed ones, linked.
  for (const char* shared : {"img", "sound", "wlcmaru20044u.ttf"}) {
    if (!demo.empty() && !LinkNew(demo + "/" + shared, folder + "/" + shared, error)) return false;
  }
  return true;
}
