// Opening regular files only, with POSIX open and fstat, and finding a file whose name differs
// from the one asked for in letter case only, with one listing of each folder where it is missing.
#include "platform/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

namespace {

// Non-blocking, so that opening a FIFO returns at once; the flag is dropped again once the file
// is known to be regular.
constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first byte of a double-byte character of code page 932.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Whether name equals wanted letter case aside: ASCII letters in either case, everything else
// byte for byte. In a wanted name not laid out as UTF-8 (so code page 932, as charts' names often
// are) the second byte of a double-byte character is part of that character, never a letter.
bool FileNameMatchesLetterCaseAside(std::string_view wanted, bool cp932, std::string_view name) {
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (Byte(wanted[i]) >= 0x80) {
      if (name[i] != wanted[i]) return false;
      if (cp932 && IsCp932Lead(Byte(wanted[i])) && i + 1 < wanted.size()) {
        ++i;
        if (name[i] != wanted[i]) return false;
      }
    } else if (LowerAscii(name[i]) != LowerAscii(wanted[i])) {
      return false;
    }
  }
  return true;
}

// The first entry of folder ("" for the working folder), in byte order of the names, whose name
// equals wanted letter case aside and that is a folder (wantFolder) or else a regular file, links
// followed: its name, or "". One listing of folder.
std::string LetterCaseVariant(const std::string& folder, const std::string& wanted,
                              bool wantFolder) {
  if (wanted.empty()) return "";
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return "";
  const bool cp932 = !HasUtf8Layout(wanted);
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (FileNameMatchesLetterCaseAside(wanted, cp932, entry->d_name))
      matches.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(matches.begin(), matches.end());  // std::string compares bytes as unsigned
  for (const std::string& name : matches) {
    struct stat st;
    if (stat((folder + name).c_str(), &st) != 0) continue;
    if (wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) return name;
  }
  return "";
}

// Whether nothing has the exact name path (no such file, or a link to nothing).
bool Missing(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string FindFile(const std::string& path) {
  if (!Missing(path)) return path;
  const size_t lastSlash = path.rfind('/');
  const std::string last = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
  std::string folder = lastSlash == std::string::npos ? "" : path.substr(0, lastSlash + 1);
  if (!folder.empty() && folder[0] != '/') {
    // Each folder of a relative path whose exact name is missing gives way to its variant.
    folder.clear();
    for (size_t start = 0; start <= lastSlash;) {
      const size_t slash = path.find('/', start);
      const std::string component = path.substr(start, slash - start);
      start = slash + 1;
      if (Missing(folder + component)) {
        const std::string variant = LetterCaseVariant(folder, component, true);
        if (variant.empty()) return path;
        folder += variant;
      } else {
        folder += component;
      }
      folder += '/';
    }
    if (!Missing(folder + last)) return folder + last;
  }
  const std::string variant = LetterCaseVariant(folder, last, false);
  return variant.empty() ? path : folder + variant;
}

int OpenRegularFile(const char* path) {
  if (!path) return -1;
  const int fd = open(FindFile(path).c_str(), OpenFlags);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
