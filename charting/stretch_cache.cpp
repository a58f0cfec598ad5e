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
#include <regex>
#include <vector>

#include "charting/file_digest.h"
#include "platform/file_writing.h"
#include "platform/regular_file.h"
#include "settings/user_folders.h"

namespace fs = std::filesystem;

namespace {

// One made by a maker that never finished (a crash) is removed once this old.
constexpr time_t StalePartSeconds = 24 * 60 * 60;

// The names the cache gives a finished sound (StretchedName's form), and one being made.
const std::regex CacheName("stretched-[0-9a-f]{64}-[0-9]{3}-(kept|moved)\\.flac");
const std::regex MakingName("\\.stretched-[0-9a-f]{64}-[0-9]{3}-(kept|moved)\\.flac\\.[0-9]+\\.part");

// A hidden name for the making of name, of this process and call alone: "." + name + "." + a
// number + ".part".
std::string PartName(const std::string& name) {
  static std::atomic<unsigned> made{0};
  return "." + name + "." + std::to_string(getpid()) + std::to_string(1000000 + made++ % 1000000) + ".part";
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
    const bool finished = std::regex_match(name, CacheName);
    if (!finished && !std::regex_match(name, MakingName)) continue;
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

// Removes the least recently used of the cache's files in folder until they take at most mostBytes;
// keep is never removed.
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
  std::string name = "stretched-";
  for (unsigned char byte : digest) name += {hex[byte >> 4], hex[byte & 15]};
  const long hundredths = std::clamp(std::lround(rate * 100), 0L, 999L);
  name += "-" + std::string(hundredths < 100 ? "0" : "") + std::to_string(hundredths);
  return name + (keepPitch ? "-kept" : "-moved") + ".flac";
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
