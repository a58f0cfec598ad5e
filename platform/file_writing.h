// Writing files that must never be seen half written, and making folders, with POSIX calls: a
// file is written under a hidden temporary name in its own folder, flushed to disk and only then
// put in its place, so a crash or a full disk leaves the old file or the new one, never a mix.
// A damaged file is set aside under a name of its own, never deleted.
#pragma once
#include <string>
#include <string_view>

// Where MakeFolders stopped.
struct FolderFailure {
  std::string Path;         // the first folder on the way that couldn't be made
  bool NotAFolder = false;  // something other than a folder stands at path (a file, a dead link)
  int Error = 0;            // else why mkdir failed there (an errno)
};

// All of bytes to fd, going on after interruptions; false with errno set where that fails.
bool WriteAll(int fd, std::string_view bytes);

// Flushes folder's entries (a new or renamed name in it) to disk; a folder that can't be flushed
// is left as it is.
void FlushFolder(const std::string& folder);

// Whether path is a folder, or a link to one.
bool IsFolder(const std::string& path);

// Makes folder and the folders it lies in where missing, each 0755 before the umask, from the
// root down. True where folder is a folder afterwards; false with where and why in failure.
// Nothing that stands on the way already is changed.
bool MakeFolders(const std::string& folder, FolderFailure& failure);

// The folder path lies in: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);

// The file WriteWholeFile(path) replaces: where path is a link to a regular file, that file (its
// real path), so that the link stays; path itself otherwise.
std::string FileWrittenFor(const std::string& path);

// Puts bytes at path, whole, replacing what is there; path's folder must exist. Where path is a
// link to a regular file, that file is replaced and the link stays. A replaced file keeps its
// mode, a new one is 0644. The folder is flushed after the rename. False with why in error: path
// is then as it was, and no temporary file is left.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Copies the file from to the new file to (0644), whose folder must exist. Where something
// already stands at to, nothing is written and what stands there stays: that is no failure.
// False with why in error; no temporary file is left.
bool CopyToNewFile(const std::string& from, const std::string& to, std::string& error);

// Renames from to to unless something stands at to: 0, EEXIST where something does, or why the
// rename failed (an errno).
int RenameToNew(const std::string& from, const std::string& to);

// Renames the damaged file at path to path.damaged-YYYYMMDD-HHMMSS (the local time; "-2", "-3"
// ... after it where that name is taken), never over anything. True with its new path in aside;
// false with why in error, path then as it was.
bool SetAsideDamaged(const std::string& path, std::string& aside, std::string& error);
