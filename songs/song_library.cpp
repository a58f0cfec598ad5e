// Listing the song library with POSIX folder reading: one listing per folder, a stat only where
// an entry's d_type doesn't tell a folder from a file and the entry may be listed.
#include "songs/song_library.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "songs/chart_listing.h"
#include "songs/song_sound.h"

namespace {

struct Entry {
  std::string Key;  // SongOrderKey(Name): a sort by key compares bytes, not a byte's case each time
  std::string Name;
  unsigned char Type;  // d_type: DT_LNK and DT_UNKNOWN don't say what the name leads to
};

// The entries of dir that aren't hidden (nor "." and ".."), in song order; gives 0, or the error
// that stopped reading, with the entries read until then.
int ReadEntries(DIR* dir, std::vector<Entry>& entries) {
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) {
      error = errno;
      break;
    }
    if (entry->d_name[0] == '.') continue;
    std::string name = entry->d_name;
    entries.push_back({SongOrderKey(name), std::move(name), entry->d_type});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int byKey = a.Key.compare(b.Key);
    return byKey != 0 ? byKey < 0 : a.Name < b.Name;
  });
  return error;
}

// Whether the entry of the folder open as folderFd leads to a folder: its d_type where that
// tells, else a stat of what it names, links followed (a name that can't be stat'ed is no folder).
bool IsFolder(int folderFd, const Entry& entry) {
  if (entry.Type != DT_LNK && entry.Type != DT_UNKNOWN) return entry.Type == DT_DIR;
  struct stat st;
  return fstatat(folderFd, entry.Name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Adds the songs among one folder's sorted entries to listing under pack (their names moved
// there): the entries that aren't folders, while fewer than maxSongs are listed; past that they
// are counted in LeftOut without a stat. With folders given, the folders among the entries
// (links to folders too) are moved there, whatever the bound.
void AddSongs(LibraryListing& listing, size_t maxSongs, const std::string& pack, int folderFd,
              std::vector<Entry>& entries, std::vector<std::string>* folders) {
  for (Entry& entry : entries) {
    const bool listed = listing.Songs.size() < maxSongs;
    if (!listed && !folders) {
      listing.LeftOut += entry.Type != DT_DIR;
    } else if (IsFolder(folderFd, entry)) {
      if (folders) folders->push_back(std::move(entry.Name));
    } else if (listed) {
      listing.Songs.push_back({pack, std::move(entry.Name)});
    } else {
      ++listing.LeftOut;
    }
  }
}

// A name as a line of text can hold it: control bytes (a line feed among them) become "?".
std::string Shown(std::string name) {
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

void Unread(LibraryListing& listing, const std::string& shown, int error) {
  listing.Problems.push_back(shown + " can't be read (" + std::strerror(error) + "): left out");
}

// Lists the pack folder named pack in the chart folder open as chartFolderFd, unless it is a
// folder already in seen; problems go to listing.Problems.
void AddPack(LibraryListing& listing, size_t maxSongs, int chartFolderFd,
             const std::string& shownFolder, const std::string& pack,
             std::set<std::pair<dev_t, ino_t>>& seen) {
  const std::string shown = "korundel: pack " + Shown(shownFolder + pack) + "/";
  // Non-blocking and a folder only: something swapped in since it was listed never blocks.
  const int fd =
      openat(chartFolderFd, pack.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Unread(listing, shown, errno);
    return;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) {
    close(fd);
    listing.Problems.push_back(shown + " is a folder already listed: left out");
    return;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    Unread(listing, shown, errno);
    close(fd);
    return;
  }
  std::vector<Entry> entries;
  if (const int error = ReadEntries(dir, entries)) {
    listing.Problems.push_back(shown + " could be read only in part (" + std::strerror(error) +
                               ")");
  }
  AddSongs(listing, maxSongs, pack, fd, entries, nullptr);
  closedir(dir);
}

std::string InPack(const std::string& folder, const std::string& pack) {
  return pack.empty() ? folder : folder + pack + "/";
}

}  // namespace

LibraryListing ListLibrary(const std::string& txtFolder, bool packs, size_t maxSongs) {
  std::string folder = txtFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  DIR* dir = opendir(folder.c_str());
  if (!dir) FailListing();
  LibraryListing listing;
  std::vector<Entry> entries;
  if (const int error = ReadEntries(dir, entries)) {
    listing.Problems.push_back("korundel: " + Shown(folder) + " could be read only in part (" +
                               std::strerror(error) + ")");
  }
  listing.Songs.reserve(std::min(maxSongs, entries.size()));
  std::vector<std::string> packNames;
  AddSongs(listing, maxSongs, "", dirfd(dir), entries, packs ? &packNames : nullptr);

  std::set<std::pair<dev_t, ino_t>> seen;
  struct stat st;
  if (fstat(dirfd(dir), &st) == 0) seen.insert({st.st_dev, st.st_ino});
  const size_t packsRead = std::min(packNames.size(), MaxPacksRead);
  for (size_t i = 0; i < packsRead; ++i) {
    AddPack(listing, maxSongs, dirfd(dir), folder, packNames[i], seen);
  }
  if (packNames.size() > packsRead) {
    listing.Problems.push_back("korundel: " + std::to_string(packNames.size() - packsRead) +
                               " packs in " + Shown(folder) + " past the first " +
                               std::to_string(MaxPacksRead) + " are left unread");
  }
  closedir(dir);
  return listing;
}

std::string ChartPathOf(const ListedSong& song) {
  return InPack("txt/", song.Pack) + BaseNameOf(song.FileName) + ".txt";
}

std::string MusicPathOf(const ListedSong& song) {
  return FindSongSound(InPack("music/", song.Pack) + BaseNameOf(song.FileName));
}
