// The demo folder found from the program's own place, and the player's song folder made from it
// with POSIX calls: files copied through a temporary file linked into place, which fails rather
// than replace a file someone else made meanwhile.
#include "app/game_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "settings/user_folders.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether anything at all stands at path, a dangling link included.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string Why(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// The folder and its parents; a file in the way is named.
bool MakeFolders(const std::string& folder, std::string& error) {
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      error = Why(part, errno);
      return false;
    }
    if (!part.empty() && !IsFolder(part)) {
      error = part + " is a file, not a folder";
      return false;
    }
    if (end == std::string::npos) return true;
  }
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

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// from into the new file to, whole: written under a hidden temporary name beside it, then linked
// to its name, which fails where something stands there already (then left as it is).
bool CopyNew(const std::string& from, const std::string& to, std::string& error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = Why(from, errno);
    return false;
  }
  const size_t slash = to.rfind('/');
  std::string temporary = to.substr(0, slash + 1) + "." + to.substr(slash + 1) + ".XXXXXX";
  const int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) {
    error = Why(to.substr(0, slash), errno);
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (ssize_t got; ok && (got = read(in, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    ok = got > 0 && WriteAll(out, buffer, static_cast<size_t>(got));
  }
  ok = ok && fchmod(out, 0644) == 0 && fsync(out) == 0;
  if (close(out) != 0) ok = false;
  if (!ok) error = Why(to, errno);
  close(in);
  if (ok && link(temporary.c_str(), to.c_str()) != 0 && errno != EEXIST) {
    error = Why(to, errno);
    ok = false;
  }
  unlink(temporary.c_str());
  return ok;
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

std::string PlayerSongFolder() {
  bool hasFolder;
  const std::string data = UserFolder("XDG_DATA_HOME", ".local/share", hasFolder);
  return hasFolder ? data + "/korundel" : "";
}

bool MakePlayerSongFolder(const std::string& folder, const std::string& demo, std::string& error) {
  if (!MakeFolders(folder + "/txt", error) || !MakeFolders(folder + "/music", error)) return false;
  if (!Exists(folder + "/" + DemoSongsCopied) && !demo.empty()) {
    for (const char* songs : {"txt", "music"}) {
      for (const std::string& name : FilesIn(demo + "/" + songs)) {
        const std::string to = folder + "/" + songs + "/" + name;
        if (!Exists(to) && !CopyNew(demo + "/" + songs + "/" + name, to, error)) return false;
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
