// Whole files written under a temporary name and renamed (or linked) into place, folders made
// with their parents, and damaged files renamed aside, with POSIX calls.
#include "platform/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Gets bytes onto disk before they get their final name. A writer fills a temporary file in the
// target's own folder, since rename and link can't cross file systems; CloseTemporary flushes and
// closes it, then WriteWholeFile renames it or CopyToNewFile links it, and FlushFolder comes last
// to make the new name lasting. Naming the file before the flush could leave a partial one after a
// crash. SetAsideDamaged moves a file away through RenameToNew, trying one name after another.
std::string ErrorText(int error) { return std::strerror(error); }

// A file being written beside the file it becomes, under a hidden name: ".NAME.XXXXXX".
struct Temporary {
  std::string Path;
  int Fd = -1;
};

// After success the caller must go through CloseTemporary, which closes the descriptor on every
// path. After failure there is nothing to close or remove.
bool CreateTemporary(const std::string& target, Temporary& temporary, std::string& error) {
  const size_t name = target.rfind('/') + 1;  // 0 for a bare name
  // "a/b.txt" becomes "a/.b.txt.XXXXXX". mkostemp then replaces the six X in this very string, so
  // Path ends up as the real name.
  temporary.Path = target.substr(0, name) + "." + target.substr(name) + ".XXXXXX";
  temporary.Fd = mkostemp(temporary.Path.data(), O_CLOEXEC);
  if (temporary.Fd >= 0) return true;
  error = "can't create a file in " + FolderOf(target) + ": " + ErrorText(errno);
  return false;
}

// Flushes the written temporary file, gives it mode and closes it. Where that fails, or where
// writing it failed already (why in failed, else ""), the file is removed and false returned with
// the first failure in failed.
bool CloseTemporary(const Temporary& temporary, mode_t mode, std::string& failed) {
  const char* step = nullptr;
  // A file that failed already is going to be removed, so it isn't flushed and its first error is
  // kept.
  if (failed.empty()) {
    if (fsync(temporary.Fd) != 0) {
      // fchmod is needed as mkostemp makes the file readable and writable by its owner alone; the
      // umask doesn't affect it.
      step = "can't flush ";
    } else if (fchmod(temporary.Fd, mode) != 0) {
      step = "can't set the mode of ";
    }
    if (step) failed = step + temporary.Path + ": " + ErrorText(errno);
  }
  // Closed even after a failure, so no descriptor leaks. The result counts, because some file
  // systems report a failed write only here.
  if (close(temporary.Fd) != 0 && failed.empty()) {
    failed = "can't close " + temporary.Path + ": " + ErrorText(errno);
  }
  if (failed.empty()) return true;
  unlink(temporary.Path.c_str());
  return false;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take less than it was given: if 4 of 10 bytes go, the next round offers the other
    // 6.
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, and callers build their message from it.
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

std::string FileWrittenFor(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, stat below at what it leads to. A dead link, or one to
  // something other than a regular file, gives path back.
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path;
  // Given null, realpath allocates the result, which has to be freed here.
  char* target = realpath(path.c_str(), nullptr);
  if (!target) return path;
  std::string resolved = target;
  std::free(target);
  return resolved;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& folder, FolderFailure& failure) {
  if (IsFolder(folder)) return true;
  // Starts past a leading slash: "/a/b" makes "/a", then "/a/b", where find returns npos and
  // substr takes the whole.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    // EEXIST is no failure yet, as another process may have just made the folder; the check below
    // tells a folder from a file.
    if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      failure = {part, false, errno};
      return false;
    }
    if (!part.empty() && !IsFolder(part)) {
      failure = {part, true, 0};
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

std::string FolderOf(const std::string& path) {
  size_t end = path.rfind('/');
  if (end == std::string::npos) return ".";
  while (end > 0 && path[end - 1] == '/') --end;
  // "a//b" gives "a". For "/b" end is 0, which stands for the root.
  return end == 0 ? "/" : path.substr(0, end);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  // Resolved first, so that the temporary file lies beside the real file and not beside the link.
  const std::string target = FileWrittenFor(path);
  struct stat old;
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  Temporary temporary;
  if (!CreateTemporary(target, temporary, error)) return false;
  std::string failed;
  if (!WriteAll(temporary.Fd, bytes)) {
    failed = "can't write " + temporary.Path + ": " + ErrorText(errno);
  }
  if (!CloseTemporary(temporary, mode, failed)) {
    error = failed;
    return false;
  }
  if (rename(temporary.Path.c_str(), target.c_str()) != 0) {
    error = "can't rename " + temporary.Path + " to " + target + ": " + ErrorText(errno);
    unlink(temporary.Path.c_str());
    return false;
  }
  FlushFolder(FolderOf(target));
  return true;
}

bool CopyToNewFile(const std::string& from, const std::string& to, std::string& error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "can't open " + from + ": " + ErrorText(errno);
    return false;
  }
  Temporary temporary;
  if (!CreateTemporary(to, temporary, error)) {
    close(in);
    return false;
  }
  std::string failed;
  char buffer[1 << 16];
  // Ends at the end of the file or at the first failure; an interrupted read is tried again.
  while (failed.empty()) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = "can't read " + from + ": " + ErrorText(errno);
    } else if (!WriteAll(temporary.Fd, std::string_view(buffer, static_cast<size_t>(got)))) {
      failed = "can't write " + temporary.Path + ": " + ErrorText(errno);
    }
  }
  close(in);
  if (!CloseTemporary(temporary, 0644, failed)) {
    error = failed;
    return false;
  }
  // A link, unlike a rename, never replaces what stands at to.
  const bool linked = link(temporary.Path.c_str(), to.c_str()) == 0 || errno == EEXIST;
  if (!linked) error = "can't link " + temporary.Path + " to " + to + ": " + ErrorText(errno);
  // Removed either way: once linked, the contents live on under the name to.
  unlink(temporary.Path.c_str());
  if (linked) FlushFolder(FolderOf(to));
  return linked;
}

int RenameToNew(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two say that the flag isn't supported. Any other error, EEXIST included, is the answer
  // itself.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: look first.
  struct stat st;
  // lstat, so a dead link at to counts as taken.
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool SetAsideDamaged(const std::string& path, std::string& aside, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    const int failure = RenameToNew(path, aside);
    // Only a taken name is worth another try; a second file set aside within the same second gets
    // "-2".
    if (failure == EEXIST) continue;
    if (failure == 0) return true;
    error = ErrorText(failure);
    aside.clear();
    return false;
  }
  aside.clear();
  error = "every name to set it aside under is taken";
  return false;
}
