// The stretch cache: a song's content hashed, its stretched sound looked for by name, made under
// a hidden name of the cache's own and renamed into place; last use is a file's modification time,
// which each hit sets, and the least recently used go first once the cache outgrows its bound.
#include "charting/stretch_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "charting/file_digest.h"
#include "platform/file_writing.h"
#include "platform/regular_file.h"
#include "settings/user_folders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Prefix = "stretched-";
constexpr const char* Ending = ".flac";
// A hidden file of the cache's being made: "." + its name + "." + a number of its maker's + ".part".
constexpr const char* PartEnding = ".part";
// One made by a maker that never finished (a crash) is removed once this old.
constexpr time_t StalePartSeconds = 24 * 60 * 60;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether name is one the cache gives a finished sound (StretchedName's form).
bool IsCacheName(const std::string& name) {
  const size_t prefix = std::strlen(Prefix);
  // stretched- HEX64 - NNN - kept|moved .flac
  if (name.compare(0, prefix, Prefix) != 0 || !EndsWith(name, Ending)) return false;
  const std::string middle = name.substr(prefix, name.size() - prefix - std::strlen(Ending));
  if (middle.size() < 64 + 1 + 3 + 1 + 4) return false;
  for (size_t i = 0; i < 64; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(middle[i])) || std::isupper(static_cast<unsigned char>(middle[i])))
      return false;
  const std::string rest = middle.substr(64);
  return rest.size() >= 9 && rest[0] == '-' && std::isdigit(static_cast<unsigned char>(rest[1])) &&
         std::isdigit(static_cast<unsigned char>(rest[2])) && std::isdigit(static_cast<unsigned char>(rest[3])) &&
         (rest.substr(4) == "-kept" || rest.substr(4) == "-moved");
}

// Whether name is one the cache gives a sound being made.
bool IsPartName(const std::string& name) {
  if (name.size() < 2 || name[0] != '.' || !EndsWith(name, PartEnding)) return false;
  const std::string inner = name.substr(1, name.size() - 1 - std::strlen(PartEnding));
  const size_t dot = inner.rfind('.');
  return dot != std::string::npos && IsCacheName(inner.substr(0, dot)) && dot + 1 < inner.size() &&
         std::all_of(inner.begin() + static_cast<long>(dot) + 1, inner.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A hidden name for the making of name, of this process and call alone.
std::string PartName(const std::string& name) {
  static std::atomic<unsigned> made{0};
  return "." + name + "." + std::to_string(getpid()) + std::to_string(1000000 + made++ % 1000000) + PartEnding;
}

struct Entry {
  std::string Path;
  long long Bytes;
  timespec Used;
};

// The cache's files in folder, the least recently used first (the oldest parts, left by a maker
// that never finished, removed).
std::vector<Entry> CacheFiles(const std::string& folder) {
  std::vector<Entry> entries;
  std::error_code failed;
  const time_t now = time(nullptr);
  for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
    const std::string name = it->path().filename().string();
    const bool finished = IsCacheName(name);
    if (!finished && !IsPartName(name)) continue;
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (finished) entries.push_back({it->path().string(), static_cast<long long>(st.st_size), st.st_mtim});
    else if (now - st.st_mtim.tv_sec > StalePartSeconds) unlink(it->path().c_str());
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.Used.tv_sec != b.Used.tv_sec ? a.Used.tv_sec < b.Used.tv_sec : a.Used.tv_nsec < b.Used.tv_nsec;
  });
  return entries;
}

// Removes the least recently used of the cache's files until they take at most mostBytes, keeping.
void KeepWithin(const std::string& folder, long long mostBytes, const std::string& keep) {
  std::vector<Entry> entries = CacheFiles(folder);
  long long bytes = 0;
  for (const Entry& entry : entries) bytes += entry.Bytes;
  for (const Entry& entry : entries) {
    if (bytes <= mostBytes) break;
    if (entry.Path == keep) continue;
    if (unlink(entry.Path.c_str()) == 0) bytes -= entry.Bytes;
  }
}

}  // namespace

std::string StretchCacheFolder() {
  bool hasFolder = false;
  const std::string cache = UserFolder("XDG_CACHE_HOME", ".cache", hasFolder);
  return hasFolder ? cache + "/korundel" : "";
}

std::string StretchedName(const std::string& digest, double rate, bool keepPitch) {
  static const char hex[] = "0123456789abcdef";
  std::string name = Prefix;
  for (unsigned char byte : digest) name += {hex[byte >> 4], hex[byte & 15]};
  const long hundredths = std::clamp(std::lround(rate * 100), 0L, 999L);
  name += "-" + std::string(hundredths < 100 ? "0" : "") + std::to_string(hundredths);
  return name + (keepPitch ? "-kept" : "-moved") + Ending;
}

bool StretchedSound(const std::string& folder, long long mostBytes, const std::string& songPath, double rate,
                    bool keepPitch, const StretchProgress& progress, const std::atomic<bool>* stop,
                    std::string& path, std::string& error) {
  const int fd = OpenRegularFile(songPath.c_str());
  if (fd < 0) {
    error = "the song's sound can't be read: " + songPath + ": " + std::strerror(errno);
    return false;
  }
  const std::string digest = FileDigest(fd);
  close(fd);
  if (digest.empty()) {
    error = "the song's sound can't be read: " + songPath;
    return false;
  }
  const std::string name = StretchedName(digest, rate, keepPitch);
  path = folder + "/" + name;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    if (progress) progress(1);
    return true;
  }
  FolderFailure failure;
  if (!MakeFolders(folder, failure)) {
    error = "can't make the cache folder " + failure.Path + ": " +
            (failure.NotAFolder ? std::string("something else stands there") : std::strerror(failure.Error));
    return false;
  }
  const std::string part = folder + "/" + PartName(name);
  if (!StretchSound(songPath, rate, keepPitch, part, progress, stop, error)) return false;
  if (rename(part.c_str(), path.c_str()) != 0) {
    error = "can't put the stretched sound in " + folder + ": " + std::strerror(errno);
    unlink(part.c_str());
    return false;
  }
  FlushFolder(folder);
  KeepWithin(folder, mostBytes, path);
  return true;
}
